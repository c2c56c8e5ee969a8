// Tray icons of pages: made, found and removed by the page's own id, and changed through their
// handle. Each is a resource of the document that made it (tray_icons.hpp).
#include "platform/core/fixed_text.hpp"
#include "platform/core/shown_text.hpp"
#include "platform/core/tray_icons.hpp"
#include "service_handlers.hpp"

namespace platform::core {

namespace {

constexpr auto too_many_tray_icons =
    text("pages may show at most ") + number<max_page_tray_icons> + text(" tray icons");
// Why an argument is refused.
constexpr auto too_large = text("a tray icon's image may be at most ") +
                           number<std::size_t{max_tray_icon_side}> + text(" x ") +
                           number<std::size_t{max_tray_icon_side}> + text(" pixels");
constexpr std::string_view named_like_the_program =
    "a page's tray icon may not be named like the program";
constexpr std::string_view bad_id = "1 to 128 letters, digits, -, _, . and :";

// tray:create's own arguments.
constexpr ArgSpec holder_arg{"frame", "string", required,
                             "the calling document's token, `velmoriaHost.frame`: the document "
                             "that holds the icon",
                             R"("0123456789abcdef0123456789abcdef")"};
constexpr ArgSpec events_arg{"handler", "number", may_omit,
                             "the page's callback id for the icon's events; "
                             "`velmoriaHost.tray.create` fills it in",
                             "1"};
// An id has a form of its own (at most 128 bytes), so no text limit.
constexpr ArgSpec new_id_arg{"id", "string", may_omit,
                             "1 to 128 letters, digits, -, _, . and :, unique among this page's "
                             "icons; a fresh \"tray-N\" when absent",
                             R"("news")"};
constexpr ArgSpec first_icon_arg{"icon", "number", may_omit,
                                 "an image this page holds, at most 256 x 256, copied", "1"};
constexpr ArgSpec first_tooltip_arg{
    "tooltip",   "string",
    may_omit,    "none when absent; shown as a window title is, never the program's name",
    R"("News")", line_bytes};
constexpr ArgSpec first_title_arg{
    "title",     "string",
    may_omit,    "none when absent; shown as a window title is, never the program's name",
    R"("News")", name_bytes};
constexpr ArgSpec first_menu_arg{"menu", "number", may_omit,
                                 "a menu this page holds, opened by a right click", "2"};
constexpr ArgSpec left_click_arg{"menu_on_left_click", "boolean", may_omit,
                                 "whether a left click opens the menu too; true when absent",
                                 "true"};
constexpr ArgSpec first_template_arg{"template_icon", "boolean", may_omit,
                                     "a rendering hint of another desktop, kept with no effect "
                                     "here",
                                     "false"};
constexpr ArgSpec first_temp_dir_arg{
    "temp_dir",  "string",
    may_omit,    "kept as a setting; nothing is written there, as icons travel as pixels",
    R"("/tmp")", path_bytes};
constexpr ArgSpec first_visible_arg{"visible", "boolean", may_omit,
                                    "whether it shows; true when absent", "true"};

// The other commands' arguments.
constexpr ArgSpec rid_arg{"rid", "number", required, "a tray icon this page holds", "1"};
constexpr ArgSpec id_arg{"id", "string", required, "the icon's id", R"("news")"};
constexpr ArgSpec icon_arg{"icon", "number | null", required,
                           "an image this page holds, at most 256 x 256, copied; null for none",
                           "1"};
constexpr ArgSpec template_arg{"template", "boolean", required,
                               "a rendering hint of another desktop, kept with no effect here",
                               "true"};
constexpr ArgSpec menu_arg{"menu", "number | null", required,
                           "a menu this page holds, followed as it changes; null for none", "2"};
constexpr ArgSpec enabled_arg{"enabled", "boolean", required,
                              "whether a left click opens the menu too (then no left click is "
                              "delivered on Linux)",
                              "false"};
constexpr ArgSpec temp_dir_arg{
    "path",      "string | null",
    required,    "kept as a setting; nothing is written there, as icons travel as pixels",
    R"("/tmp")", path_bytes};
constexpr ArgSpec title_arg{
    "title",     "string | null",
    required,    "null for none (Windows shows the tooltip instead); never the program's name",
    R"("News")", name_bytes};
constexpr ArgSpec tooltip_arg{
    "tooltip",    "string | null",
    required,     "Windows shows 127 characters; null for none; never the program's name",
    R"("3 new")", line_bytes};
constexpr ArgSpec visible_arg{"visible", "boolean", required,
                              "whether the icon is in the notification area; a hidden one keeps "
                              "its settings",
                              "false"};

// What the commands answer when what a page names is not there.
constexpr std::string_view unknown = "no tray icon with id RID";
constexpr std::string_view no_menu = "no menu with id N";
constexpr std::string_view id_taken = "a tray icon with id ID already exists";

// The calling page's tray icon named by "rid"; rejects the call when it holds none.
PageTrayIcon* read_icon(ServiceState& state, const Call& call) {
    const auto rid = Args(call).integer(rid_arg);
    if (!rid) {
        return nullptr;
    }
    auto* icon = state.resources.find<PageTrayIcon>(*rid, call->caller());
    if (icon == nullptr) {
        call->reject(filled(unknown, "RID", std::to_string(*rid)));
    }
    return icon;
}

// A text the page may leave out or set to null (none).
std::optional<std::string> read_text(const Args& args, const ArgSpec& key) {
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
std::optional<std::string> read_title(ServiceState& state, const Args& args, const ArgSpec& key) {
    const auto text = read_text(args, key);
    if (!text) {
        return std::nullopt;
    }
    auto shown = title_text(*text);
    if (!shown.empty() && glance(shown) == glance(state.host.config().product_name)) {
        return args.invalid(key, named_like_the_program);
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
                                                       const ArgSpec& key) {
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
        call->reject(filled(unknown_image, "N", std::to_string(*rid)));
        return std::nullopt;
    }
    if (image->pixels.width > max_tray_icon_side || image->pixels.height > max_tray_icon_side) {
        return args.invalid(key, too_large);
    }
    return std::optional<ImagePixels>(image->pixels);
}

// The menu under `key`: the handle of a menu or submenu of the calling page, or none for null.
// The outer nullopt means the call has been rejected.
std::optional<std::optional<std::int64_t>> read_menu(ServiceState& state, const Call& call,
                                                     const ArgSpec& key) {
    const Args args(call);
    if (!args.present(key)) {
        return std::optional<std::int64_t>();
    }
    const auto rid = args.integer(key);
    if (!rid) {
        return std::nullopt;
    }
    const auto* menu = state.resources.find<MenuNode>(*rid, call->caller());
    if (menu == nullptr) {
        call->reject(filled(no_menu, "N", std::to_string(*rid)));
        return std::nullopt;
    }
    if (!menu->holds_entries()) {
        call->reject(filled(no_entries, "RID", std::to_string(*rid)));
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
    auto picture = read_picture(state, call, first_icon_arg);
    if (!picture) {
        return std::nullopt;
    }
    auto tooltip = read_title(state, args, first_tooltip_arg);
    if (!tooltip) {
        return std::nullopt;
    }
    auto title = read_title(state, args, first_title_arg);
    if (!title) {
        return std::nullopt;
    }
    const auto visible = args.flag_or(first_visible_arg, true);
    if (!visible) {
        return std::nullopt;
    }
    const auto left_click_menu = args.flag_or(left_click_arg, true);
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
    if (!args.present(new_id_arg)) {
        std::string id;
        do {
            id = "tray-" + std::to_string(++state.last_tray_icon);
        } while (held(id));
        return id;
    }
    auto id = args.text(new_id_arg);
    if (id && !valid_tray_icon_id(*id)) {
        return args.invalid(new_id_arg, bad_id);
    }
    if (id && held(*id)) {
        call->reject(filled(id_taken, "ID", *id));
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

void tray_create(ServiceState& state, const Call& call) {
    const Args args(call);
    const auto frame = read_document(call, state.deliveries, holder_arg);
    if (!frame) {
        return;
    }
    const auto handler = read_optional_handler(call, events_arg, *frame);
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
    const auto menu = read_menu(state, call, first_menu_arg);
    if (!menu) {
        return;
    }
    const auto template_icon = args.flag_or(first_template_arg, false);
    if (!template_icon) {
        return;
    }
    const auto temp_dir = read_text(args, first_temp_dir_arg);
    if (!temp_dir) {
        return;
    }
    if (!room_for_icon(state)) {
        call->reject(std::string(too_many_tray_icons.view()));
        return;
    }
    auto made = std::make_unique<PageTrayIcon>(std::move(*id), call->caller());
    PageTrayIcon& icon = *made;
    icon.menu = *menu;
    icon.template_icon = *template_icon;
    if (args.present(first_temp_dir_arg)) {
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
    if (const auto id = Args(call).text(id_arg)) {
        const auto rid = find_by_id(state, call, *id);
        call->resolve(rid ? nlohmann::json(*rid) : nlohmann::json(nullptr));
    }
}

void tray_remove(ServiceState& state, const Call& call) {
    if (const auto id = Args(call).text(id_arg)) {
        const auto rid = find_by_id(state, call, *id);
        call->resolve(rid && state.resources.release(*rid, call->caller()));
    }
}

void tray_set_icon(ServiceState& state, const Call& call) {
    PageTrayIcon* icon = read_icon(state, call);
    auto picture = icon ? read_picture(state, call, icon_arg) : std::nullopt;
    if (picture) {
        change_look(state, *icon, call,
                    [&](TrayIconLook& look) { look.icon = std::move(*picture); });
    }
}

void tray_set_template_icon(ServiceState& state, const Call& call) {
    PageTrayIcon* icon = read_icon(state, call);
    const auto template_icon = icon ? Args(call).flag(template_arg) : std::nullopt;
    if (template_icon) {
        icon->template_icon = *template_icon;
        call->resolve(nullptr);
    }
}

void tray_set_menu(ServiceState& state, const Call& call) {
    PageTrayIcon* icon = read_icon(state, call);
    const auto menu = icon ? read_menu(state, call, menu_arg) : std::nullopt;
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

}  // namespace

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

namespace {

void tray_set_menu_on_left_click(ServiceState& state, const Call& call) {
    PageTrayIcon* icon = read_icon(state, call);
    const auto enabled = icon ? Args(call).flag(enabled_arg) : std::nullopt;
    if (enabled) {
        change_look(state, *icon, call,
                    [&](TrayIconLook& look) { look.menu_on_left_click = *enabled; });
    }
}

void tray_set_temp_dir(ServiceState& state, const Call& call) {
    const Args args(call);
    PageTrayIcon* icon = read_icon(state, call);
    const auto path = icon ? read_text(args, temp_dir_arg) : std::nullopt;
    if (path) {
        icon->temp_dir = args.present(temp_dir_arg) ? path : std::nullopt;
        call->resolve(nullptr);
    }
}

void tray_set_title(ServiceState& state, const Call& call) {
    PageTrayIcon* icon = read_icon(state, call);
    auto title = icon ? read_title(state, Args(call), title_arg) : std::nullopt;
    if (title) {
        change_look(state, *icon, call,
                    [&](TrayIconLook& look) { look.title = std::move(*title); });
    }
}

void tray_set_tooltip(ServiceState& state, const Call& call) {
    PageTrayIcon* icon = read_icon(state, call);
    auto tooltip = icon ? read_title(state, Args(call), tooltip_arg) : std::nullopt;
    if (tooltip) {
        change_look(state, *icon, call,
                    [&](TrayIconLook& look) { look.tooltip = std::move(*tooltip); });
    }
}

void tray_set_visible(ServiceState& state, const Call& call) {
    PageTrayIcon* icon = read_icon(state, call);
    const auto visible = icon ? Args(call).flag(visible_arg) : std::nullopt;
    if (visible) {
        change_look(state, *icon, call, [&](TrayIconLook& look) { look.visible = *visible; });
    }
}

constexpr const ArgSpec* create_args[] = {
    &holder_arg,         &events_arg,         &new_id_arg,       &first_icon_arg,
    &first_tooltip_arg,  &first_title_arg,    &first_menu_arg,   &left_click_arg,
    &first_template_arg, &first_temp_dir_arg, &first_visible_arg};
constexpr const ArgSpec* id_args[] = {&id_arg};
constexpr const ArgSpec* set_icon_args[] = {&rid_arg, &icon_arg};
constexpr const ArgSpec* set_template_args[] = {&rid_arg, &template_arg};
constexpr const ArgSpec* set_menu_args[] = {&rid_arg, &menu_arg};
constexpr const ArgSpec* set_left_click_args[] = {&rid_arg, &enabled_arg};
constexpr const ArgSpec* set_temp_dir_args[] = {&rid_arg, &temp_dir_arg};
constexpr const ArgSpec* set_title_args[] = {&rid_arg, &title_arg};
constexpr const ArgSpec* set_tooltip_args[] = {&rid_arg, &tooltip_arg};
constexpr const ArgSpec* set_visible_args[] = {&rid_arg, &visible_arg};

constexpr CommandError create_errors[] = {
    {new_id_arg, bad_id},
    id_taken,
    unknown_image,
    no_menu,
    no_entries,
    {first_icon_arg, too_large},
    too_many_resources,
    too_many_tray_icons,
    {first_title_arg, named_like_the_program},
    "why the desktop could not take the icon"};
constexpr CommandError set_errors[] = {unknown};
constexpr CommandError set_icon_errors[] = {unknown, unknown_image, {icon_arg, too_large}};
constexpr CommandError set_menu_errors[] = {unknown, no_menu, no_entries};
constexpr CommandError set_title_errors[] = {unknown, {title_arg, named_like_the_program}};
constexpr CommandError set_tooltip_errors[] = {
    unknown, {tooltip_arg, named_like_the_program}};

constexpr CommandSpec rows[] = {
    {"tray:create", "Make a tray icon", granted, tray_create, create_args,
     "{ rid: number; id: string }",
     "the new icon's handle, held by the calling document, and its id; its events then reach "
     "the handler as `VelmoriaTrayEvent`s",
     create_errors},
    {"tray:find", "Find a tray icon by id", granted, tray_find, id_args, "number | null",
     "the handle of this page's icon with that id, or null when it has none"},
    {"tray:remove", "Remove a tray icon by id", granted, tray_remove, id_args, "boolean",
     "whether this page had an icon with that id; it leaves the notification area and its "
     "handle is released"},
    {"tray:set_icon", "Set a tray icon's image", granted, tray_set_icon, set_icon_args, "null",
     "once the icon shows the image", set_icon_errors},
    {"tray:set_template_icon", "Set a tray icon's template-image mode", granted,
     tray_set_template_icon, set_template_args, "null", "once it is kept", set_errors},
    {"tray:set_menu", "Set a tray icon's menu", granted, tray_set_menu, set_menu_args, "null",
     "once the icon has the menu; a choice is delivered as the menu's clicks are", set_menu_errors},
    {"tray:set_menu_on_left_click", "Set whether the menu opens on a left click", granted,
     tray_set_menu_on_left_click, set_left_click_args, "null", "once it is set", set_errors},
    {"tray:set_temp_dir", "Set a tray icon's temporary-file directory", granted, tray_set_temp_dir,
     set_temp_dir_args, "null", "once it is kept", set_errors},
    {"tray:set_title", "Set a tray icon's title", granted, tray_set_title, set_title_args, "null",
     "once it is set", set_title_errors},
    {"tray:set_tooltip", "Set a tray icon's tooltip", granted, tray_set_tooltip, set_tooltip_args,
     "null", "once it is set", set_tooltip_errors},
    {"tray:set_visible", "Show or hide a tray icon", granted, tray_set_visible, set_visible_args,
     "null", "once it is set", set_errors},
};

}  // namespace

std::span<const CommandSpec> tray_commands() {
    return rows;
}

}  // namespace platform::core
