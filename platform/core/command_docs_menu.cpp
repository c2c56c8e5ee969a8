// The page API's helpers and shapes for the menu commands.
#include "platform/core/command_docs.hpp"

namespace platform::core {

PageApiDocs menu_api_docs() {
    return {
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
