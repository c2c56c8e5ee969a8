// The page API's helpers and shapes for the tray-icon commands.
#include "platform/core/command_docs.hpp"

namespace platform::core {

PageApiDocs tray_api_docs() {
    return {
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
