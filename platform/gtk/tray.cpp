#include "tray.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "backend.hpp"
#include "platform/core/startup_trace.hpp"
#include "tray_menu.hpp"

namespace platform::gtk {

namespace {

constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* menu_path = "/MenuBar";
// The Menu property has the object path type, which cannot be empty, so the root path stands for
// having no menu.
constexpr const char* no_menu = "/";
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";
// A watcher answers a registration at once; one that takes longer than this is not working.
constexpr int register_timeout_ms = 5000;

constexpr const char* item_xml = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Parsed once and kept until the program ends, because the registered object and GetAll both use
// the result.
GDBusInterfaceInfo* item_interface_info() {
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(item_xml, nullptr);
    return g_dbus_node_info_lookup_interface(node, item_interface);
}

std::string message_of(const GErrorPtr& error) {
    return error ? error->message : "unknown error";
}

// One pixmap of the item: 32-bit ARGB, network byte order, from our RGBA.
void add_pixmap(GVariantBuilder& list, const ImagePixels& icon) {
    if (icon.width <= 0 || icon.height <= 0) {
        return;
    }
    const std::size_t pixels = std::size_t(icon.width) * std::size_t(icon.height);
    if (icon.rgba.size() != pixels * 4) {
        return;
    }
    std::vector<std::uint8_t> argb(pixels * 4);
    for (std::size_t i = 0; i < pixels * 4; i += 4) {
        argb[i] = icon.rgba[i + 3];
        argb[i + 1] = icon.rgba[i];
        argb[i + 2] = icon.rgba[i + 1];
        argb[i + 3] = icon.rgba[i + 2];
    }
    g_variant_builder_add(
        &list, "(ii@ay)", static_cast<gint32>(icon.width), static_cast<gint32>(icon.height),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
}

GVariant* pixmaps(const std::optional<ImagePixels>& icon) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
    if (icon) {
        add_pixmap(list, *icon);
    }
    return g_variant_builder_end(&list);
}

// The element type has to be named, since an empty array has no child to take it from.
GVariant* no_pixmaps() {
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// The desktop's double-click time and distance.
struct DoubleClick {
    // These values stand when there are no GTK settings to read.
    gint time_ms = 400;
    gint distance = 5;
};

// Read afresh for each left click, so a change in the desktop's settings takes effect without a
// restart.
DoubleClick double_click_settings() {
    DoubleClick settings;
    if (GtkSettings* gtk = gtk_settings_get_default()) {
        g_object_get(gtk, "gtk-double-click-time", &settings.time_ms, "gtk-double-click-distance",
                     &settings.distance, nullptr);
    }
    return settings;
}

}  // namespace

StatusItem::StatusItem(Tray& tray, core::TrayIconOwner owner, std::string id, std::string item_id,
                       ItemClicks clicks)
    : tray_(tray),
      owner_(owner),
      id_(std::move(id)),
      item_id_(std::move(item_id)),
      clicks_(std::move(clicks)),
      service_(tray.next_service()),
      menu_path_(no_menu),
      cancellable_(GRef<GCancellable>::adopt(g_cancellable_new())) {
    tray_.remember(*this);
}

StatusItem::~StatusItem() {
    g_cancellable_cancel(cancellable_.get());
    withdraw();
    tray_.forget(*this);
}

Result<void> StatusItem::publish() {
    GErrorPtr error;
    constexpr guint32 do_not_queue = 4;
    const GVariantPtr reply(g_dbus_connection_call_sync(
        tray_.bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", service_.c_str(), do_not_queue), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, out(error)));
    if (!reply) {
        return fail("cannot take the bus name " + service_ + ": " + message_of(error));
    }
    guint32 outcome = 0;
    g_variant_get(reply.get(), "(u)", &outcome);
    constexpr guint32 primary_owner = 1;
    constexpr guint32 already_owner = 4;
    if (outcome != primary_owner && outcome != already_owner) {
        return fail("the bus name " + service_ + " belongs to another program");
    }
    name_owned_ = true;
    return {};
}

// Can be called repeatedly, since each step checks or clears its own state. The watch ends first,
// so that a watcher appearing later cannot have the item registered under a released name. The
// release is queued without waiting for an answer; Tray::flush can push it out.
void StatusItem::withdraw() {
    if (watch_id_ != 0) {
        g_bus_unwatch_name(watch_id_);
        watch_id_ = 0;
    }
    watcher_.clear();
    if (name_owned_) {
        g_dbus_connection_call(tray_.bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "ReleaseName",
                               g_variant_new("(s)", service_.c_str()), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
        name_owned_ = false;
    }
}

void StatusItem::set_menu_path(std::string path) {
    menu_path_ = std::move(path);
}

namespace {

// A watcher without a panel (host) shows no icon: the window could not be brought back.
bool panel_present(GDBusConnection* bus, const std::string& watcher) {
    const GVariantPtr reply(g_dbus_connection_call_sync(
        bus, watcher.c_str(), watcher_path, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", watcher_name, "IsStatusNotifierHostRegistered"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, register_timeout_ms, nullptr,
        nullptr));
    if (!reply) {
        return false;
    }
    GVariant* boxed = nullptr;  // varargs take no handle
    g_variant_get(reply.get(), "(v)", &boxed);
    const GVariantPtr value(boxed);
    return g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) &&
           g_variant_get_boolean(value.get()) != FALSE;
}

}  // namespace

Result<void> StatusItem::register_now() {
    const GVariantPtr owner(g_dbus_connection_call_sync(
        tray_.bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetNameOwner", g_variant_new("(s)", watcher_name), G_VARIANT_TYPE("(s)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
    if (!owner) {
        return fail("this desktop offers no notification area (no StatusNotifierWatcher)");
    }
    const char* unique = nullptr;
    g_variant_get(owner.get(), "(&s)", &unique);
    const std::string watcher = unique;
    GErrorPtr error;
    const GVariantPtr reply(g_dbus_connection_call_sync(
        tray_.bus(), watcher.c_str(), watcher_path, watcher_name, "RegisterStatusNotifierItem",
        g_variant_new("(s)", service_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
        register_timeout_ms, nullptr, out(error)));
    if (!reply) {
        return fail("the notification area did not take the tray icon: " + message_of(error));
    }
    if (!panel_present(tray_.bus(), watcher)) {
        return fail("no panel shows tray icons on this desktop");
    }
    watcher_ = watcher;
    return {};
}

// The watch also reports a watcher that is already running, so this serves both a late first
// registration and a restarted watcher.
void StatusItem::follow_watcher() {
    watch_id_ =
        g_bus_watch_name_on_connection(tray_.bus(), watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       on_watcher_appeared, on_watcher_vanished, this, nullptr);
}

namespace {

// Carries the watcher's name across the asynchronous call, while the item's own watcher_ stays
// empty. The item pointer may be used only if the call succeeded.
struct Registration {
    StatusItem* item;
    std::string watcher;
};

}  // namespace

void StatusItem::on_watcher_appeared(GDBusConnection* bus, const char*, const char* owner,
                                     gpointer self) {
    auto& item = *static_cast<StatusItem*>(self);
    // After register_now has stored :1.42, the watch reports :1.42 as well and nothing more is
    // needed; a restarted watcher, say :1.57, differs and is asked to take the item.
    if (item.watcher_ == owner) {
        return;
    }
    // The item belongs to no watcher until the new one has accepted it and has a panel.
    item.watcher_.clear();
    g_dbus_connection_call(bus, owner, watcher_path, watcher_name, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", item.service_.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, register_timeout_ms,
                           item.cancellable_.get(), on_registered,
                           new Registration{&item, owner});
}

void StatusItem::on_registered(GObject* bus, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Registration> registration(static_cast<Registration*>(data));
    const GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr));
    if (!reply) {
        // Cancelled: the item is gone. Refused: the next watcher gets asked again.
        return;
    }
    if (panel_present(G_DBUS_CONNECTION(bus), registration->watcher)) {
        registration->item->watcher_ = registration->watcher;
    }
}

// Only the stored name goes. The watch stays in place, so the next watcher reaches
// on_watcher_appeared.
void StatusItem::on_watcher_vanished(GDBusConnection*, const char*, gpointer self) {
    static_cast<StatusItem*>(self)->watcher_.clear();
}

// Broadcasts a change without its value; hosts then read the property again. While the name is not
// owned, no host knows the item and nothing is sent.
void StatusItem::emit(const char* signal) const {
    if (name_owned_) {
        g_dbus_connection_emit_signal(tray_.bus(), nullptr, item_path, item_interface, signal,
                                      nullptr, nullptr);
    }
}

void StatusItem::show(ItemLook look) {
    const bool new_title = look.title != look_.title;
    const bool new_tooltip = look.tooltip != look_.tooltip;
    const bool new_icon = look.icon != look_.icon;
    look_ = std::move(look);
    if (new_title) {
        emit("NewTitle");
    }
    if (new_tooltip) {
        emit("NewToolTip");
    }
    if (new_icon) {
        emit("NewIcon");
    }
}

// Gives a floating value for the caller to consume, or null for an unknown key. Get and GetAll
// both come here, so a property has one source.
GVariant* StatusItem::property(std::string_view key) const {
    if (key == "Category") {
        return g_variant_new_string("ApplicationStatus");
    }
    if (key == "Id") {
        return g_variant_new_string(item_id_.c_str());
    }
    if (key == "Title") {
        return g_variant_new_string(look_.title.c_str());
    }
    if (key == "Status") {
        return g_variant_new_string("Active");
    }
    if (key == "WindowId") {
        return g_variant_new_int32(0);
    }
    if (key == "IconPixmap") {
        return pixmaps(look_.icon);
    }
    if (key == "OverlayIconPixmap" || key == "AttentionIconPixmap") {
        return no_pixmaps();
    }
    if (key == "ToolTip") {
        // The fields are icon name, pixmaps, title and text; the tooltip goes into the title
        // field.
        return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), look_.tooltip.c_str(), "");
    }
    if (key == "ItemIsMenu") {
        return g_variant_new_boolean(look_.item_is_menu ? TRUE : FALSE);
    }
    if (key == "Menu") {
        return g_variant_new_object_path(menu_path_.c_str());
    }
    if (key == "IconName" || key == "IconThemePath" || key == "OverlayIconName" ||
        key == "AttentionIconName" || key == "AttentionMovieName") {
        return g_variant_new_string("");
    }
    return nullptr;
}

// org.freedesktop.DBus.Properties, which the tray leaves to its items.
void StatusItem::property_call(const char* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation) const {
    const std::string_view name = method;
    if (name == "Get") {
        const char* interface = nullptr;
        const char* key = nullptr;
        g_variant_get(parameters, "(&s&s)", &interface, &key);
        GVariant* value = property(key);
        if (value == nullptr) {
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR,
                                                  G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s",
                                                  key);
            return;
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
        return;
    }
    if (name == "GetAll") {
        GVariantBuilder all;
        g_variant_builder_init(&all, G_VARIANT_TYPE("a{sv}"));
        // Walks the properties declared in item_xml. Each of them needs an answer in property,
        // because a null cannot be added to the dictionary.
        for (GDBusPropertyInfo** info = item_interface_info()->properties; *info != nullptr;
             ++info) {
            g_variant_builder_add(&all, "{sv}", (*info)->name, property((*info)->name));
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sv})", &all));
        return;
    }
    // Set ends here, as nothing can be written from outside.
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY,
                                          "the item's properties are read-only");
}

// Each call is answered exactly once, either by property_call or by the empty reply below.
// Replying gives up the invocation, so it must not be touched afterwards.
void StatusItem::handle(const char* interface, const char* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation) {
    if (std::string_view(interface) == "org.freedesktop.DBus.Properties") {
        property_call(method, parameters, invocation);
        return;
    }
    const std::string_view name = method;
    // Answer first: the program's handler may keep the loop busy (a message box).
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // Leaves before the arguments are read: Scroll carries a number and a text, not the two
    // numbers unpacked below.
    if (name == "Scroll") {
        return;
    }
    gint32 x = 0;
    gint32 y = 0;
    g_variant_get(parameters, "(ii)", &x, &y);
    // The protocol reports a finished click, so there is no press to report.
    if (name == "Activate") {
        clicked(MouseButton::left, x, y);
    } else if (name == "SecondaryActivate") {
        clicked(MouseButton::middle, x, y);
    } else if (name == "ContextMenu") {
        // The host shows the menu itself from the dbusmenu object.
        clicked(MouseButton::right, x, y);
    }
}

// Reports the click first and then, for the left button, checks whether it completes a double
// click. A quick pair therefore yields click, click, double_click.
void StatusItem::clicked(MouseButton button, int x, int y) {
    if (!clicks_) {
        return;
    }
    clicks_({.kind = TrayIconEventKind::click,
             .id = id_,
             .x = x,
             .y = y,
             .button = button,
             .state = ButtonState::up});
    if (button != MouseButton::left) {
        return;
    }
    // The protocol has no double click: a second click soon enough, near enough, is one.
    const std::int64_t now = g_get_monotonic_time();
    const DoubleClick settings = double_click_settings();
    // The clock counts microseconds, so a setting of 400 ms is 400000. With a distance of 5, a
    // click 300 ms after the last and 3 pixels away is a second one; 6 pixels away it is not. Zero
    // means that no earlier click is waiting.
    const bool second = last_click_us_ != 0 &&
                        now - last_click_us_ <= std::int64_t{settings.time_ms} * 1000 &&
                        std::abs(x - last_click_x_) <= settings.distance &&
                        std::abs(y - last_click_y_) <= settings.distance;
    // A completed pair is forgotten, so a third quick click starts a new pair instead of making
    // another double click.
    last_click_us_ = second ? 0 : now;
    last_click_x_ = x;
    last_click_y_ = y;
    if (second) {
        clicks_({.kind = TrayIconEventKind::double_click, .id = id_, .x = x, .y = y});
    }
}

namespace {

// An icon without a title shows none: a page's icon never goes by the program's name.
ItemLook item_look(const core::TrayIconLook& look) {
    return {.title = look.title,
            .tooltip = look.tooltip,
            .icon = look.icon,
            .item_is_menu = look.menu && look.menu_on_left_click};
}

// The item's Id: stable, so that a panel remembers where it put the item.
std::string item_id(const Config& config, core::TrayIconOwner owner, std::string_view id) {
    return owner == core::TrayIconOwner::program ? config.identifier
                                                 : config.identifier + "-page-" + std::string(id);
}

// An icon: an item of the tray that leaves the notification area while hidden.
class Icon final : public core::NativeTrayIcon {
  public:
    Icon(Tray& tray, core::TrayIconOwner owner, std::string_view id, core::TrayIconEvents events)
        : tray_(tray),
          item_(tray, owner, std::string(id), item_id(tray.app().context().config, owner, id),
                std::move(events)) {}

