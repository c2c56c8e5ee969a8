#pragma once

// Win32 menus built from the layouts of pages' menus (platform/core/menus.hpp): a window's menu
// with its accelerator table, or a popup menu.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/menus.hpp"
#include "win.hpp"

namespace platform::win32 {

// Command ids of page menu entries: from here on, one per entry, so that WM_COMMAND tells them
// from the program's own.
inline constexpr UINT first_page_menu_command = 0x4000;

// Shows the popup menu at `at` and waits for the player: the command id chosen, or 0. The owner
// is put in front while the menu is open, and sent an empty message afterwards, or the menu
// would not close when the player clicks elsewhere.
UINT track_popup(HMENU menu, HWND owner, POINT at);

class NativeMenu {
  public:
    // A menu bar (CreateMenu) or a popup menu (CreatePopupMenu) with the layout's entries.
    NativeMenu(const MenuLayout& layout, bool bar, core::MenuChosen chosen);
    ~NativeMenu();
    NativeMenu(const NativeMenu&) = delete;
    NativeMenu& operator=(const NativeMenu&) = delete;

    HMENU handle() const { return menu_; }
    // The entries' accelerators; null when none has one Windows can bind.
    HACCEL accelerators() const { return accelerators_; }
    // Hands a WM_COMMAND's id to `chosen`; false when the id is none of this menu's.
    bool choose(UINT command) const;
    // Gives up the menu handle (a window's menu is destroyed with the window).
    HMENU release();

  private:
    void fill(HMENU menu, const MenuLayout& layout);

    HMENU menu_ = nullptr;
    HACCEL accelerators_ = nullptr;
    std::vector<std::int64_t> commands_;  // entry handles, by command id - first
    std::vector<ACCEL> accelerator_entries_;
    std::vector<HBITMAP> bitmaps_;
    core::MenuChosen chosen_;
};

}  // namespace platform::win32
