// Menus: made, filled and read by pages, installed as menu bars or popped up. The player's choice
// of an entry flips a check entry's mark and is then delivered to the page's callback.
#include <array>
#include <utility>

#include "service_handlers.hpp"

namespace platform::core {

namespace {

// --- reading menus and entries -------------------------------------------------------------

MenuNode* held_node(ServiceState& state, const Call& call, std::int64_t rid) {
    return state.resources.find<MenuNode>(rid, call->caller());
}

// The calling page's menu or entry under `key`; rejects the call when it holds none.
MenuNode* read_node(ServiceState& state, const Call& call, std::string_view key = "rid") {
    const auto rid = Args(call).integer(key);
    if (!rid) {
        return nullptr;
    }
    MenuNode* node = held_node(state, call, *rid);
    if (node == nullptr) {
        call->reject("no menu or menu entry with id " + std::to_string(*rid));
    }
    return node;
}

// A menu or submenu under "rid".
MenuNode* read_container(ServiceState& state, const Call& call) {
    MenuNode* node = read_node(state, call);
    if (node != nullptr && !node->holds_entries()) {
        call->reject("menu entry " + std::to_string(node->rid) + " holds no entries");
        return nullptr;
    }
    return node;
}

// The calling page's entries listed under "entries".
std::optional<std::vector<MenuNode*>> read_entries(ServiceState& state, const Call& call,
                                                   bool may_be_empty = false) {
    const Args args(call);
    const nlohmann::json list = args.value("entries");
    if (!list.is_array() || (list.empty() && !may_be_empty)) {
        return args.invalid("entries", "expected an array of integers (menu entry ids)");
    }
    std::vector<MenuNode*> entries;
    for (const auto& item : list) {
        if (!item.is_number_integer()) {
            return args.invalid("entries", "expected an array of integers (menu entry ids)");
        }
        MenuNode* entry = held_node(state, call, item.get<std::int64_t>());
        if (entry == nullptr) {
            call->reject("no menu or menu entry with id " + std::to_string(item.get<std::int64_t>()));
            return std::nullopt;
        }
        entries.push_back(entry);
    }
    return entries;
}

// An accelerator under "accelerator": a shortcut's text, or null for none.
std::optional<std::optional<Shortcut>> read_accelerator(const Args& args) {
    if (!args.present("accelerator")) {
        return std::optional<Shortcut>();
    }
    const auto text = args.text("accelerator");
    if (!text) {
        return std::nullopt;
    }
    auto shortcut = parse_shortcut(*text);
    if (!shortcut) {
        return args.invalid("accelerator", shortcut.error().message);
    }
    return std::optional(*shortcut);
}

// An icon under "icon": a copy of the page's image, or null for none.
std::optional<std::shared_ptr<const ImagePixels>> read_icon(ServiceState& state, const Call& call) {
    const Args args(call);
    if (!args.present("icon")) {
        return std::shared_ptr<const ImagePixels>();
    }
    const auto rid = args.integer("icon");
    if (!rid) {
        return std::nullopt;
    }
    const Image* image = state.resources.find<Image>(*rid, call->caller());
    if (image == nullptr) {
        return args.invalid("icon", "no image with id " + std::to_string(*rid));
    }
    return std::make_shared<const ImagePixels>(fit_within(image->pixels, max_menu_icon_side));
}

// --- making menus --------------------------------------------------------------------------

// Which of menu:create's arguments a kind takes.
struct KindArgument {
    std::string_view key;
    bool (*takes)(MenuKind kind);
    std::string_view refusal;
};

constexpr std::array<KindArgument, 6> kind_arguments{{
    {"text", &MenuNode::has_text, "has no text"},
    {"enabled", &MenuNode::has_text, "cannot be enabled or disabled"},
    {"checked", &MenuNode::has_mark, "has no mark"},
    {"accelerator", &MenuNode::takes_accelerator, "takes no accelerator"},
    {"icon", &MenuNode::has_icon, "has no icon"},
    {"entries", &MenuNode::holds_entries, "holds no entries"},
}};

// Rejects an argument that the kind does not take.
bool kind_takes_arguments(const Args& args, MenuKind kind) {
    for (const auto& argument : kind_arguments) {
        if (args.present(argument.key) && !argument.takes(kind)) {
            args.invalid(argument.key, "a menu entry of kind \"" +
                                           std::string(menu_kind_name(kind)) + "\" " +
                                           std::string(argument.refusal));
            return false;
        }
    }
    return true;
}

// Gives the node to the calling document; rejects the call when the document can hold no more.
MenuNode* keep(ServiceState& state, const Call& call, const std::string& frame,
               std::unique_ptr<MenuNode> node) {
    MenuNode* kept = node.get();
    const auto rid =
        state.resources.add(frame, call->caller(), std::move(node), state.deliveries);
    if (!rid) {
        call->reject(rid.error().message);
        return nullptr;
    }
    kept->rid = *rid;
    return kept;
}

// A new node of the kind from menu:create's arguments, not yet a resource.
std::unique_ptr<MenuNode> read_new_node(ServiceState& state, const Call& call, MenuKind kind) {
    const Args args(call);
    const auto id = args.present("id") ? args.text("id")
                                       : std::optional<std::string>("");
    if (!id) {
        return nullptr;
    }
    const auto text = args.present("text") ? args.text("text")
                                           : std::optional<std::string>("");
    if (!text) {
        return nullptr;
    }
    const auto enabled = args.flag_or("enabled", true);
    if (!enabled) {
        return nullptr;
    }
    const auto checked = args.flag_or("checked", false);
    if (!checked) {
        return nullptr;
    }
    const auto accelerator = read_accelerator(args);
    if (!accelerator) {
        return nullptr;
    }
    auto icon = read_icon(state, call);
    if (!icon) {
        return nullptr;
    }
    auto node = std::make_unique<MenuNode>(kind, *id);
    node->text = *text;
    node->enabled = *enabled;
    node->checked = *checked;
    node->accelerator = *accelerator;
    node->icon = std::move(*icon);
    return node;
}

// --- changing menus ------------------------------------------------------------------------

// A position from 0 to `last` under "position".
std::optional<std::size_t> read_position(const Args& args, std::size_t last) {
    const auto position = args.integer("position");
    if (!position) {
        return std::nullopt;
    }
    if (*position < 0 || static_cast<std::uint64_t>(*position) > last) {
        return args.invalid("position", "expected 0 to " + std::to_string(last));
    }
    return static_cast<std::size_t>(*position);
}

// Adds the entries at a position of the menu (nullopt: at the end), or rejects the call.
void add_entries(ServiceState& state, const Call& call, MenuNode& menu,
                 const std::vector<MenuNode*>& entries, std::optional<std::size_t> position) {
    if (auto accepted = menu.can_hold(entries); !accepted) {
        call->reject(accepted.error().message);
        return;
    }
    menu.insert(position.value_or(menu.entries().size()), entries);
    refresh_menu_bars(state);
    call->resolve(nullptr);
}

void changed(ServiceState& state, const Call& call) {
    refresh_menu_bars(state);
    call->resolve(nullptr);
}

// The calling page's entry under "rid" when its kind has the property; rejects the call else.
MenuNode* read_entry_with(ServiceState& state, const Call& call, bool (*has)(MenuKind),
                          std::string_view refusal) {
    MenuNode* node = read_node(state, call);
    if (node != nullptr && !has(node->kind())) {
        call->reject("menu entry " + std::to_string(node->rid) + " " + std::string(refusal));
        return nullptr;
    }
    return node;
}

MenuNode* read_text_entry(ServiceState& state, const Call& call) {
    return read_entry_with(state, call, &MenuNode::has_text, "has no text");
}

MenuNode* read_enableable(ServiceState& state, const Call& call) {
    return read_entry_with(state, call, &MenuNode::has_text, "cannot be enabled or disabled");
}

MenuNode* read_check_entry(ServiceState& state, const Call& call) {
    return read_entry_with(state, call, &MenuNode::has_mark, "is not a check entry");
}

// --- showing menus -------------------------------------------------------------------------

// The player chose an entry of the menu `root` shown for `page`: a check entry's mark flips, then
// the page hears of it.
void chosen(ServiceState& state, const Caller& page, std::int64_t root, std::int64_t rid) {
    MenuNode* entry = state.resources.find<MenuNode>(rid, page);
    if (entry == nullptr || entry->root().rid != root || !entry->choosable()) {
        return;  // gone or changed since the menu was shown
    }
    nlohmann::json payload{{"id", entry->id()}, {"rid", entry->rid}};
    if (MenuNode::has_mark(entry->kind())) {
        entry->checked = !entry->checked;
        payload["checked"] = entry->checked;
    }
    if (const PageCallback* target = entry->click_target()) {
        state.deliveries.push(target->frame, target->handler, std::move(payload));
    }
    refresh_menu_bars(state);
}


// The installed menu a window shows: its own, else the application's; a menu that has gone is
// forgotten.
const MenuBars::Installed* installed_for(ServiceState& state, const std::string& window) {
    auto& bars = state.menu_bars;
    const auto gone = [&](const MenuBars::Installed& installed) {
        return state.resources.find<MenuNode>(installed.rid, installed.page) == nullptr;
    };
    if (const auto own = bars.windows.find(window); own != bars.windows.end()) {
        if (!gone(own->second)) {
            return &own->second;
        }
        bars.windows.erase(own);
    }
    if (bars.app && gone(*bars.app)) {
        bars.app.reset();
    }
    return bars.app ? &*bars.app : nullptr;
}

// Shows on the window what is installed for it, when that differs from what it shows.
Result<void> refresh_window(ServiceState& state, const std::string& label) {
    Window* window = state.host.window(label);
    auto& shown = state.menu_bars.shown;
    if (window == nullptr) {
        shown.erase(label);
        return {};
    }
    const MenuBars::Installed* installed = installed_for(state, label);
    const auto current = shown.find(label);
    if (installed == nullptr) {
        if (current != shown.end()) {
            state.host.remove_menu_bar(*window);
            shown.erase(current);
        }
        return {};
    }
    MenuLayout bar = state.resources.find<MenuNode>(installed->rid, installed->page)->layout();
    if (current != shown.end() && current->second == bar) {
        return {};
    }
    if (auto shown_now = state.host.show_menu_bar(*window, bar,
                                                  menu_chooser(state, installed->page, installed->rid));
        !shown_now) {
        return shown_now;
    }
    shown.insert_or_assign(label, std::move(bar));
    return {};
}

// A top-level menu under "rid", or null (nullptr) to take the menu bar away; nullopt when the
// call has been rejected.
std::optional<MenuNode*> read_bar(ServiceState& state, const Call& call) {
    const Args args(call);
    if (!args.given("rid")) {
        return args.invalid("rid", "missing required key rid (null removes the menu bar)");
    }
    if (!args.present("rid")) {
        return static_cast<MenuNode*>(nullptr);
    }
    MenuNode* menu = read_node(state, call);
    if (menu == nullptr) {
        return std::nullopt;
    }
    if (menu->kind() != MenuKind::menu) {
        call->reject("only a menu of kind \"menu\" can be a menu bar");
        return std::nullopt;
    }
    return menu;
}

std::optional<MenuBars::Installed> installation(const Call& call, const MenuNode* menu) {
    if (menu == nullptr) {
        return std::nullopt;
    }
    return MenuBars::Installed{menu->rid, call->caller()};
}

// Shows what is installed now on the windows; on failure the installation is undone.
template <class Undo>
void show_installed(ServiceState& state, const Call& call, const std::vector<std::string>& windows,
                    Undo undo) {
    for (const auto& window : windows) {
        if (auto shown = refresh_window(state, window); !shown) {
            undo();
            refresh_menu_bars(state);
            call->reject(shown.error().message);
            return;
        }
    }
    call->resolve(nullptr);
}

void macos_only(ServiceState& state, const Call& call, std::string_view which) {
    if (read_bar(state, call)) {
        call->reject("the " + std::string(which) + " menu exists on macOS only");
    }
}

}  // namespace

MenuChosen menu_chooser(ServiceState& state, const Caller& page, std::int64_t root) {
    return [&state, page, root](std::int64_t rid) { chosen(state, page, root, rid); };
}

void refresh_menu_bars(ServiceState& state) {
    for (const auto& window : state.host.config().windows) {
        // A menu bar that cannot be shown now keeps the one shown before; nothing asked for this.
        static_cast<void>(refresh_window(state, window.label));
    }
    refresh_tray_menus(state);
}

void menu_create(ServiceState& state, const Call& call) {
    const Args args(call);
    const auto kind_name = args.text("kind");
    if (!kind_name) {
        return;
    }
    const auto kind = menu_kind_of(*kind_name);
    if (!kind) {
        args.invalid("kind", R"(expected one of "menu", "submenu", "entry", "check", "separator", "icon")");
        return;
    }
    if (!kind_takes_arguments(args, *kind)) {
        return;
    }
    auto node = read_new_node(state, call, *kind);
    if (!node) {
        return;
    }
    const auto frame = read_document(call, state.deliveries);
    if (!frame) {
        return;
    }
    const auto callback = read_optional_handler(call, handler_arg, *frame);
    if (!callback) {
        return;
    }
    node->callback = *callback;
    std::vector<MenuNode*> entries;
    if (args.present("entries")) {
        auto listed = read_entries(state, call, true);
        if (!listed) {
            return;
        }
        if (auto accepted = node->can_hold(*listed); !accepted) {
            call->reject(accepted.error().message);
            return;
        }
        entries = std::move(*listed);
    }
    if (MenuNode* kept = keep(state, call, *frame, std::move(node))) {
        kept->insert(0, entries);
        call->resolve(kept->rid);
    }
}

void menu_create_default(ServiceState& state, const Call& call) {
    const auto frame = read_document(call, state.deliveries);
    if (!frame) {
        return;
    }
    const auto callback = read_optional_handler(call, handler_arg, *frame);
    if (!callback) {
        return;
    }
    struct Part {
        MenuKind kind;
        std::string_view id;
        std::string_view text;
    };
    constexpr std::array<Part, 7> edit_entries{{
        {MenuKind::entry, "undo", "Undo"},
        {MenuKind::entry, "redo", "Redo"},
        {MenuKind::separator, "", ""},
        {MenuKind::entry, "cut", "Cut"},
        {MenuKind::entry, "copy", "Copy"},
        {MenuKind::entry, "paste", "Paste"},
        {MenuKind::entry, "select_all", "Select All"},
    }};
    std::vector<std::int64_t> made;
    const auto make = [&](const Part& part) -> MenuNode* {
        auto node = std::make_unique<MenuNode>(part.kind, std::string(part.id));
        node->text = part.text;
        MenuNode* kept = keep(state, call, *frame, std::move(node));
        if (kept == nullptr) {
            for (const auto rid : made) {  // all or nothing
                state.resources.release(rid, call->caller());
            }
            return nullptr;
        }
        made.push_back(kept->rid);
        return kept;
    };
    MenuNode* menu = make({MenuKind::menu, "", ""});
    MenuNode* edit = menu != nullptr ? make({MenuKind::submenu, "edit", "Edit"}) : nullptr;
    if (edit == nullptr) {
        return;
    }
    std::vector<MenuNode*> entries;
    for (const Part& part : edit_entries) {
        MenuNode* entry = make(part);
        if (entry == nullptr) {
            return;
        }
        entries.push_back(entry);
    }
    edit->insert(0, entries);
    menu->insert(0, std::array{edit});
    menu->callback = *callback;
    call->resolve(menu->rid);
}

void menu_find(ServiceState& state, const Call& call) {
    MenuNode* menu = read_container(state, call);
    const auto id = menu != nullptr ? Args(call).text("id") : std::nullopt;
    if (id) {
        const MenuNode* found = menu->find(*id);
        call->resolve(found != nullptr ? nlohmann::json(found->rid) : nlohmann::json(nullptr));
    }
}

void menu_append(ServiceState& state, const Call& call) {
    MenuNode* menu = read_container(state, call);
    if (const auto entries = menu != nullptr ? read_entries(state, call) : std::nullopt) {
        add_entries(state, call, *menu, *entries, std::nullopt);
    }
}

void menu_prepend(ServiceState& state, const Call& call) {
    MenuNode* menu = read_container(state, call);
    if (const auto entries = menu != nullptr ? read_entries(state, call) : std::nullopt) {
        add_entries(state, call, *menu, *entries, 0);
    }
}

void menu_insert(ServiceState& state, const Call& call) {
    MenuNode* menu = read_container(state, call);
    if (menu == nullptr) {
        return;
    }
    const auto entries = read_entries(state, call);
    if (!entries) {
        return;
    }
    if (const auto position = read_position(Args(call), menu->entries().size())) {
        add_entries(state, call, *menu, *entries, *position);
    }
}

void menu_remove(ServiceState& state, const Call& call) {
    MenuNode* menu = read_container(state, call);
    MenuNode* entry = menu != nullptr ? read_node(state, call, "entry") : nullptr;
    if (entry == nullptr) {
        return;
    }
    if (entry->parent() != menu) {
        call->reject("menu entry " + std::to_string(entry->rid) + " is not in menu " +
                     std::to_string(menu->rid));
        return;
    }
    menu->remove(*entry);
    changed(state, call);
}

void menu_remove_at(ServiceState& state, const Call& call) {
    MenuNode* menu = read_container(state, call);
    if (menu == nullptr) {
        return;
    }
    if (menu->entries().empty()) {
        call->reject("the menu has no entries");
        return;
    }
    const auto position = read_position(Args(call), menu->entries().size() - 1);
    if (!position) {
        return;
    }
    MenuNode* entry = menu->entries()[*position];
    menu->remove(*entry);
    refresh_menu_bars(state);
    call->resolve(entry->rid);
}

void menu_entries(ServiceState& state, const Call& call) {
    const MenuNode* menu = read_container(state, call);
    if (menu == nullptr) {
        return;
    }
    nlohmann::json list = nlohmann::json::array();
    for (const MenuNode* entry : menu->entries()) {
        nlohmann::json item{
            {"rid", entry->rid}, {"kind", menu_kind_name(entry->kind())}, {"id", entry->id()}};
        if (MenuNode::has_text(entry->kind())) {
            item["text"] = entry->text;
            item["enabled"] = entry->enabled;
        }
        if (MenuNode::has_mark(entry->kind())) {
            item["checked"] = entry->checked;
        }
        list.push_back(std::move(item));
    }
    call->resolve(std::move(list));
}

void menu_label(ServiceState& state, const Call& call) {
    if (const MenuNode* entry = read_text_entry(state, call)) {
        call->resolve(entry->text);
    }
}

void menu_set_label(ServiceState& state, const Call& call) {
    MenuNode* entry = read_text_entry(state, call);
    auto text = entry != nullptr ? Args(call).text("text")
                                 : std::nullopt;
    if (text) {
        entry->text = std::move(*text);
        changed(state, call);
    }
}

void menu_is_enabled(ServiceState& state, const Call& call) {
    if (const MenuNode* entry = read_enableable(state, call)) {
        call->resolve(entry->enabled);
    }
}

void menu_set_enabled(ServiceState& state, const Call& call) {
    MenuNode* entry = read_enableable(state, call);
    if (const auto enabled = entry != nullptr ? Args(call).flag("enabled") : std::nullopt) {
        entry->enabled = *enabled;
        changed(state, call);
    }
}

void menu_is_checked(ServiceState& state, const Call& call) {
    if (const MenuNode* entry = read_check_entry(state, call)) {
        call->resolve(entry->checked);
    }
}

void menu_set_checked(ServiceState& state, const Call& call) {
    MenuNode* entry = read_check_entry(state, call);
    if (const auto checked = entry != nullptr ? Args(call).flag("checked") : std::nullopt) {
        entry->checked = *checked;
        changed(state, call);
    }
}

void menu_set_accelerator(ServiceState& state, const Call& call) {
    MenuNode* entry =
        read_entry_with(state, call, &MenuNode::takes_accelerator, "takes no accelerator");
    if (entry == nullptr) {
        return;
    }
    const Args args(call);
    if (!args.given("accelerator")) {
        args.invalid("accelerator", "missing required key accelerator (null clears it)");
        return;
    }
    if (const auto accelerator = read_accelerator(args)) {
        entry->accelerator = *accelerator;
        changed(state, call);
    }
}

void menu_set_icon(ServiceState& state, const Call& call) {
    MenuNode* entry = read_entry_with(state, call, &MenuNode::has_icon, "is not an icon entry");
    if (entry == nullptr) {
        return;
    }
    if (!Args(call).given("icon")) {
        Args(call).invalid("icon", "missing required key icon (null clears it)");
        return;
    }
    if (auto icon = read_icon(state, call)) {
        entry->icon = std::move(*icon);
        changed(state, call);
    }
}

namespace {

// An open popup takes the whole desktop's keyboard and pointer, so a page's menu pops up only as
// the answer to the player's own click or menu key in the page: while the window has the focus
// and the pointer is over it, a moment after that input.
constexpr std::chrono::milliseconds popup_after_input{1000};

bool holds(const Rect& area, Point point) {
    return point.x >= area.x && point.y >= area.y && point.x < area.x + area.width &&
           point.y < area.y + area.height;
}

std::optional<std::string> popup_refusal(ServiceHost& host, Window* window) {
    const WindowFlags flags = window != nullptr ? host.flags(*window) : WindowFlags{};
    if (!flags.visible || flags.minimized) {
        return "the window is not on screen";
    }
    if (!flags.focused) {
        return "a menu pops up only while the window has the focus";
    }
    const auto pointer = host.cursor_position(*window);
    const auto geometry = host.geometry(*window);
    if (!pointer || !geometry || !holds(geometry->inner, *pointer)) {
        return "a menu pops up only while the pointer is over the window";
    }
    const auto since_input = host.since_page_input(*window);
    if (!since_input || *since_input > popup_after_input) {
        return "a menu pops up only right after a click or the menu key in the page";
    }
    return std::nullopt;
}

}  // namespace

void menu_popup(ServiceState& state, const Call& call) {
    MenuNode* menu = read_container(state, call);
    if (menu == nullptr) {
        return;
    }
    if (menu->entries().empty()) {
        call->reject("the menu has no entries");
        return;
    }
    Window* window = state.host.window(call->caller().window);
    if (const auto refusal = popup_refusal(state.host, window)) {
        call->reject(*refusal);
        return;
    }
    answer(call, state.host.popup_menu(*window, menu->layout(),
                                       menu_chooser(state, call->caller(), menu->root().rid)));
}

void menu_install_window_menu(ServiceState& state, const Call& call) {
    const auto menu = read_bar(state, call);
    if (!menu) {
        return;
    }
    auto& windows = state.menu_bars.windows;
    const std::string label = call->caller().window;
    std::optional<MenuBars::Installed> before;
    if (const auto found = windows.find(label); found != windows.end()) {
        before = found->second;
    }
    const auto set = [&](const std::optional<MenuBars::Installed>& installed) {
        if (installed) {
            windows.insert_or_assign(label, *installed);
        } else {
            windows.erase(label);
        }
    };
    set(installation(call, *menu));
    show_installed(state, call, {label}, [&] { set(before); });
}

void menu_install_app_menu(ServiceState& state, const Call& call) {
    const auto menu = read_bar(state, call);
    if (!menu) {
        return;
    }
    const auto before = state.menu_bars.app;
    state.menu_bars.app = installation(call, *menu);
    std::vector<std::string> windows;
    for (const auto& window : state.host.config().windows) {
        windows.push_back(window.label);
    }
    show_installed(state, call, windows, [&] { state.menu_bars.app = before; });
}

void menu_install_help_menu(ServiceState& state, const Call& call) {
    macos_only(state, call, "help");
}

void menu_install_window_list_menu(ServiceState& state, const Call& call) {
    macos_only(state, call, "window-list");
}

}  // namespace platform::core