    Result<void> update(const core::TrayIconLook& look, core::MenuChosen chosen) override {
        serve_menu(look.menu, std::move(chosen));
        item_.show(item_look(look));
        if (look.visible && !item_.published()) {
            return appear();
        }
        if (!look.visible && item_.published()) {
            item_.withdraw();
        }
        return {};
    }

    bool shown() const override { return item_.registered(); }

  private:
    // Takes the bus name and registers; without a notification area now, with the next one. The
    // program hears whether one took its icon now: without it, nothing could bring a hidden
    // window back.
    Result<void> appear() {
        if (auto published = item_.publish(); !published) {
            return published;
        }
        auto registered = item_.register_now();
        item_.follow_watcher();
        if (item_.owner() != core::TrayIconOwner::program) {
            return {};
        }
        core::trace_startup("tray icon made");
        return registered;
    }

    void serve_menu(const std::optional<MenuLayout>& layout, core::MenuChosen chosen) {
        if (!layout) {
            menu_.reset();
            item_.set_menu_path(no_menu);
            return;
        }
        if (!menu_) {
            menu_ = std::make_unique<TrayMenu>(tray_.next_menu_path());
            item_.set_menu_path(menu_->path());
        }
        menu_->show(*layout, std::move(chosen));
    }

    Tray& tray_;
    StatusItem item_;
    std::unique_ptr<TrayMenu> menu_;
};

}  // namespace

Tray::~Tray() {
    if (object_id_ != 0) {
        g_dbus_connection_unregister_object(bus_.get(), object_id_);
    }
}

Result<void> Tray::connect() {
    if (object_id_ != 0) {
        return {};
    }
    GErrorPtr error;
    if (!bus_) {
        bus_ =
            GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, out(error)));
        if (!bus_) {
            return fail("no session bus for the tray icon: " + message_of(error));
        }
    }
    // Without a property getter, property calls come to on_method_call too, so that each is
    // answered by the item the caller addressed.
    static const GDBusInterfaceVTable vtable{on_method_call, nullptr, nullptr, {}};
    object_id_ = g_dbus_connection_register_object(bus_.get(), item_path, item_interface_info(),
                                                   &vtable, this, nullptr, out(error));
    if (object_id_ == 0) {
        return fail("cannot put the tray icon on the session bus: " + message_of(error));
    }
    return {};
}

