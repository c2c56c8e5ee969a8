#include "tray.hpp"

#include <unistd.h>

#include <utility>

#include "backend.hpp"

namespace platform::gtk {

namespace {

constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* menu_path = "/MenuBar";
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

GDBusInterfaceInfo* item_interface_info() {
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(item_xml, nullptr);
    return g_dbus_node_info_lookup_interface(node, item_interface);
}

std::string take_message(GError* error) {
    std::string message = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return message;
}

// One pixmap of the item: 32-bit ARGB, network byte order, from our RGBA.
void add_pixmap(GVariantBuilder& list, const OwnedIcon& icon) {
    const std::size_t pixels = std::size_t{icon.width} * icon.height;
    if (pixels == 0 || icon.rgba.size() != pixels * 4) {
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

GVariant* pixmaps(const std::optional<OwnedIcon>& icon) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
    if (icon) {
        add_pixmap(list, *icon);
    }
    return g_variant_builder_end(&list);
}

GVariant* no_pixmaps() {
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// Menu labels mark their access key with an underscore; ours have none.
std::string menu_label(std::string_view label) {
    std::string escaped;
    for (char c : label) {
        escaped += c;
        if (c == '_') {
            escaped += '_';
        }
    }
    return escaped;
}

}  // namespace

StatusItem::StatusItem(AppImpl& app, TrayIconOptions config, GDBusConnection* bus,
                       std::string service)
    : app_(app),
      config_(std::move(config)),
      bus_(GRef<GDBusConnection>::share(bus)),
      service_(std::move(service)),
      cancellable_(GRef<GCancellable>::adopt(g_cancellable_new())) {}

StatusItem::~StatusItem() {
    g_cancellable_cancel(cancellable_.get());
    if (watch_id_ != 0) {
        g_bus_unwatch_name(watch_id_);
    }
    menu_items_.clear();
    if (object_id_ != 0) {
        g_dbus_connection_unregister_object(bus_.get(), object_id_);
    }
    if (name_owned_) {
        g_dbus_connection_call(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "ReleaseName",
                               g_variant_new("(s)", service_.c_str()), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    }
}

App& StatusItem::app() {
    return app_;
}

Result<void> StatusItem::publish() {
    static const GDBusInterfaceVTable vtable{on_method_call, on_get_property, nullptr, {}};
    GError* error = nullptr;
    object_id_ = g_dbus_connection_register_object(bus_.get(), item_path, item_interface_info(), &vtable,
                                                   this, nullptr, &error);
    if (object_id_ == 0) {
        return fail("cannot put the tray icon on the session bus: " + take_message(error));
    }
    if (config_.menu) {
        build_menu(config_.menu->entries);
    }
    constexpr guint32 do_not_queue = 4;
    GVariant* reply = g_dbus_connection_call_sync(
        bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", service_.c_str(), do_not_queue), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (reply == nullptr) {
        return fail("cannot take the bus name " + service_ + ": " + take_message(error));
    }
    guint32 outcome = 0;
    g_variant_get(reply, "(u)", &outcome);
    g_variant_unref(reply);
    constexpr guint32 primary_owner = 1;
    constexpr guint32 already_owner = 4;
    if (outcome != primary_owner && outcome != already_owner) {
        return fail("the bus name " + service_ + " belongs to another program");
    }
    name_owned_ = true;
    return {};
}

void StatusItem::build_menu(const std::vector<MenuEntry>& entries) {
    menu_path_ = menu_path;
    menu_server_ = GRef<DbusmenuServer>::adopt(dbusmenu_server_new(menu_path));
    menu_root_ = GRef<DbusmenuMenuitem>::adopt(dbusmenu_menuitem_new());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MenuEntry& entry = entries[i];
        DbusmenuMenuitem* item = dbusmenu_menuitem_new();
        dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL,
                                       menu_label(entry.label).c_str());
        dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED,
                                            entry.enabled ? TRUE : FALSE);
        if (entry.checked) {
            dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE,
                                           DBUSMENU_MENUITEM_TOGGLE_CHECK);
            dbusmenu_menuitem_property_set_int(item, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                               *entry.checked
                                                   ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
                                                   : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
        }
        dbusmenu_menuitem_child_append(menu_root_.get(), item);
        menu_items_.push_back({GRef<DbusmenuMenuitem>::adopt(item), i,
                               connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                                       on_item_activated, this)});
    }
    dbusmenu_server_set_root(menu_server_.get(), menu_root_.get());
}

