// Tray icons of pages: made, found and removed by the page's own id, and changed through their
// handle. Each is a resource of the document that made it (tray_icons.hpp).
#include "platform/core/shown_text.hpp"
#include "platform/core/tray_icons.hpp"
#include "service_handlers.hpp"

namespace platform::core {

namespace {

// The calling page's tray icon named by "rid"; rejects the call when it holds none.
PageTrayIcon* read_icon(ServiceState& state, const Call& call) {
    const auto rid = Args(call).integer("rid");
    if (!rid) {
        return nullptr;
    }
    auto* icon = state.resources.find<PageTrayIcon>(*rid, call->caller());
    if (icon == nullptr) {
        call->reject("no tray icon with id " + std::to_string(*rid));
    }
    return icon;
}

// A text the page may leave out or set to null (none).
std::optional<std::string> read_text(const Args& args, std::string_view key) {
    return args.text_or(key, "");
}

// Letters in lower case, without spaces: how a name reads at a glance.
std::string glance(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c != ' ' && c != '\t') {
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
    }
    return out;
}

// A title or tooltip, as the desktop may show it (shown_text.hpp); never the program's name,
// which the program's own icon carries.
std::optional<std::string> read_title(ServiceState& state, const Args& args, std::string_view key) {
    const auto text = read_text(args, key);
    if (!text) {
        return std::nullopt;
    }
    auto shown = title_text(*text);
    if (!shown.empty() && glance(shown) == glance(state.host.config().product_name)) {
        return args.invalid(key, "a page's tray icon may not be named like the program");
    }
    return shown;
}

// Whether another page icon may be made, the icons of gone documents gone first.
bool room_for_icon(ServiceState& state) {
    const auto count = [&] {
        std::size_t icons = 0;
        state.resources.each<PageTrayIcon>([&](PageTrayIcon&, const Caller&) { ++icons; });
        return icons;
    };
    if (count() < max_page_tray_icons) {
        return true;
    }
    state.resources.drop_gone(state.deliveries);
    return count() < max_page_tray_icons;
}

// The picture under `key`: the calling page's image (copied), or none for null. The outer
// nullopt means the call has been rejected.
std::optional<std::optional<ImagePixels>> read_picture(ServiceState& state, const Call& call,
                                                       std::string_view key) {
    const Args args(call);
    if (!args.present(key)) {
        return std::optional<ImagePixels>();
    }
    const auto rid = args.integer(key);
    if (!rid) {
        return std::nullopt;
    }
    const auto* image = state.resources.find<Image>(*rid, call->caller());
    if (image == nullptr) {
        call->reject("no image with id " + std::to_string(*rid));
        return std::nullopt;
    }
    if (image->pixels.width > max_tray_icon_side || image->pixels.height > max_tray_icon_side) {
        const auto side = std::to_string(max_tray_icon_side);
        return args.invalid(
            key, "a tray icon's image may be at most " + side + " x " + side + " pixels");
    }
    return std::optional<ImagePixels>(image->pixels);
}

// The menu under "menu": the handle of a menu or submenu of the calling page, or none for null.
// The outer nullopt means the call has been rejected.
std::optional<std::optional<std::int64_t>> read_menu(ServiceState& state, const Call& call) {
    const Args args(call);
    if (!args.present("menu")) {
        return std::optional<std::int64_t>();
    }
    const auto rid = args.integer("menu");
    if (!rid) {
        return std::nullopt;
    }
    const auto* menu = state.resources.find<MenuNode>(*rid, call->caller());
    if (menu == nullptr) {
        call->reject("no menu with id " + std::to_string(*rid));
        return std::nullopt;
    }
    if (!menu->holds_entries()) {
        call->reject("menu entry " + std::to_string(*rid) + " holds no entries");
        return std::nullopt;
    }
    return std::optional<std::int64_t>(*rid);
}

// Shows the icon with this look and its menu as it is now; a look the platform refused is not
// kept. A menu that has gone is forgotten.
Result<void> show(ServiceState& state, PageTrayIcon& icon, TrayIconLook look) {
    MenuNode* menu = icon.menu ? state.resources.find<MenuNode>(*icon.menu, icon.page) : nullptr;
    if (menu == nullptr) {
        icon.menu.reset();
    }
    look.menu = menu != nullptr ? std::optional(menu->layout()) : std::nullopt;
    auto shown = icon.native->update(
        look, menu != nullptr ? menu_chooser(state, icon.page, menu->root().rid) : MenuChosen());
    if (shown) {
        icon.look = std::move(look);
    }
    return shown;
}

// Shows the icon with its look changed and answers the call; a look the platform refused is not
// kept.
template <class Change>
void change_look(ServiceState& state, PageTrayIcon& icon, const Call& call, Change change) {
    TrayIconLook look = icon.look;
    change(look);
    answer(call, show(state, icon, std::move(look)));
}

// The look a new icon starts with; nullopt when the call has been rejected.
std::optional<TrayIconLook> read_look(ServiceState& state, const Call& call) {
    const Args args(call);
    auto picture = read_picture(state, call, "icon");
    if (!picture) {
        return std::nullopt;
    }
    auto tooltip = read_title(state, args, "tooltip");
    if (!tooltip) {
        return std::nullopt;
    }
    auto title = read_title(state, args, "title");
    if (!title) {
        return std::nullopt;
    }
    const auto visible = args.flag_or("visible", true);
    if (!visible) {
        return std::nullopt;
    }
    const auto left_click_menu = args.flag_or("menu_on_left_click", true);
    if (!left_click_menu) {
        return std::nullopt;
    }
    return TrayIconLook{std::move(*tooltip), std::move(*title), std::move(*picture), *visible,
                        *left_click_menu,    std::nullopt};
}

// The handle of the calling page's tray icon with this id, if it holds one.
std::optional<std::int64_t> find_by_id(ServiceState& state, const Call& call,
                                       const std::string& id) {
    return state.resources.find_held<PageTrayIcon>(
        call->caller(), [&](const PageTrayIcon& icon) { return icon.id == id; });
}

// The id the page names the new icon by: its own, or a fresh one. Rejects one the page uses.
std::optional<std::string> read_new_id(ServiceState& state, const Call& call) {
    const Args args(call);
    const auto held = [&](const std::string& id) {
        return find_by_id(state, call, id).has_value();
    };
    if (!args.present("id")) {
        std::string id;
        do {
            id = "tray-" + std::to_string(++state.last_tray_icon);
        } while (held(id));
        return id;
    }
    auto id = args.text("id");
    if (id && !valid_tray_icon_id(*id)) {
        return args.invalid("id", "1 to 128 letters, digits, -, _, . and :");
    }
    if (id && held(*id)) {
        call->reject("a tray icon with id " + *id + " already exists");
        return std::nullopt;
    }
    return id;
}

// Events on the icon go to the page's handler, when it gave one.
TrayIconEvents deliver_to(ServiceState& state, const std::optional<PageCallback>& handler,
                          const PageTrayIcon& icon) {
    if (!handler) {
        return {};
    }
    return [&deliveries = state.deliveries, to = *handler, &icon](const TrayIconEvent& event) {
        deliveries.push(to.frame, to.handler, tray_event_json(icon, event));
    };
}

}  // namespace

