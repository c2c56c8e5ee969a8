#pragma once

// GTK menus built from the layouts of pages' menus (platform/core/menus.hpp).

#include <gtk/gtk.h>

#include <cstdint>

#include "gobject.hpp"
#include "platform/core/menus.hpp"

namespace platform::gtk {

// The pixels as a pixbuf that reads them where they are: valid only while `pixels` is.
GRef<GdkPixbuf> pixbuf_view(const ImagePixels& pixels);

// Hands the chosen entry to `chosen` from the main loop: a menu's activation comes while GTK or
// dbusmenu is still handling the menu, and the page's callback may change or drop that menu.
void choose_later(const core::MenuChosen& chosen, std::int64_t rid);

// Fills the shell (a menu bar or a menu) with the layout's entries. With an accelerator group,
// the entries' accelerators are bound in it; without, they are only shown. `chosen` hears each
// entry the player chooses, once GTK has finished with the menu.
void fill_menu(GtkMenuShell* shell, const MenuLayout& layout, GtkAccelGroup* accelerators,
               const core::MenuChosen& chosen);

}  // namespace platform::gtk