namespace {

// A watcher without a panel (host) shows no icon: the window could not be brought back.
bool panel_present(GDBusConnection* bus, const std::string& watcher) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, watcher.c_str(), watcher_path, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", watcher_name, "IsStatusNotifierHostRegistered"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, register_timeout_ms, nullptr,
        nullptr);
    if (reply == nullptr) {
        return false;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool present = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
                         g_variant_get_boolean(value) != FALSE;
    g_variant_unref(value);
    g_variant_unref(reply);
    return present;
}

}  // namespace

Result<void> StatusItem::register_now() {
    GError* error = nullptr;
    GVariant* owner = g_dbus_connection_call_sync(
        bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetNameOwner", g_variant_new("(s)", watcher_name), G_VARIANT_TYPE("(s)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (owner == nullptr) {
        g_clear_error(&error);
        return fail("this desktop offers no notification area (no StatusNotifierWatcher)");
    }
    const char* unique = nullptr;
    g_variant_get(owner, "(&s)", &unique);
    const std::string watcher = unique;
    g_variant_unref(owner);
    GVariant* reply = g_dbus_connection_call_sync(
        bus_.get(), watcher.c_str(), watcher_path, watcher_name, "RegisterStatusNotifierItem",
        g_variant_new("(s)", service_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
        register_timeout_ms, nullptr, &error);
    if (reply == nullptr) {
        return fail("the notification area did not take the tray icon: " + take_message(error));
    }
    g_variant_unref(reply);
    if (!panel_present(bus_.get(), watcher)) {
        return fail("no panel shows tray icons on this desktop");
    }
    watcher_ = watcher;
    return {};
}

void StatusItem::follow_watcher() {
    watch_id_ =
        g_bus_watch_name_on_connection(bus_.get(), watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       on_watcher_appeared, on_watcher_vanished, this, nullptr);
}

namespace {

struct Registration {
    StatusItem* item;
    std::string watcher;
};

}  // namespace

void StatusItem::on_watcher_appeared(GDBusConnection*, const char*, const char* owner,
                                     gpointer self) {
    auto& item = *static_cast<StatusItem*>(self);
    if (item.watcher_ == owner) {
        return;
    }
    item.watcher_.clear();
    g_dbus_connection_call(
        item.bus_.get(), owner, watcher_path, watcher_name, "RegisterStatusNotifierItem",
        g_variant_new("(s)", item.service_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
        register_timeout_ms, item.cancellable_.get(), on_registered, new Registration{&item, owner});
}

void StatusItem::on_registered(GObject* bus, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Registration> registration(static_cast<Registration*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (reply == nullptr) {
        // Cancelled: the item is gone. Refused: the next watcher gets asked again.
        g_clear_error(&error);
        return;
    }
    g_variant_unref(reply);
    if (panel_present(registration->item->bus_.get(), registration->watcher)) {
        registration->item->watcher_ = registration->watcher;
    }
}

void StatusItem::on_watcher_vanished(GDBusConnection*, const char*, gpointer self) {
    static_cast<StatusItem*>(self)->watcher_.clear();
}

GVariant* StatusItem::property(const char* name) const {
    const std::string_view key = name;
    if (key == "Category") {
        return g_variant_new_string("ApplicationStatus");
    }
    if (key == "Id") {
        return g_variant_new_string(app_.context().config.identifier.c_str());
    }
    if (key == "Title") {
        return g_variant_new_string(app_.context().config.product_name.c_str());
    }
    if (key == "Status") {
        return g_variant_new_string("Active");
    }
    if (key == "WindowId") {
        return g_variant_new_int32(0);
    }
    if (key == "IconPixmap") {
        return pixmaps(config_.icon);
    }
    if (key == "OverlayIconPixmap" || key == "AttentionIconPixmap") {
        return no_pixmaps();
    }
    if (key == "ToolTip") {
        return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), config_.tooltip.c_str(), "");
    }
    if (key == "ItemIsMenu") {
        // A host opens the menu on a left click only for an item that is nothing but a menu.
        return g_variant_new_boolean(config_.menu && config_.menu_on_left_click ? TRUE : FALSE);
    }
    if (key == "Menu") {
        return g_variant_new_object_path(menu_path_.empty() ? "/" : menu_path_.c_str());
    }
    if (key == "IconName" || key == "IconThemePath" || key == "OverlayIconName" ||
        key == "AttentionIconName" || key == "AttentionMovieName") {
        return g_variant_new_string("");
    }
    return nullptr;
}

GVariant* StatusItem::on_get_property(GDBusConnection*, const char*, const char*, const char*,
                                      const char* name, GError** error, gpointer self) {
    GVariant* value = static_cast<StatusItem*>(self)->property(name);
    if (value == nullptr) {
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
    }
    return value;
}

void StatusItem::on_method_call(GDBusConnection*, const char*, const char*, const char*,
                                const char* method, GVariant* parameters,
                                GDBusMethodInvocation* invocation, gpointer self) {
    auto& item = *static_cast<StatusItem*>(self);
    const std::string_view name = method;
    // Answer first: the program's handler may keep the loop busy (a message box).
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (name == "Scroll") {
        return;
    }
    gint32 x = 0;
    gint32 y = 0;
    g_variant_get(parameters, "(ii)", &x, &y);
    // The protocol reports a finished click, so there is no press to report.
    if (name == "Activate") {
        item.clicked(MouseButton::left, x, y);
    } else if (name == "SecondaryActivate") {
        item.clicked(MouseButton::middle, x, y);
    } else if (name == "ContextMenu") {
        // The host shows the menu itself from the dbusmenu object.
        item.clicked(MouseButton::right, x, y);
    }
}

void StatusItem::clicked(MouseButton button, int x, int y) {
    if (config_.on_icon_event == nullptr) {
        return;
    }
    const TrayIconEvent event{.kind = TrayIconEventKind::click,
                              .id = config_.id,
                              .x = x,
                              .y = y,
                              .button = button,
                              .state = ButtonState::up};
    config_.on_icon_event(*this, event);
}

void StatusItem::on_item_activated(DbusmenuMenuitem* activated, guint, gpointer self) {
    auto& item = *static_cast<StatusItem*>(self);
    if (!item.config_.menu) {
        return;
    }
    for (const MenuItem& known : item.menu_items_) {
        if (known.item.get() != activated) {
            continue;
        }
        MenuEntry& entry = item.config_.menu->entries[known.entry];
        if (!entry.enabled) {
            return;
        }
        // The mark flips before the program hears of the choice, so it reads the new state.
        if (entry.checked) {
            entry.checked = !*entry.checked;
            dbusmenu_menuitem_property_set_int(activated, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                               *entry.checked
                                                   ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
                                                   : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
        }
        if (item.config_.on_menu_event != nullptr) {
            item.config_.on_menu_event(item.app_, MenuEvent{entry.id});
        }
        return;
    }
}

Tray::~Tray() {
    item_.reset();
}

Result<void> Tray::add(TrayIconOptions config) {
    if (item_) {
        return fail("the tray icon \"" + std::string(item_->id()) +
                    "\" is already there; a program shows one");
    }
    if (!bus_) {
        GError* error = nullptr;
        bus_ = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
        if (!bus_) {
            return fail("no session bus for the tray icon: " + take_message(error));
        }
    }
    static int serial = 0;
    const std::string service =
        "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    auto item = std::make_unique<StatusItem>(app_, std::move(config), bus_.get(), service);
    if (auto published = item->publish(); !published) {
        return published;
    }
    auto registered = item->register_now();
    item->follow_watcher();
    item_ = std::move(item);
    return registered;
}

void Tray::flush() {
    if (bus_) {
        g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
    }
}

TrayIcon* Tray::registered(std::string_view id) {
    return item_ && item_->registered() && item_->id() == id ? item_.get() : nullptr;
}

}  // namespace platform::gtk
