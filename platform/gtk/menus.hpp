#pragma once

// GTK menus built from the layouts of pages' menus (platform/core/menus.hpp).

#include <gtk/gtk.h>

#include "platform/core/menus.hpp"

namespace platform::gtk {

// Fills the shell (a menu bar or a menu) with the layout's entries. With an accelerator group,
// the entries' accelerators are bound in it; without, they are only shown. `chosen` hears each
// entry the player chooses, once GTK has finished with the menu.
void fill_menu(GtkMenuShell* shell, const core::MenuLayout& layout, GtkAccelGroup* accelerators,
               const core::MenuChosen& chosen);

}  // namespace platform::gtk
