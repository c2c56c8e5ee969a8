// The page API's documents for the tray-icon commands.
#include "platform/core/command_docs.hpp"

namespace platform::core {

namespace {

constexpr ArgumentDoc tray_rid{"rid", "number", true, "a tray icon this page holds", "1"};
constexpr ArgumentDoc tray_id{"id", "string", true, "the icon's id", R"("news")"};

constexpr std::string_view unknown = "no tray icon with id RID";

CommandDoc tray_set(std::string_view key, ArgumentDoc value, std::string_view answer,
                    std::vector<std::string_view> errors = {}) {
    errors.insert(errors.begin(), unknown);
    return {key, {tray_rid, value}, "null", answer, std::move(errors)};
}

std::vector<CommandDoc> commands() {
    return {
        {"tray:create",
         {{"frame", "string", true,
           "the calling document's token, `velmoriaHost.frame`: the document that holds the "
           "icon",
           R"("0123456789abcdef0123456789abcdef")"},
          {"handler", "number", false,
           "the page's callback id for the icon's events; `velmoriaHost.tray.create` fills it "
           "in",
           "1"},
          {"id", "string", false,
           "1 to 128 letters, digits, -, _, . and :, unique among this page's icons; a fresh "
           "\"tray-N\" when absent",
           R"("news")"},
          {"icon", "number", false, "an image this page holds, at most 256 x 256, copied", "1"},
          {"tooltip", "string", false,
           "none when absent; shown as a window title is, never the program's name", R"("News")"},
          {"title", "string", false,
           "none when absent; shown as a window title is, never the program's name", R"("News")"},
          {"menu", "number", false, "a menu this page holds, opened by a right click", "2"},
          {"menu_on_left_click", "boolean", false,
           "whether a left click opens the menu too; true when absent", "true"},
          {"template_icon", "boolean", false,
           "a rendering hint of another desktop, kept with no effect here", "false"},
          {"temp_dir", "string", false,
           "kept as a setting; nothing is written there, as icons travel as pixels", R"("/tmp")"},
          {"visible", "boolean", false, "whether it shows; true when absent", "true"}},
         "{ rid: number; id: string }",
         "the new icon's handle, held by the calling document, and its id; its events then "
         "reach the handler as `VelmoriaTrayEvent`s",
         {"invalid args `id` ...: 1 to 128 letters, digits, -, _, . and :",
          "a tray icon with id ID already exists", "no image with id N", "no menu with id N",
          "invalid args `icon` ...: a tray icon's image may be at most 256 x 256 pixels",
          "this page holds 1000 resources already; release some with resource:release first",
          "pages may show at most 4 tray icons",
          "invalid args `title` ...: a page's tray icon may not be named like the program",
          "why the desktop could not take the icon"}},
        {"tray:find",
         {tray_id},
         "number | null",
         "the handle of this page's icon with that id, or null when it has none",
         {}},
        {"tray:remove",
         {tray_id},
         "boolean",
         "whether this page had an icon with that id; it leaves the notification area and its "
         "handle is released",
         {}},
        tray_set("tray:set_icon",
                 {"icon", "number | null", true,
                  "an image this page holds, at most 256 x 256, copied; null for none", "1"},
                 "once the icon shows the image",
                 {"no image with id N",
                  "invalid args `icon` ...: a tray icon's image may be at most 256 x 256 "
                  "pixels"}),
        tray_set("tray:set_template_icon",
                 {"template", "boolean", true,
                  "a rendering hint of another desktop, kept with no effect here", "true"},
                 "once it is kept"),
        tray_set("tray:set_menu",
                 {"menu", "number | null", true,
                  "a menu this page holds, followed as it changes; null for none", "2"},
                 "once the icon has the menu; a choice is delivered as the menu's clicks are",
                 {"no menu with id N"}),
        tray_set("tray:set_menu_on_left_click",
                 {"enabled", "boolean", true,
                  "whether a left click opens the menu too (then no left click is delivered on "
                  "Linux)",
                  "false"},
                 "once it is set"),
        tray_set(
            "tray:set_temp_dir",
            {"path", "string | null", true,
             "kept as a setting; nothing is written there, as icons travel as pixels", R"("/tmp")"},
            "once it is kept"),
        tray_set(
            "tray:set_title",
            {"title", "string | null", true,
             "null for none (Windows shows the tooltip instead); never the program's name",
             R"("News")"},
            "once it is set",
            {"invalid args `title` ...: a page's tray icon may not be named like the program"}),
        tray_set(
            "tray:set_tooltip",
            {"tooltip", "string | null", true,
             "Windows shows 127 characters; null for none; never the program's name", R"("3 new")"},
            "once it is set",
            {"invalid args `tooltip` ...: a page's tray icon may not be named like the "
             "program"}),
        tray_set("tray:set_visible",
                 {"visible", "boolean", true,
                  "whether the icon is in the notification area; a hidden one keeps its "
                  "settings",
                  "false"},
                 "once it is set"),
    };
}

}  // namespace

PageApiDocs tray_api_docs() {
    return {
        commands(),
        {{"tray.create",
          "(options: Omit<VelmoriaCommands[\"tray:create\"][\"args\"], \"frame\" | \"handler\">, "
          "onEvent?: (event: VelmoriaTrayEvent) => void) => Promise<{ rid: number; id: string "
          "}>",
          "`tray:create`, with `onEvent` for the icon's events"}},
        {{"VelmoriaTrayEvent",
          R"({ id: string; rid: number; type: "click" | "double_click" | "enter" | "move" | "leave"; position: VelmoriaPoint; button?: "left" | "right" | "middle"; button_state?: "up" | "down" })",
          "an event of a page's tray icon: the pointer on the screen in physical pixels; the "
          "button for clicks and double clicks, its state for clicks. Linux panels report "
          "finished clicks only (no pointer movement); Windows reports presses, releases, "
          "enter, move and leave"}},
    };
}

}  // namespace platform::core