// The process id separates programs and the serial separates items within one: process 1234 with
// serial 2 gives org.kde.StatusNotifierItem-1234-2.
std::string Tray::next_service() {
    return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
           std::to_string(++serial_);
}

// Paths are not reused. A count of 1 gives /MenuBar and a count of 2 gives /MenuBar/2, so menus on
// the same connection do not collide.
std::string Tray::next_menu_path() {
    ++menus_;
    return menus_ == 1 ? menu_path : std::string(menu_path) + "/" + std::to_string(menus_);
}

// The list does not own its items; each one removes itself through forget in its destructor.
void Tray::remember(StatusItem& item) {
    items_.push_back(&item);
}

void Tray::forget(const StatusItem& item) {
    std::erase(items_, &item);
}

void Tray::on_method_call(GDBusConnection*, const char*, const char*, const char* interface,
                          const char* method, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer self) {
    auto& tray = *static_cast<Tray*>(self);
    const char* destination =
        g_dbus_message_get_destination(g_dbus_method_invocation_get_message(invocation));
    const std::string_view addressed = destination != nullptr ? destination : "";
    const auto found = std::ranges::find_if(
        tray.items_, [&](const StatusItem* item) { return item->service() == addressed; });
    // A call to the connection's unique name is the program's item's.
    const auto program = std::ranges::find_if(tray.items_, [](const StatusItem* item) {
        return item->owner() == core::TrayIconOwner::program;
    });
    StatusItem* item = found != tray.items_.end()     ? *found
                       : program != tray.items_.end() ? *program
                                                      : nullptr;
    if (item == nullptr) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT,
                                              "no tray icon under %s", destination);
        return;
    }
    item->handle(interface, method, parameters, invocation);
}

Result<std::unique_ptr<core::NativeTrayIcon>> Tray::add(core::TrayIconOwner owner,
                                                        std::string_view id,
                                                        core::TrayIconEvents events) {
    if (auto connected = connect(); !connected) {
        return std::unexpected(connected.error());
    }
    return std::make_unique<Icon>(*this, owner, id, std::move(events));
}

// Blocks until queued messages have been written, such as the name release that withdraw sends
// without waiting.
void Tray::flush() {
    if (bus_) {
        g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
    }
}

}  // namespace platform::gtk
