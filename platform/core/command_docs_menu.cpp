// The page API's documents for the menu commands.
#include "platform/core/command_docs.hpp"

namespace platform::core {

namespace {

constexpr ArgumentDoc menu_rid{"rid", "number", true, "a menu or submenu this page holds", "1"};
constexpr ArgumentDoc entry_rid{"rid", "number", true, "a menu entry this page holds", "1"};
constexpr ArgumentDoc entries{"entries", "number[]", true,
                              "entries this page holds that are in no menu yet, in order",
                              "[2, 3]"};
constexpr ArgumentDoc position{"position", "number", true, "0 for the first place", "0"};
constexpr ArgumentDoc installed{"rid", "number | null", true,
                                "a menu of kind \"menu\" this page holds; null takes it away", "1"};

constexpr std::string_view unknown = "no menu or menu entry with id RID";
constexpr std::string_view no_entries = "menu entry RID holds no entries";
constexpr std::string_view adding =
    "menu entry N is in a menu already; remove it first / a menu cannot be an entry of another; "
    "make a submenu / menu entry N is given twice / a submenu cannot hold itself / menus nest at "
    "most 16 deep (nothing is added when any entry fails)";
constexpr std::string_view kind_refusal =
    R"(invalid args `NAME` ...: a menu entry of kind "KIND" has no text / cannot be enabled or )"
    R"(disabled / has no mark / takes no accelerator / has no icon / holds no entries)";
constexpr std::string_view installing = R"(only a menu of kind "menu" can be a menu bar)";

CommandDoc entry_read(std::string_view key, std::string_view type, std::string_view answer,
                      std::string_view error) {
    return {key, {entry_rid}, type, answer, {unknown, error}};
}

CommandDoc entry_set(std::string_view key, ArgumentDoc value, std::string_view answer,
                     std::vector<std::string_view> errors) {
    errors.insert(errors.begin(), unknown);
    return {key, {entry_rid, value}, "null", answer, std::move(errors)};
}

CommandDoc macos_menu(std::string_view key, std::string_view error) {
    return {key,
            {{"rid", "number", true, "a menu this page holds", "1"}},
            "never",
            "nothing: this menu exists on macOS only",
            {error, unknown}};
}

std::vector<CommandDoc> commands() {
    return {
        {"menu:create",
         {{"frame", "string", true,
           "the calling document's token, `velmoriaHost.frame`: the document that holds the "
           "menu",
           R"("0123456789abcdef0123456789abcdef")"},
          {"kind", "VelmoriaMenuKind", true, "what to make", R"("check")"},
          {"id", "string", false,
           "a text of the page's choosing, given back in clicks and found by "
           "`menu:find`",
           R"("sound")"},
          {"text", "string", false, "the entry's text (not for menus and separators)",
           R"("Sound")"},
          {"enabled", "boolean", false,
           "whether it can be chosen; true when absent (not for menus and separators)", "true"},
          {"checked", "boolean", false, "a check entry's mark; false when absent", "true"},
          {"accelerator", "string | null", false,
           "a key with modifiers, such as \"Ctrl+Shift+S\", working while the window has the "
           "focus and the menu is its menu bar (entries, check and icon entries)",
           R"("Ctrl+Shift+S")"},
          {"icon", "number | null", false, "an image this page holds, copied (icon entries only)",
           "null"},
          {"entries", "number[]", false, "the first entries of a menu or submenu, in order", "[]"},
          {"handler", "number", false,
           "the page's callback id for clicks on it or on entries below it that have none; "
           "`velmoriaHost.menu.create` fills it in",
           "1"}},
         "number",
         "the new menu's or entry's handle, held by the calling document; a click then reaches "
         "the nearest handler as a `VelmoriaMenuClick`, a check entry's mark already flipped",
         {R"(invalid args `kind` ...: expected one of "menu", "submenu", "entry", "check", "separator", "icon")",
          kind_refusal, "invalid args `accelerator` ...: why the text names no key",
          "invalid args `icon` ...: no image with id N", adding,
          "this page holds 1000 resources already; release some with resource:release first"}},
        {"menu:create_default",
         {{"frame", "string", true, "the calling document's token, `velmoriaHost.frame`",
           R"("0123456789abcdef0123456789abcdef")"},
          {"handler", "number", false, "the page's callback id for clicks on its entries", "1"}},
         "number",
         "a new menu holding the submenu \"Edit\" (id edit) with Undo, Redo, a separator, Cut, "
         "Copy, Paste and Select All (ids undo, redo, cut, copy, paste, select_all); its "
         "entries are resources of the document too",
         {"this page holds 1000 resources already; release some with resource:release first"}},
        {"menu:find",
         {menu_rid,
          {"id", "string", true, "the entry's id, as given to `menu:create`", R"("sound")"}},
         "number | null",
         "the first entry below the menu with that id (depth first, in order), or null",
         {unknown, no_entries}},
        {"menu:append",
         {menu_rid, entries},
         "null",
         "once the entries are at the end",
         {unknown, no_entries, adding}},
        {"menu:prepend",
         {menu_rid, entries},
         "null",
         "once the entries are at the start",
         {unknown, no_entries, adding}},
        {"menu:insert",
         {menu_rid, entries, position},
         "null",
         "once the entries are at the position (the number of entries: at the end)",
         {unknown, no_entries, adding, "invalid args `position` ...: expected 0 to COUNT"}},
        {"menu:remove",
         {menu_rid, {"entry", "number", true, "an entry of the menu", "2"}},
         "null",
         "once the entry is out of the menu; it stays the page's, to be added elsewhere",
         {unknown, no_entries, "menu entry N is not in menu M"}},
        {"menu:remove_at",
         {menu_rid, position},
         "number",
         "the handle of the entry taken out",
         {unknown, no_entries, "invalid args `position` ...: expected 0 to COUNT - 1",
          "the menu has no entries"}},
        {"menu:entries",
         {menu_rid},
         "VelmoriaMenuEntry[]",
         "the menu's entries, in order",
         {unknown, no_entries}},
        entry_read("menu:label", "string", "the entry's text", "menu entry RID has no text"),
        entry_set("menu:set_label",
                  {"text", "string", true, "the new text, at most 1024 bytes", R"("Music")"},
                  "once the text is set", {"menu entry RID has no text"}),
        entry_read("menu:is_enabled", "boolean", "whether the entry can be chosen",
                   "menu entry RID cannot be enabled or disabled"),
        entry_set(
            "menu:set_enabled",
            {"enabled", "boolean", true,
             "whether it can be chosen: a disabled entry is grey and delivers nothing", "false"},
            "once it is set", {"menu entry RID cannot be enabled or disabled"}),
        entry_read("menu:is_checked", "boolean", "whether the check entry is marked",
                   "menu entry RID is not a check entry"),
        entry_set("menu:set_checked",
                  {"checked", "boolean", true, "the mark; setting it delivers nothing", "true"},
                  "once it is set", {"menu entry RID is not a check entry"}),
        entry_set(
            "menu:set_accelerator",
            {"accelerator", "string | null", true,
             "a key with modifiers, such as \"Ctrl+Shift+S\"; null clears it", R"("Ctrl+Shift+S")"},
            "once it is set",
            {"menu entry RID takes no accelerator",
             "invalid args `accelerator` ...: why the text names no key"}),
        entry_set(
            "menu:set_icon",
            {"icon", "number | null", true, "an image this page holds, copied; null clears it",
             "null"},
            "once it is set",
            {"menu entry RID is not an icon entry", "invalid args `icon` ...: no image with id N"}),
        {"menu:popup",
         {menu_rid},
         "null",
         "once the menu is shown at the pointer in the calling page's window; a choice comes "
         "as a click. A menu pops up only right after the player's click or menu key in the "
         "page, while the window has the focus and the pointer is over it",
         {unknown, no_entries, "the menu has no entries", "the window is not on screen",
          "a menu pops up only while the window has the focus",
          "a menu pops up only while the pointer is over the window",
          "a menu pops up only right after a click or the menu key in the page"}},
        {"menu:install_app_menu",
         {installed},
         "null",
         "once the menu is the menu bar of every window without one of its own; it stays until "
         "another is installed, null is sent, or the menu or its document goes",
         {unknown, installing}},
        {"menu:install_window_menu",
         {installed},
         "null",
         "once the menu is the menu bar of the calling page's window (above the page); it "
         "stays until another is installed, null is sent, or the menu or its document goes",
         {unknown, installing}},
        macos_menu("menu:install_help_menu", "the help menu exists on macOS only"),
        macos_menu("menu:install_window_list_menu", "the window-list menu exists on macOS only"),
    };
}

}  // namespace

PageApiDocs menu_api_docs() {
    return {
        commands(),
        {{"menu.create",
          "(options: Omit<VelmoriaCommands[\"menu:create\"][\"args\"], \"frame\" | \"handler\">, "
          "onClick?: (click: VelmoriaMenuClick) => void) => Promise<number>",
          "`menu:create`, with `onClick` for the clicks"},
         {"menu.createDefault", "(onClick?: (click: VelmoriaMenuClick) => void) => Promise<number>",
          "`menu:create_default`, with `onClick` for the clicks on its entries"}},
        {{"VelmoriaMenuKind", R"("menu" | "submenu" | "entry" | "check" | "separator" | "icon")",
          "what a menu resource is: a menu (a menu bar or popup), a submenu (an entry that opens "
          "entries), a plain, check or icon entry, or a separator"},
         {"VelmoriaMenuEntry",
          "{ rid: number; kind: VelmoriaMenuKind; id: string; text?: string; enabled?: boolean; "
          "checked?: boolean }",
          "an entry as `menu:entries` lists it (no text for separators, a mark for check "
          "entries only)"},
         {"VelmoriaMenuClick", "{ id: string; rid: number; checked?: boolean }",
          "a click on an entry; checked for check entries, already flipped"}},
    };
}

}  // namespace platform::core