void tray_create(ServiceState& state, const Call& call) {
    const Args args(call);
    const auto frame = read_document(call, state.deliveries);
    if (!frame) {
        return;
    }
    const auto handler = read_optional_handler(call, *frame);
    if (!handler) {
        return;
    }
    auto id = read_new_id(state, call);
    if (!id) {
        return;
    }
    auto look = read_look(state, call);
    if (!look) {
        return;
    }
    const auto menu = read_menu(state, call);
    if (!menu) {
        return;
    }
    const auto template_icon = args.flag_or("template_icon", false);
    if (!template_icon) {
        return;
    }
    const auto temp_dir = read_text(args, "temp_dir");
    if (!temp_dir) {
        return;
    }
    if (!room_for_icon(state)) {
        call->reject("pages may show at most " + std::to_string(max_page_tray_icons) +
                     " tray icons");
        return;
    }
    auto made = std::make_unique<PageTrayIcon>(std::move(*id), call->caller());
    PageTrayIcon& icon = *made;
    icon.menu = *menu;
    icon.template_icon = *template_icon;
    if (args.present("temp_dir")) {
        icon.temp_dir = *temp_dir;
    }
    const auto rid = state.resources.add(*frame, call->caller(), std::move(made), state.deliveries);
    if (!rid) {
        call->reject(rid.error().message);
        return;
    }
    icon.rid = *rid;
    auto native =
        state.host.add_tray_icon(TrayIconOwner::page, icon.id, deliver_to(state, *handler, icon));
    if (native) {
        icon.native = std::move(*native);
    }
    auto shown = native ? show(state, icon, std::move(*look)) : Result<void>();
    if (!native || !shown) {
        const std::string why = native ? shown.error().message : native.error().message;
        state.resources.release(*rid, call->caller());
        call->reject(why);
        return;
    }
    call->resolve({{"rid", icon.rid}, {"id", icon.id}});
}

