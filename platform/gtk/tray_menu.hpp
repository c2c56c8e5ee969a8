#pragma once

// A page's menu for a tray item, served over dbusmenu: built from the menu's layout, and built
// again whole when the layout changes (the host then reads it anew).

#include <libdbusmenu-glib/dbusmenu-glib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gobject.hpp"
#include "platform/core/menus.hpp"

namespace platform::gtk {

// Menu labels mark their access key with an underscore; ours have none.
std::string dbusmenu_label(std::string_view label);

class TrayMenu {
  public:
    explicit TrayMenu(std::string path);
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    const std::string& path() const { return path_; }
    // Serves the layout's entries; `chosen` hears each the player picks, from the main loop.
    void show(const MenuLayout& layout, core::MenuChosen chosen);

  private:
    struct Item {
        GRef<DbusmenuMenuitem> item;
        std::int64_t rid;
        SignalConnection activated;
    };

    void add(DbusmenuMenuitem* parent, const MenuLayout& entry);
    static void on_activated(DbusmenuMenuitem* activated, guint timestamp, gpointer self);

    std::string path_;
    GRef<DbusmenuServer> server_;
    GRef<DbusmenuMenuitem> root_;
    std::vector<Item> items_;
    core::MenuChosen chosen_;
};

}  // namespace platform::gtk
