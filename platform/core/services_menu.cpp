// Menus: made, filled and read by pages, installed as menu bars or popped up. The player's choice
// of an entry flips a check entry's mark and is then delivered to the page's callback.
#include <array>
#include <utility>

#include "service_handlers.hpp"

namespace platform::core {

namespace {

// --- the commands' arguments ---------------------------------------------------------------

// menu:create's and menu:create_default's own.
constexpr ArgSpec holder_arg{"frame", "string", required,
                             "the calling document's token, `velmoriaHost.frame`: the document "
                             "that holds the menu",
                             R"("0123456789abcdef0123456789abcdef")"};
constexpr ArgSpec kind_arg{"kind", "VelmoriaMenuKind", required, "what to make", R"("check")"};
constexpr ArgSpec new_id_arg{"id",
                             "string",
                             may_omit,
                             "a text of the page's choosing, given back in clicks and found by "
                             "`menu:find`",
                             R"("sound")",
                             name_bytes};
constexpr ArgSpec new_text_arg{"text",       "string",
                               may_omit,     "the entry's text (not for menus and separators)",
                               R"("Sound")", line_bytes};
constexpr ArgSpec new_enabled_arg{
    "enabled", "boolean", may_omit,
    "whether it can be chosen; true when absent (not for menus and separators)", "true"};
constexpr ArgSpec new_checked_arg{"checked", "boolean", may_omit,
                                  "a check entry's mark; false when absent", "true"};
constexpr ArgSpec new_accelerator_arg{
    "accelerator", "string | null", may_omit,
    "a key with modifiers, such as \"Ctrl+Shift+S\", working while the window has the focus and "
    "the menu is its menu bar (entries, check and icon entries)",
    R"("Ctrl+Shift+S")"};
constexpr ArgSpec new_icon_arg{"icon", "number | null", may_omit,
                               "an image this page holds, copied (icon entries only)", "null"};
constexpr ArgSpec first_entries_arg{"entries", "number[]", may_omit,
                                    "the first entries of a menu or submenu, in order", "[]"};
constexpr ArgSpec clicks_arg{"handler", "number", may_omit,
                             "the page's callback id for clicks on it or on entries below it "
                             "that have none; `velmoriaHost.menu.create` fills it in",
                             "1"};
constexpr ArgSpec default_holder_arg{"frame", "string", required,
                                     "the calling document's token, `velmoriaHost.frame`",
                                     R"("0123456789abcdef0123456789abcdef")"};
constexpr ArgSpec default_clicks_arg{"handler", "number", may_omit,
                                     "the page's callback id for clicks on its entries", "1"};

// The other commands'.
constexpr ArgSpec menu_arg{"rid", "number", required, "a menu or submenu this page holds", "1"};
// Several arguments share the key "rid" and differ in their wording and type, so that each
// command's documentation can say what its handle must be.
constexpr ArgSpec entry_arg{"rid", "number", required, "a menu entry this page holds", "1"};
constexpr ArgSpec entries_arg{"entries", "number[]", required,
                              "entries this page holds that are in no menu yet, in order",
                              "[2, 3]"};
constexpr ArgSpec position_arg{"position", "number", required, "0 for the first place", "0"};
constexpr ArgSpec installed_arg{"rid", "number | null", required,
                                "a menu of kind \"menu\" this page holds; null takes it away", "1"};
constexpr ArgSpec macos_menu_arg{"rid", "number", required, "a menu this page holds", "1"};
constexpr ArgSpec find_id_arg{"id",         "string",
                              required,     "the entry's id, as given to `menu:create`",
                              R"("sound")", name_bytes};
// The key is "entry" because "rid" already names the menu in the same call.
constexpr ArgSpec removed_arg{"entry", "number", required, "an entry of the menu", "2"};
constexpr ArgSpec text_arg{"text",       "string",  required, "the new text, at most 1024 bytes",
                           R"("Music")", line_bytes};
constexpr ArgSpec enabled_arg{
    "enabled", "boolean", required,
    "whether it can be chosen: a disabled entry is grey and delivers nothing", "false"};
constexpr ArgSpec checked_arg{"checked", "boolean", required,
                              "the mark; setting it delivers nothing", "true"};
constexpr ArgSpec accelerator_arg{"accelerator", "string | null", required,
                                  "a key with modifiers, such as \"Ctrl+Shift+S\"; null clears it",
                                  R"("Ctrl+Shift+S")"};
constexpr ArgSpec icon_arg{"icon", "number | null", required,
                           "an image this page holds, copied; null clears it", "null"};

// What the commands answer when what a page names is not there or not of the kind.
constexpr std::string_view unknown = "no menu or menu entry with id RID";
// Stands for the shortcut parser's reason, which the call answers with.
constexpr std::string_view not_a_key = "why the text names no key";
constexpr std::string_view unknown_kind =
    R"(expected one of "menu", "submenu", "entry", "check", "separator", "icon")";
// RID, here and below, is a placeholder that is filled with the handle when a call is rejected;
// the unfilled text is what the error tables list.
constexpr std::string_view no_text = "menu entry RID has no text";
constexpr std::string_view not_enableable = "menu entry RID cannot be enabled or disabled";
constexpr std::string_view not_check = "menu entry RID is not a check entry";
constexpr std::string_view installing = R"(only a menu of kind "menu" can be a menu bar)";
constexpr std::string_view no_accelerator = "menu entry RID takes no accelerator";
constexpr std::string_view not_icon = "menu entry RID is not an icon entry";
constexpr std::string_view not_in_menu = "menu entry N is not in menu M";
constexpr std::string_view empty_menu = "the menu has no entries";
constexpr std::string_view help_menu_only = "the help menu exists on macOS only";
constexpr std::string_view window_list_menu_only = "the window-list menu exists on macOS only";

// --- reading menus and entries -------------------------------------------------------------

MenuNode* held_node(ServiceState& state, const Call& call, std::int64_t rid) {
    // The lookup takes the caller as well as the handle, so a page reaches just the nodes it
    // holds. The resources own the node, and the pointer must not be kept beyond the call.
    return state.resources.find<MenuNode>(rid, call->caller());
}

// The calling page's menu or entry under `key`; rejects the call when it holds none.
MenuNode* read_node(ServiceState& state, const Call& call, const ArgSpec& key) {
    const auto rid = Args(call).integer(key);
    if (!rid) {
        return nullptr;
    }
    MenuNode* node = held_node(state, call, *rid);
    if (node == nullptr) {
        // The rejection happens here, so callers simply return on a null pointer; rejecting again
        // would answer the call twice.
        call->reject(filled(unknown, "RID", std::to_string(*rid)));
    }
    return node;
}

// A menu or submenu under "rid".
MenuNode* read_container(ServiceState& state, const Call& call) {
    MenuNode* node = read_node(state, call, menu_arg);
    // A null node has been rejected already, so only a node that was found is tested for its kind.
    if (node != nullptr && !node->holds_entries()) {
        call->reject(filled(no_entries, "RID", std::to_string(node->rid)));
        return nullptr;
    }
    return node;
}

// The calling page's entries listed under `key`.
std::optional<std::vector<MenuNode*>> read_entries(ServiceState& state, const Call& call,
                                                   const ArgSpec& key, bool may_be_empty = false) {
    const Args args(call);
    const nlohmann::json list = args.value(key);
    // An empty list is a mistake when adding to a menu, but menu:create allows it because a new
    // menu may start out empty.
    if (!list.is_array() || (list.empty() && !may_be_empty)) {
        return args.invalid(key, "expected an array of integers (menu entry ids)");
    }
    std::vector<MenuNode*> entries;
    for (const auto& item : list) {
        // Numbers with a fraction part, such as 2.0, are refused as well as texts, since JSON
        // holds them as floating point.
        if (!item.is_number_integer()) {
            return args.invalid(key, "expected an array of integers (menu entry ids)");
        }
        // Handles are only looked up here, so a bad one halfway through the list leaves every menu
        // unchanged. Duplicates and entries that sit in a menu already pass; callers ask can_hold
        // about those before they insert.
        MenuNode* entry = held_node(state, call, item.get<std::int64_t>());
        if (entry == nullptr) {
            call->reject("no menu or menu entry with id " +
                         std::to_string(item.get<std::int64_t>()));
            return std::nullopt;
        }
        entries.push_back(entry);
    }
    return entries;
}

// An accelerator under `key`: a shortcut's text, or null for none.
std::optional<std::optional<Shortcut>> read_accelerator(const Args& args, const ArgSpec& key) {
    // The two optionals mean different things: an empty outer one says the call has been rejected,
    // while a filled outer one with an empty inner one says no accelerator is wanted.
    if (!args.present(key)) {
        return std::optional<Shortcut>();
    }
    const auto text = args.text(key);
    if (!text) {
        return std::nullopt;
    }
    auto shortcut = parse_shortcut(*text);
    if (!shortcut) {
        return args.invalid(key, shortcut.error().message);
    }
    // This fills both levels; the inner optional is what is stored in the node.
    return std::optional(*shortcut);
}

// An icon under `key`: a copy of the page's image, or null for none.
std::optional<std::shared_ptr<const ImagePixels>> read_icon(ServiceState& state, const Call& call,
                                                            const ArgSpec& key) {
    const Args args(call);
    if (!args.present(key)) {
        // A filled optional with a null pointer means no icon, whereas nullopt means that the call
        // has been rejected.
        return std::shared_ptr<const ImagePixels>();
    }
    const auto rid = args.integer(key);
    if (!rid) {
        return std::nullopt;
    }
    const Image* image = state.resources.find<Image>(*rid, call->caller());
    if (image == nullptr) {
        return args.invalid(key, filled(unknown_image, "N", std::to_string(*rid)));
    }
    // The entry gets its own copy, scaled to the largest side a menu icon may have, so it keeps
    // its icon when the page lets go of the image.
    return std::make_shared<const ImagePixels>(fit_within(image->pixels, max_menu_icon_side));
}

// --- making menus --------------------------------------------------------------------------

// Which of menu:create's arguments a kind takes.
struct KindArgument {
    const ArgSpec* key;
    // A test of the kind alone, so an argument can be refused before any node exists.
    bool (*takes)(MenuKind kind);
    // The end of the error sentence, which kind_takes_arguments puts after the kind's name.
    std::string_view refusal;
};

// The order decides which argument is named when several do not fit. The id and the click handler
// are not listed, so no kind refuses them. A new argument that only some kinds take needs a row
// here.
constexpr std::array<KindArgument, 6> kind_arguments{{
    {&new_text_arg, &MenuNode::has_text, "has no text"},
    {&new_enabled_arg, &MenuNode::has_text, "cannot be enabled or disabled"},
    {&new_checked_arg, &MenuNode::has_mark, "has no mark"},
    {&new_accelerator_arg, &MenuNode::takes_accelerator, "takes no accelerator"},
    {&new_icon_arg, &MenuNode::has_icon, "has no icon"},
    {&first_entries_arg, &MenuNode::holds_entries, "holds no entries"},
}};

// Rejects an argument that the kind does not take.
bool kind_takes_arguments(const Args& args, MenuKind kind) {
    for (const auto& argument : kind_arguments) {
        // An argument sent as null does not count as present, so a separator with "icon": null
        // passes, while one with a text is told that a menu entry of kind "separator" has no text.
        if (args.present(*argument.key) && !argument.takes(kind)) {
            args.invalid(*argument.key, "a menu entry of kind \"" +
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
    // The raw pointer is taken before ownership moves to the resources; the node itself stays at
    // the same address, so the pointer can be used afterwards.
    MenuNode* kept = node.get();
    const auto rid = state.resources.add(frame, call->caller(), std::move(node), state.deliveries);
    if (!rid) {
        call->reject(rid.error().message);
        return nullptr;
    }
    // The handle is known only once the node is a resource. Clicks, error texts and answers all
    // read it from the node, so it must be set before the node is used further.
    kept->rid = *rid;
    return kept;
}

// A new node of the kind from menu:create's arguments, not yet a resource.
std::unique_ptr<MenuNode> read_new_node(ServiceState& state, const Call& call, MenuKind kind) {
    const Args args(call);
    // An absent id becomes an empty text, while nullopt is left to mean that reading failed and
    // the call has been answered.
    const auto id =
        args.present(new_id_arg) ? args.text(new_id_arg) : std::optional<std::string>("");
    if (!id) {
        return nullptr;
    }
    const auto text =
        args.present(new_text_arg) ? args.text(new_text_arg) : std::optional<std::string>("");
    if (!text) {
        return nullptr;
    }
    // The optional says whether the argument could be read, not what it is: a page sending false
    // gets a filled optional and passes this test.
    const auto enabled = args.flag_or(new_enabled_arg, true);
    if (!enabled) {
        return nullptr;
    }
    const auto checked = args.flag_or(new_checked_arg, false);
    if (!checked) {
        return nullptr;
    }
    // Absent and null both give a filled optional without a shortcut, so only a text that names no
    // key stops the node from being made.
    const auto accelerator = read_accelerator(args, new_accelerator_arg);
    if (!accelerator) {
        return nullptr;
    }
    auto icon = read_icon(state, call, new_icon_arg);
    if (!icon) {
        return nullptr;
    }
    // The node is built after all its arguments have been read, so a rejected call leaves nothing
    // half made.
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
    const auto position = args.integer(position_arg);
    if (!position) {
        return std::nullopt;
    }
    // The sign is tested before the cast, which would turn -1 into a huge unsigned number. With
    // last = 3 the positions 0 to 3 pass, and 4 is refused.
    if (*position < 0 || static_cast<std::uint64_t>(*position) > last) {
        return args.invalid(position_arg, "expected 0 to " + std::to_string(last));
    }
    return static_cast<std::size_t>(*position);
}

// Adds the entries at a position of the menu (nullopt: at the end), or rejects the call.
void add_entries(ServiceState& state, const Call& call, MenuNode& menu,
                 const std::vector<MenuNode*>& entries, std::optional<std::size_t> position) {
    // All the entries are judged together before the first is inserted, so a refusal leaves the
    // menu as it was.
    if (auto accepted = menu.can_hold(entries); !accepted) {
        call->reject(accepted.error().message);
        return;
    }
    // Without a position the entries go behind the present ones: in a menu of 3 they start at
    // position 3.
    menu.insert(position.value_or(menu.entries().size()), entries);
    // The menu may be part of a bar that is on screen. A window that cannot show the new layout
    // does not fail the call, since refresh_menu_bars drops that error.
    refresh_menu_bars(state);
    call->resolve(nullptr);
}

void changed(ServiceState& state, const Call& call) {
    // The common end of the commands that change an entry. The new value must be in the node by
    // now, because the refresh builds its layouts from the nodes.
    refresh_menu_bars(state);
    call->resolve(nullptr);
}

// The calling page's entry under "rid" when its kind has the property; rejects the call else.
MenuNode* read_entry_with(ServiceState& state, const Call& call, bool (*has)(MenuKind),
                          std::string_view refusal) {
    MenuNode* node = read_node(state, call, entry_arg);
    // The predicate looks at the kind alone, and the refusal is the caller's, so the same property
    // can be refused in different words.
    if (node != nullptr && !has(node->kind())) {
        call->reject(filled(refusal, "RID", std::to_string(node->rid)));
        return nullptr;
    }
    return node;
}

MenuNode* read_text_entry(ServiceState& state, const Call& call) {
    // Reading and setting a label both go through here, so they accept the same kinds.
    return read_entry_with(state, call, &MenuNode::has_text, no_text);
}

MenuNode* read_enableable(ServiceState& state, const Call& call) {
    // The kinds that can be enabled are the ones with a text, hence the same predicate as for
    // labels; only the refusal differs.
    return read_entry_with(state, call, &MenuNode::has_text, not_enableable);
}

MenuNode* read_check_entry(ServiceState& state, const Call& call) {
    return read_entry_with(state, call, &MenuNode::has_mark, not_check);
}

// --- showing menus -------------------------------------------------------------------------

// The player chose an entry of the menu `root` shown for `page`: a check entry's mark flips, then
// the page hears of it.
void chosen(ServiceState& state, const Caller& page, std::int64_t root, std::int64_t rid) {
    // The choice arrives as a handle, not a pointer, because the entry may have been released
    // while the menu was open.
    MenuNode* entry = state.resources.find<MenuNode>(rid, page);
    // Comparing the root catches an entry that was moved to another menu in the meantime, and
    // choosable catches one that can no longer be picked. Either way the choice is dropped without
    // a word to the page.
    if (entry == nullptr || entry->root().rid != root || !entry->choosable()) {
        return;  // gone or changed since the menu was shown
    }
    nlohmann::json payload{{"id", entry->id()}, {"rid", entry->rid}};
    if (MenuNode::has_mark(entry->kind())) {
        // The mark flips before it is written to the payload, so the page hears the new state: an
        // unmarked entry is delivered with "checked" true.
        entry->checked = !entry->checked;
        payload["checked"] = entry->checked;
    }
    // An entry with no handler on it or above it has no target. Its mark has flipped all the same,
    // and the bars are still refreshed.
    if (const PageCallback* target = entry->click_target()) {
        state.deliveries.push(target->frame, target->handler, payload);
    }
    // The same entry may be showing in several windows' bars, and a flipped mark has to reach them
    // all.
    refresh_menu_bars(state);
}

// The installed menu a window shows: its own, else the application's; a menu that has gone is
// forgotten.
const MenuBars::Installed* installed_for(ServiceState& state, const std::string& window) {
    auto& bars = state.menu_bars;
    const auto gone = [&](const MenuBars::Installed& installed) {
        // An installation is recorded as a handle and a page instead of a pointer, so a released
        // menu is noticed here and does not leave a dangling pointer.
        return state.resources.find<MenuNode>(installed.rid, installed.page) == nullptr;
    };
    if (const auto own = bars.windows.find(window); own != bars.windows.end()) {
        if (!gone(own->second)) {
            return &own->second;
        }
        // With its own menu gone, the window falls through to the application's menu below.
        bars.windows.erase(own);
    }
    if (bars.app && gone(*bars.app)) {
        bars.app.reset();
    }
    // The pointer leads into the records themselves, so it holds only until an installation is
    // changed or forgotten.
    return bars.app ? &*bars.app : nullptr;
}

// Shows on the window what is installed for it, when that differs from what it shows.
Result<void> refresh_window(ServiceState& state, const std::string& label) {
    // The window is looked up by its label each time, since a configured window need not exist at
    // the moment.
    Window* window = state.host.window(label);
    auto& shown = state.menu_bars.shown;
    if (window == nullptr) {
        // Forgetting what was shown matters for a later window of the same label: with the old
        // layout still on record it would be taken as up to date and get no bar.
        shown.erase(label);
        return {};
    }
    const MenuBars::Installed* installed = installed_for(state, label);
    const auto current = shown.find(label);
    if (installed == nullptr) {
        // The host is asked to remove a bar only when this window is recorded as showing one.
        if (current != shown.end()) {
            state.host.remove_menu_bar(*window);
            shown.erase(current);
        }
        return {};
    }
    // The result of find is used without a test because installed_for has just looked up the same
    // menu and found it.
    MenuLayout bar = state.resources.find<MenuNode>(installed->rid, installed->page)->layout();
    // Any change to any menu refreshes all windows, so bars with an unchanged layout are left
    // alone here and not built again.
    if (current != shown.end() && current->second == bar) {
        return {};
    }
    // The chooser is bound to the page that installed the menu, which may live in another window
    // than the one showing it, so clicks go back to that page.
    if (auto shown_now = state.host.show_menu_bar(
            *window, bar, menu_chooser(state, installed->page, installed->rid));
        !shown_now) {
        return shown_now;
    }
    // The layout is recorded only after the host has shown it. After a failure the old record
    // stays, and the next refresh tries again.
    shown.insert_or_assign(label, std::move(bar));
    return {};
}

// A top-level menu under `key` ("rid"), or null (nullptr) to take the menu bar away; nullopt
// when the call has been rejected.
std::optional<MenuNode*> read_bar(ServiceState& state, const Call& call,
                                  const ArgSpec& key = installed_arg) {
    const Args args(call);
    // A missing key and an explicit null must be told apart: null takes the bar away, so treating
    // a forgotten key as null would remove a menu by accident.
    if (!args.given(key)) {
        return args.invalid(key, "missing required key rid (null removes the menu bar)");
    }
    if (!args.present(key)) {
        // This is a filled optional that holds a null pointer, not nullopt; callers test the
        // optional first and the pointer after it.
        return static_cast<MenuNode*>(nullptr);
    }
    MenuNode* menu = read_node(state, call, key);
    if (menu == nullptr) {
        return std::nullopt;
    }
    // A submenu holds entries too, but it cannot stand as a bar of its own.
    if (menu->kind() != MenuKind::menu) {
        call->reject(std::string(installing));
        return std::nullopt;
    }
    return menu;
}

std::optional<MenuBars::Installed> installation(const Call& call, const MenuNode* menu) {
    // No menu becomes no installation, the form in which both install commands store the removal
    // of a bar.
    if (menu == nullptr) {
        return std::nullopt;
    }
    return MenuBars::Installed{menu->rid, call->caller()};
}

// Shows what is installed now on the windows; on failure the installation is undone.
template <class Undo>
void show_installed(ServiceState& state, const Call& call, const std::vector<std::string>& windows,
                    Undo undo) {
    // The new installation is already in the records when this runs; refresh_window reads it from
    // there.
    for (const auto& window : windows) {
        if (auto shown = refresh_window(state, window); !shown) {
            // The records go back before the refresh, or the refresh would try the failed menu
            // again. If the first of three windows took the new bar and the second failed, the
            // refresh gives the first its old bar back and the third was not touched.
            undo();
            refresh_menu_bars(state);
            call->reject(shown.error().message);
            return;
        }
    }
    call->resolve(nullptr);
}

void macos_only(ServiceState& state, const Call& call, std::string_view refusal) {
    // A bad handle has been rejected by read_bar already, so the macOS text is sent only when the
    // argument was good. Null counts as good here, because the optional is filled.
    if (read_bar(state, call, macos_menu_arg)) {
        call->reject(std::string(refusal));
    }
}

}  // namespace

MenuChosen menu_chooser(ServiceState& state, const Caller& page, std::int64_t root) {
    // The page and the root are copied, because the player may choose long after the call that
    // showed the menu. The state is a reference and must outlive the menus on screen.
    return [&state, page, root](std::int64_t rid) { chosen(state, page, root, rid); };
}

void refresh_menu_bars(ServiceState& state) {
    for (const auto& window : state.host.config().windows) {
        // A menu bar that cannot be shown now keeps the one shown before; nothing asked for this.
        static_cast<void>(refresh_window(state, window.label));
    }
    // Tray menus are built from the same nodes, so whatever changes a menu bar has to reach them
    // as well.
    refresh_tray_menus(state);
}

namespace {

void menu_create(ServiceState& state, const Call& call) {
    const Args args(call);
    // Nothing is stored until all arguments have been accepted, so each early return below leaves
    // the page's menus as they were.
    const auto kind_name = args.text(kind_arg);
    if (!kind_name) {
        return;
    }
    const auto kind = menu_kind_of(*kind_name);
    if (!kind) {
        args.invalid(kind_arg, unknown_kind);
        return;
    }
    // This comes before the values are read, so a page that sends an accelerator for a separator
    // learns that the kind takes none, even if the accelerator's text is wrong too.
    if (!kind_takes_arguments(args, *kind)) {
        return;
    }
    auto node = read_new_node(state, call, *kind);
    if (!node) {
        return;
    }
    const auto frame = read_document(call, state.deliveries, holder_arg);
    if (!frame) {
        return;
    }
    // The handler is read for the document found just above, so the frame has to be known first.
    const auto callback = read_optional_handler(call, clicks_arg, *frame);
    if (!callback) {
        return;
    }
    node->callback = *callback;
    std::vector<MenuNode*> entries;
    if (args.present(first_entries_arg)) {
        // The last argument lets an empty list through.
        auto listed = read_entries(state, call, first_entries_arg, true);
        if (!listed) {
            return;
        }
        // The new node judges the entries while it is still outside the resources; a refusal
        // simply destroys it, with no handle to take back.
        if (auto accepted = node->can_hold(*listed); !accepted) {
            call->reject(accepted.error().message);
            return;
        }
        entries = std::move(*listed);
    }
    // The entries are inserted only once the node is kept. If keep fails it destroys the node, and
    // entries inserted before that would be left with a parent that no longer exists.
    if (MenuNode* kept = keep(state, call, *frame, std::move(node))) {
        kept->insert(0, entries);
        call->resolve(kept->rid);
    }
}

void menu_create_default(ServiceState& state, const Call& call) {
    const auto frame = read_document(call, state.deliveries, default_holder_arg);
    if (!frame) {
        return;
    }
    const auto callback = read_optional_handler(call, default_clicks_arg, *frame);
    if (!callback) {
        return;
    }
    struct Part {
        MenuKind kind;
        std::string_view id;
        std::string_view text;
    };
    // The order here is the order in the menu. The separator has neither id nor text.
    constexpr std::array<Part, 7> edit_entries{{
        {MenuKind::entry, "undo", "Undo"},
        {MenuKind::entry, "redo", "Redo"},
        {MenuKind::separator, "", ""},
        {MenuKind::entry, "cut", "Cut"},
        {MenuKind::entry, "copy", "Copy"},
        {MenuKind::entry, "paste", "Paste"},
        {MenuKind::entry, "select_all", "Select All"},
    }};
    // The handles made so far, needed to undo the work when a later node cannot be kept.
    std::vector<std::int64_t> made;
    const auto make = [&](const Part& part) -> MenuNode* {
        auto node = std::make_unique<MenuNode>(part.kind, std::string(part.id));
        node->text = part.text;
        MenuNode* kept = keep(state, call, *frame, std::move(node));
        if (kept == nullptr) {
            // No node has been put into another at this point, so they can be released one by one.
            // If the fifth fails, the four before it go, and keep has already rejected the call.
            for (const auto rid : made) {  // all or nothing
                state.resources.release(rid, call->caller());
            }
            return nullptr;
        }
        made.push_back(kept->rid);
        return kept;
    };
    MenuNode* menu = make({MenuKind::menu, "", ""});
    // The submenu is tried only if the menu was made; either failure leaves edit null, so one test
    // covers both.
    MenuNode* edit = menu != nullptr ? make({MenuKind::submenu, "edit", "Edit"}) : nullptr;
    if (edit == nullptr) {
        return;
    }
    std::vector<MenuNode*> entries;
    // All nine nodes, the menu, the submenu and these seven, are made before the first insert,
    // which keeps the undoing simple.
    for (const Part& part : edit_entries) {
        MenuNode* entry = make(part);
        if (entry == nullptr) {
            return;
        }
        entries.push_back(entry);
    }
    // No can_hold is needed: the nodes are new, in no menu, and nest two levels deep.
    edit->insert(0, entries);
    menu->insert(0, std::array{edit});
    // The handler is set on the top menu alone. A click on Copy finds none on the entry or on Edit
    // and goes up to this one.
    menu->callback = *callback;
    call->resolve(menu->rid);
}

void menu_find(ServiceState& state, const Call& call) {
    MenuNode* menu = read_container(state, call);
    // The id is read only when a menu was found, since the failed lookup has answered the call
    // already.
    const auto id = menu != nullptr ? Args(call).text(find_id_arg) : std::nullopt;
    if (id) {
        const MenuNode* found = menu->find(*id);
        // An id that is not there is an ordinary answer of null, not an error.
        call->resolve(found != nullptr ? nlohmann::json(found->rid) : nlohmann::json(nullptr));
    }
}

void menu_append(ServiceState& state, const Call& call) {
    MenuNode* menu = read_container(state, call);
    if (const auto entries =
            menu != nullptr ? read_entries(state, call, entries_arg) : std::nullopt) {
        // The missing position stands for the end, which add_entries works out from the menu's
        // present size.
        add_entries(state, call, *menu, *entries, std::nullopt);
    }
}

void menu_prepend(ServiceState& state, const Call& call) {
    MenuNode* menu = read_container(state, call);
    if (const auto entries =
            menu != nullptr ? read_entries(state, call, entries_arg) : std::nullopt) {
        // Position 0 puts the whole list in front in its given order: adding [2, 3] to a menu of
        // [5] gives [2, 3, 5].
        add_entries(state, call, *menu, *entries, 0);
    }
}

void menu_insert(ServiceState& state, const Call& call) {
    MenuNode* menu = read_container(state, call);
    if (menu == nullptr) {
        return;
    }
    const auto entries = read_entries(state, call, entries_arg);
    if (!entries) {
        return;
    }
    // The menu's size itself is allowed and means the end: with 3 entries the positions 0 to 3 are
    // valid.
    if (const auto position = read_position(Args(call), menu->entries().size())) {
        add_entries(state, call, *menu, *entries, *position);
    }
}

void menu_remove(ServiceState& state, const Call& call) {
    MenuNode* menu = read_container(state, call);
    MenuNode* entry = menu != nullptr ? read_node(state, call, removed_arg) : nullptr;
    if (entry == nullptr) {
        return;
    }
    // Only a direct child counts. An entry inside a submenu is refused here even though it is
    // below the menu; the page has to name the submenu.
    if (entry->parent() != menu) {
        call->reject(filled(filled(not_in_menu, "N", std::to_string(entry->rid)), "M",
                            std::to_string(menu->rid)));
        return;
    }
    // Removing only detaches the entry; it remains a resource of the page with the same handle.
    menu->remove(*entry);
    changed(state, call);
}

void menu_remove_at(ServiceState& state, const Call& call) {
    MenuNode* menu = read_container(state, call);
    if (menu == nullptr) {
        return;
    }
    // The empty menu has to be refused first, because size() - 1 would wrap around to a huge
    // number and let any position through.
    if (menu->entries().empty()) {
        call->reject(std::string(empty_menu));
        return;
    }
    const auto position = read_position(Args(call), menu->entries().size() - 1);
    if (!position) {
        return;
    }
    // The pointer is fetched before the removal, as the position means something else afterwards.
    MenuNode* entry = menu->entries()[*position];
    menu->remove(*entry);
    refresh_menu_bars(state);
    // The entry is still alive after it was taken out, so its handle can be read here. The answer
    // is that handle, which is why changed, with its null, is not used.
    call->resolve(entry->rid);
}

void menu_entries(ServiceState& state, const Call& call) {
    const MenuNode* menu = read_container(state, call);
    if (menu == nullptr) {
        return;
    }
    nlohmann::json list = nlohmann::json::array();
    // This lists one level. A submenu appears as a single item, and its handle can be used to ask
    // for its own entries.
    for (const MenuNode* entry : menu->entries()) {
        nlohmann::json item{
            {"rid", entry->rid}, {"kind", menu_kind_name(entry->kind())}, {"id", entry->id()}};
        // The keys depend on the kind: a separator has just rid, kind and id, so a page must not
        // count on "text" or "enabled" being there.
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
        // The text comes from the node and not from the window, so it is the same whether or not
        // the menu is on show.
        call->resolve(entry->text);
    }
}

void menu_set_label(ServiceState& state, const Call& call) {
    MenuNode* entry = read_text_entry(state, call);
    // An empty text is accepted as a value; nullopt means the call has been answered already.
    auto text = entry != nullptr ? Args(call).text(text_arg) : std::nullopt;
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
    // The condition tests whether a value was read, not the value. Sending false gives a filled
    // optional, so disabling works; testing *enabled here would break it.
    if (const auto enabled = entry != nullptr ? Args(call).flag(enabled_arg) : std::nullopt) {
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
    // As with enabling, false is a filled optional and clears the mark.
    if (const auto checked = entry != nullptr ? Args(call).flag(checked_arg) : std::nullopt) {
        // The mark is set directly and not through chosen, so the page gets no click for its own
        // change.
        entry->checked = *checked;
        changed(state, call);
    }
}

void menu_set_accelerator(ServiceState& state, const Call& call) {
    MenuNode* entry = read_entry_with(state, call, &MenuNode::takes_accelerator, no_accelerator);
    if (entry == nullptr) {
        return;
    }
    const Args args(call);
    // read_accelerator takes a missing key for no accelerator, which suits menu:create. Here that
    // would clear the shortcut when a page forgot the key, so the key must be given.
    if (!args.given(accelerator_arg)) {
        args.invalid(accelerator_arg, "missing required key accelerator (null clears it)");
        return;
    }
    if (const auto accelerator = read_accelerator(args, accelerator_arg)) {
        // The inner optional may be empty, and storing it so is what clears the accelerator.
        entry->accelerator = *accelerator;
        changed(state, call);
    }
}

void menu_set_icon(ServiceState& state, const Call& call) {
    MenuNode* entry = read_entry_with(state, call, &MenuNode::has_icon, not_icon);
    if (entry == nullptr) {
        return;
    }
    // As for accelerators, a missing key would otherwise be read as null and take the icon away.
    if (!Args(call).given(icon_arg)) {
        Args(call).invalid(icon_arg, "missing required key icon (null clears it)");
        return;
    }
    if (auto icon = read_icon(state, call, icon_arg)) {
        // The pointer is null when the page sent null, and that removes the icon.
        entry->icon = std::move(*icon);
        changed(state, call);
    }
}

// An open popup takes the whole desktop's keyboard and pointer, so a page's menu pops up only as
// the answer to the player's own click or menu key in the page: while the window has the focus
// and the pointer is over it, a moment after that input.
constexpr std::chrono::milliseconds popup_after_input{1000};

constexpr std::string_view off_screen = "the window is not on screen";
constexpr std::string_view unfocused = "a menu pops up only while the window has the focus";
constexpr std::string_view pointer_away =
    "a menu pops up only while the pointer is over the window";
constexpr std::string_view no_input =
    "a menu pops up only right after a click or the menu key in the page";

bool holds(const Rect& area, Point point) {
    // The left and top edges belong to the area, the right and bottom ones do not: with x = 10 and
    // width = 100, 10 to 109 are inside and 110 is outside.
    return point.x >= area.x && point.y >= area.y && point.x < area.x + area.width &&
           point.y < area.y + area.height;
}

std::optional<std::string> popup_refusal(ServiceHost& host, Window* window) {
    // A window that does not exist gets default flags. The on-screen test below has to turn it
    // away, because the later steps dereference the pointer.
    const WindowFlags flags = window != nullptr ? host.flags(*window) : WindowFlags{};
    if (!flags.visible || flags.minimized) {
        return std::string(off_screen);
    }
    if (!flags.focused) {
        return std::string(unfocused);
    }
    const auto pointer = host.cursor_position(*window);
    const auto geometry = host.geometry(*window);
    // A pointer position or a geometry that the host cannot give counts as being away, so doubt
    // leads to a refusal.
    if (!pointer || !geometry || !holds(geometry->inner, *pointer)) {
        return std::string(pointer_away);
    }
    const auto since_input = host.since_page_input(*window);
    // No recorded input is refused just like old input. Exactly 1000 ms still passes, and 1001 ms
    // does not.
    if (!since_input || *since_input > popup_after_input) {
        return std::string(no_input);
    }
    return std::nullopt;
}

void menu_popup(ServiceState& state, const Call& call) {
    MenuNode* menu = read_container(state, call);
    if (menu == nullptr) {
        return;
    }
    // The empty menu is refused before the window is looked at, so this reason comes first when
    // both apply.
    if (menu->entries().empty()) {
        call->reject(std::string(empty_menu));
        return;
    }
    Window* window = state.host.window(call->caller().window);
    // The refusal also covers a null window, so the dereference below depends on this test having
    // passed.
    if (const auto refusal = popup_refusal(state.host, window)) {
        call->reject(*refusal);
        return;
    }
    // A submenu can be popped up by itself, but chosen compares the entry's topmost menu. So the
    // root's handle is passed: for submenu 5 inside menu 2 that is 2, and with 5 every choice
    // would be dropped.
    answer(call, state.host.popup_menu(*window, menu->layout(),
                                       menu_chooser(state, call->caller(), menu->root().rid)));
}

void menu_install_window_menu(ServiceState& state, const Call& call) {
    const auto menu = read_bar(state, call);
    // This tests for a rejected call; a null menu inside the optional goes on and removes the
    // window's own bar.
    if (!menu) {
        return;
    }
    auto& windows = state.menu_bars.windows;
    const std::string label = call->caller().window;
    // A copy of the old installation, because the record is about to be overwritten. It stays
    // empty when the window had none, and undoing then erases the new one.
    std::optional<MenuBars::Installed> before;
    if (const auto found = windows.find(label); found != windows.end()) {
        before = found->second;
    }
    // Used both to install and to undo, so the two treat "no menu" alike: the record is erased,
    // and the window falls back to the application's menu.
    const auto set = [&](const std::optional<MenuBars::Installed>& installed) {
        if (installed) {
            windows.insert_or_assign(label, *installed);
        } else {
            windows.erase(label);
        }
    };
    set(installation(call, *menu));
    // The lambda refers to local variables, which is fine because show_installed calls it before
    // returning, if at all.
    show_installed(state, call, {label}, [&] { set(before); });
}

void menu_install_app_menu(ServiceState& state, const Call& call) {
    const auto menu = read_bar(state, call);
    if (!menu) {
        return;
    }
    // Copied before the record changes, so that a window's failure can bring the old application
    // menu back.
    const auto before = state.menu_bars.app;
    state.menu_bars.app = installation(call, *menu);
    // All configured windows are refreshed. Those with a menu of their own keep it, since
    // installed_for looks at that first.
    std::vector<std::string> windows;
    for (const auto& window : state.host.config().windows) {
        windows.push_back(window.label);
    }
    show_installed(state, call, windows, [&] { state.menu_bars.app = before; });
}

void menu_install_help_menu(ServiceState& state, const Call& call) {
    // On this path the call is rejected in any case; the handle is checked so that a wrong one
    // gets its own reason.
    macos_only(state, call, help_menu_only);
}

void menu_install_window_list_menu(ServiceState& state, const Call& call) {
    macos_only(state, call, window_list_menu_only);
}

constexpr const ArgSpec* create_args[] = {
    &holder_arg,        &kind_arg,        &new_id_arg,          &new_text_arg,
    &new_enabled_arg,   &new_checked_arg, &new_accelerator_arg, &new_icon_arg,
    &first_entries_arg, &clicks_arg};
constexpr const ArgSpec* create_default_args[] = {&default_holder_arg, &default_clicks_arg};
constexpr const ArgSpec* find_args[] = {&menu_arg, &find_id_arg};
// menu:append and menu:prepend share this table, as they differ only in where the entries go.
constexpr const ArgSpec* add_args[] = {&menu_arg, &entries_arg};
constexpr const ArgSpec* insert_args[] = {&menu_arg, &entries_arg, &position_arg};
constexpr const ArgSpec* remove_args[] = {&menu_arg, &removed_arg};
constexpr const ArgSpec* remove_at_args[] = {&menu_arg, &position_arg};
constexpr const ArgSpec* menu_args[] = {&menu_arg};
constexpr const ArgSpec* entry_args[] = {&entry_arg};
constexpr const ArgSpec* set_label_args[] = {&entry_arg, &text_arg};
constexpr const ArgSpec* set_enabled_args[] = {&entry_arg, &enabled_arg};
constexpr const ArgSpec* set_checked_args[] = {&entry_arg, &checked_arg};
constexpr const ArgSpec* set_accelerator_args[] = {&entry_arg, &accelerator_arg};
constexpr const ArgSpec* set_icon_args[] = {&entry_arg, &icon_arg};
constexpr const ArgSpec* install_args[] = {&installed_arg};
constexpr const ArgSpec* macos_menu_args[] = {&macos_menu_arg};

// The text is joined at compile time from the single reasons, so the documentation follows when
// one of them is reworded.
constexpr auto adding_text = in_a_menu_already + text(" / ") + menu_in_menu + text(" / ") +
                             given_twice + text(" / ") + holds_itself + text(" / ") +
                             nests_too_deep + text(" (nothing is added when any entry fails)");
// The view refers to adding_text, which has static storage and so outlives its uses.
constexpr std::string_view adding = adding_text;
constexpr std::string_view too_many = too_many_resources;

// NAME and KIND stand for the argument and the kind. The endings are those of kind_arguments,
// written out again, so a change there has to be made here too.
constexpr std::string_view kind_refusal =
    R"(invalid args `NAME` ...: a menu entry of kind "KIND" has no text / cannot be enabled or )"
    R"(disabled / has no mark / takes no accelerator / has no icon / holds no entries)";
constexpr CommandError create_errors[] = {
    {kind_arg, unknown_kind},      kind_refusal, {new_accelerator_arg, not_a_key},
    {new_icon_arg, unknown_image}, adding,       too_many};
constexpr CommandError create_default_errors[] = {too_many};
constexpr CommandError container_errors[] = {unknown, no_entries};
constexpr CommandError add_errors[] = {unknown, no_entries, adding};
// COUNT is the number of entries before the insert, the upper bound that menu_insert passes to
// read_position.
constexpr CommandError insert_errors[] = {
    unknown, no_entries, adding, {position_arg, "expected 0 to COUNT"}};
constexpr CommandError remove_errors[] = {unknown, no_entries, not_in_menu};
// The bound is one lower than for inserting, because a position must name an entry that is there.
constexpr CommandError remove_at_errors[] = {
    unknown, no_entries, {position_arg, "expected 0 to COUNT - 1"}, empty_menu};
constexpr CommandError label_errors[] = {unknown, no_text};
constexpr CommandError enabled_errors[] = {unknown, not_enableable};
constexpr CommandError checked_errors[] = {unknown, not_check};
constexpr CommandError accelerator_errors[] = {
    unknown, no_accelerator, {accelerator_arg, not_a_key}};
constexpr CommandError icon_errors[] = {unknown, not_icon, {icon_arg, unknown_image}};
constexpr CommandError popup_errors[] = {unknown,   no_entries,   empty_menu, off_screen,
                                         unfocused, pointer_away, no_input};
constexpr CommandError install_errors[] = {unknown, installing};
constexpr CommandError help_menu_errors[] = {help_menu_only, unknown};
constexpr CommandError window_list_menu_errors[] = {window_list_menu_only, unknown};

constexpr std::string_view macos_only_answer = "nothing: this menu exists on macOS only";

// A row joins a command's name, handler, argument table and error table. A handler that starts to
// read another argument or to reject for another reason needs its tables changed as well, since
// nothing here checks them against the code.
constexpr CommandSpec rows[] = {
    {"menu:create", "Make a menu or menu entry", granted, menu_create, create_args, "number",
     "the new menu's or entry's handle, held by the calling document; a click then reaches the "
     "nearest handler as a `VelmoriaMenuClick`, a check entry's mark already flipped",
     create_errors},
    {"menu:create_default", "Make the default menu", granted, menu_create_default,
     create_default_args, "number",
     "a new menu holding the submenu \"Edit\" (id edit) with Undo, Redo, a separator, Cut, Copy, "
     "Paste and Select All (ids undo, redo, cut, copy, paste, select_all); its entries are "
     "resources of the document too",
     create_default_errors},
    {"menu:find", "Find an entry by id", granted, menu_find, find_args, "number | null",
     "the first entry below the menu with that id (depth first, in order), or null",
     container_errors},
    {"menu:append", "Append entries", granted, menu_append, add_args, "null",
     "once the entries are at the end", add_errors},
    {"menu:prepend", "Prepend entries", granted, menu_prepend, add_args, "null",
     "once the entries are at the start", add_errors},
    {"menu:insert", "Insert entries at a position", granted, menu_insert, insert_args, "null",
     "once the entries are at the position (the number of entries: at the end)", insert_errors},
    {"menu:remove", "Remove an entry", granted, menu_remove, remove_args, "null",
     "once the entry is out of the menu; it stays the page's, to be added elsewhere",
     remove_errors},
    {"menu:remove_at", "Remove the entry at a position", granted, menu_remove_at, remove_at_args,
     "number", "the handle of the entry taken out", remove_at_errors},
    {"menu:entries", "List a menu's entries", granted, menu_entries, menu_args,
     "VelmoriaMenuEntry[]", "the menu's entries, in order", container_errors},
    {"menu:label", "Read an entry's text", granted, menu_label, entry_args, "string",
     "the entry's text", label_errors},
    {"menu:set_label", "Set an entry's text", granted, menu_set_label, set_label_args, "null",
     "once the text is set", label_errors},
    {"menu:is_enabled", "Ask whether an entry is enabled", granted, menu_is_enabled, entry_args,
     "boolean", "whether the entry can be chosen", enabled_errors},
    {"menu:set_enabled", "Set whether an entry is enabled", granted, menu_set_enabled,
     set_enabled_args, "null", "once it is set", enabled_errors},
    {"menu:is_checked", "Ask whether a check entry is checked", granted, menu_is_checked,
     entry_args, "boolean", "whether the check entry is marked", checked_errors},
    {"menu:set_checked", "Set whether a check entry is checked", granted, menu_set_checked,
     set_checked_args, "null", "once it is set", checked_errors},
    {"menu:set_accelerator", "Set an entry's accelerator", granted, menu_set_accelerator,
     set_accelerator_args, "null", "once it is set", accelerator_errors},
    {"menu:set_icon", "Set an entry's icon", granted, menu_set_icon, set_icon_args, "null",
     "once it is set", icon_errors},
    {"menu:popup", "Pop a menu up", granted, menu_popup, menu_args, "null",
     "once the menu is shown at the pointer in the calling page's window; a choice comes as a "
     "click. A menu pops up only right after the player's click or menu key in the page, while "
     "the window has the focus and the pointer is over it",
     popup_errors},
    {"menu:install_app_menu", "Install a menu as the application menu", granted,
     menu_install_app_menu, install_args, "null",
     "once the menu is the menu bar of every window without one of its own; it stays until "
     "another is installed, null is sent, or the menu or its document goes",
     install_errors},
    {"menu:install_window_menu", "Install a menu as a window's menu", granted,
     menu_install_window_menu, install_args, "null",
     "once the menu is the menu bar of the calling page's window (above the page); it stays "
     "until another is installed, null is sent, or the menu or its document goes",
     install_errors},
    {"menu:install_help_menu", "Install a menu as the help menu (macOS only)", granted,
     menu_install_help_menu, macos_menu_args, "never", macos_only_answer, help_menu_errors},
    {"menu:install_window_list_menu", "Install a menu as the window-list menu (macOS only)",
     granted, menu_install_window_list_menu, macos_menu_args, "never", macos_only_answer,
     window_list_menu_errors},
};

}  // namespace

// The view is into static storage, so callers may hold on to it without copying the rows.
std::span<const CommandSpec> menu_commands() {
    return rows;
}

}  // namespace platform::core