void tray_find(ServiceState& state, const Call& call) {
    if (const auto id = Args(call).text("id")) {
        const auto rid = find_by_id(state, call, *id);
        call->resolve(rid ? nlohmann::json(*rid) : nlohmann::json(nullptr));
    }
}

void tray_remove(ServiceState& state, const Call& call) {
    if (const auto id = Args(call).text("id")) {
        const auto rid = find_by_id(state, call, *id);
        call->resolve(rid && state.resources.release(*rid, call->caller()));
    }
}

void tray_set_icon(ServiceState& state, const Call& call) {
    PageTrayIcon* icon = read_icon(state, call);
    auto picture = icon ? read_picture(state, call, "icon") : std::nullopt;
    if (picture) {
        change_look(state, *icon, call,
                    [&](TrayIconLook& look) { look.icon = std::move(*picture); });
    }
}

void tray_set_template_icon(ServiceState& state, const Call& call) {
    PageTrayIcon* icon = read_icon(state, call);
    const auto template_icon = icon ? Args(call).flag("template") : std::nullopt;
    if (template_icon) {
        icon->template_icon = *template_icon;
        call->resolve(nullptr);
    }
}

void tray_set_menu(ServiceState& state, const Call& call) {
    PageTrayIcon* icon = read_icon(state, call);
    const auto menu = icon ? read_menu(state, call) : std::nullopt;
    if (!menu) {
        return;
    }
    const auto before = icon->menu;
    icon->menu = *menu;
    auto shown = show(state, *icon, icon->look);
    if (!shown) {
        icon->menu = before;
    }
    answer(call, shown);
}

void refresh_tray_menus(ServiceState& state) {
    state.resources.each<PageTrayIcon>([&](PageTrayIcon& icon, const Caller&) {
        if (!icon.menu || !icon.native) {
            return;
        }
        const auto* menu = state.resources.find<MenuNode>(*icon.menu, icon.page);
        if (menu == nullptr || !icon.look.menu || *icon.look.menu != menu->layout()) {
            // Nothing asked for this: an icon the platform refuses keeps what it showed.
            static_cast<void>(show(state, icon, icon.look));
        }
    });
}

void tray_set_menu_on_left_click(ServiceState& state, const Call& call) {
    PageTrayIcon* icon = read_icon(state, call);
    const auto enabled = icon ? Args(call).flag("enabled") : std::nullopt;
    if (enabled) {
        change_look(state, *icon, call,
                    [&](TrayIconLook& look) { look.menu_on_left_click = *enabled; });
    }
}

void tray_set_temp_dir(ServiceState& state, const Call& call) {
    const Args args(call);
    PageTrayIcon* icon = read_icon(state, call);
    const auto path = icon ? read_text(args, "path") : std::nullopt;
    if (path) {
        icon->temp_dir = args.present("path") ? path : std::nullopt;
        call->resolve(nullptr);
    }
}

void tray_set_title(ServiceState& state, const Call& call) {
    PageTrayIcon* icon = read_icon(state, call);
    auto title = icon ? read_title(state, Args(call), "title") : std::nullopt;
    if (title) {
        change_look(state, *icon, call,
                    [&](TrayIconLook& look) { look.title = std::move(*title); });
    }
}

void tray_set_tooltip(ServiceState& state, const Call& call) {
    PageTrayIcon* icon = read_icon(state, call);
    auto tooltip = icon ? read_title(state, Args(call), "tooltip") : std::nullopt;
    if (tooltip) {
        change_look(state, *icon, call,
                    [&](TrayIconLook& look) { look.tooltip = std::move(*tooltip); });
    }
}

void tray_set_visible(ServiceState& state, const Call& call) {
    PageTrayIcon* icon = read_icon(state, call);
    const auto visible = icon ? Args(call).flag("visible") : std::nullopt;
    if (visible) {
        change_look(state, *icon, call, [&](TrayIconLook& look) { look.visible = *visible; });
    }
}

}  // namespace platform::core
