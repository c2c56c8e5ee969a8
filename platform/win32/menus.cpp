// Page menus as Win32 menus: texts without mnemonics, the accelerator's text after a tab,
// check marks, icons as 32-bit bitmaps, submenus.
#include "menus.hpp"

#include <string>
#include <utility>

#include "hotkeys.hpp"
#include "icon.hpp"
#include "text.hpp"

namespace platform::win32 {

namespace {

constexpr int icon_pixels = 16;

// "&" would underline the next letter; a page's text shows as written.
std::wstring menu_text(const MenuLayout& entry) {
    // "Save & quit" becomes "Save && quit", which the menu draws with a single ampersand.
    std::wstring text;
    for (wchar_t c : widen(entry.text)) {
        text += c;
        if (c == L'&') {
            text += L'&';
        }
    }
    // This text is for display; the key itself works through the accelerator table.
    if (entry.accelerator) {
        text += L'\t';
        text += widen(shortcut_text(*entry.accelerator));
    }
    return text;
}

// A 16 x 16 premultiplied bitmap of the icon (nearest pixel), as menus draw with alpha.
HBITMAP icon_bitmap(const ImagePixels& pixels) {
    std::uint8_t* out = nullptr;
    HBITMAP bitmap = bgra_bitmap(icon_pixels, icon_pixels, out);
    // A failed bitmap leaves here as null, and an image without pixels as the bitmap just created.
    if (bitmap == nullptr || pixels.width <= 0 || pixels.height <= 0) {
        return bitmap;
    }
    for (int y = 0; y < icon_pixels; ++y) {
        for (int x = 0; x < icon_pixels; ++x) {
            // Integer division picks the source pixel: in an image 48 wide, column 5 reads 5 * 48
            // / 16 = 15, and the last column, 15, reads 45, still inside the row.
            const std::size_t from =
                (static_cast<std::size_t>(y * pixels.height / icon_pixels) * pixels.width +
                 static_cast<std::size_t>(x * pixels.width / icon_pixels)) * 4;
            const unsigned alpha = pixels.rgba[from + 3];
            std::uint8_t* to = out + (static_cast<std::size_t>(y) * icon_pixels + x) * 4;
            // Red 200 at alpha 128 is stored as 200 * 128 / 255 = 100.
            to[0] = static_cast<std::uint8_t>(pixels.rgba[from + 2] * alpha / 255);
            to[1] = static_cast<std::uint8_t>(pixels.rgba[from + 1] * alpha / 255);
            to[2] = static_cast<std::uint8_t>(pixels.rgba[from] * alpha / 255);
            to[3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return bitmap;
}

// An accelerator table entry; none for Super, which tables cannot hold.
std::optional<ACCEL> accelerator_of(const Shortcut& shortcut, UINT command) {
    if ((shortcut.modifiers & modifier::super) != 0) {
        return std::nullopt;
    }
    // FVIRTKEY makes the entry's key a virtual-key code; without it the number would be read as a
    // character.
    BYTE flags = FVIRTKEY;
    flags |= (shortcut.modifiers & modifier::control) != 0 ? FCONTROL : 0;
    flags |= (shortcut.modifiers & modifier::shift) != 0 ? FSHIFT : 0;
    flags |= (shortcut.modifiers & modifier::alt) != 0 ? FALT : 0;
    return ACCEL{flags, static_cast<WORD>(virtual_key(shortcut.key)), static_cast<WORD>(command)};
}

}  // namespace

UINT track_popup(HMENU menu, HWND owner, POINT at) {
    SetForegroundWindow(owner);
    // TPM_RETURNCMD gives the chosen id back instead of posting WM_COMMAND, so the caller has to
    // act on it. The call returns once the menu has closed.
    const auto chosen = static_cast<UINT>(TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr));
    PostMessageW(owner, WM_NULL, 0, 0);
    return chosen;
}

// The entries are filled in first because the accelerator table is created in one go from the list
// that filling collects.
NativeMenu::NativeMenu(const MenuLayout& layout, bool bar, core::MenuChosen chosen)
    : menu_(bar ? CreateMenu() : CreatePopupMenu()), chosen_(std::move(chosen)) {
    fill(menu_, layout);
    if (!accelerator_entries_.empty()) {
        accelerators_ = CreateAcceleratorTableW(accelerator_entries_.data(),
                                                static_cast<int>(accelerator_entries_.size()));
    }
}

// DestroyMenu takes the submenus along, but not the item bitmaps, which are deleted separately
// once the menu is gone.
NativeMenu::~NativeMenu() {
    if (menu_ != nullptr) {
        DestroyMenu(menu_);
    }
    if (accelerators_ != nullptr) {
        DestroyAcceleratorTable(accelerators_);
    }
    for (HBITMAP bitmap : bitmaps_) {
        DeleteObject(bitmap);
    }
}

// The bitmaps stay with this object, so it must live as long as the released menu is in use. The
// null left behind keeps the destructor from destroying the menu.
HMENU NativeMenu::release() {
    return std::exchange(menu_, nullptr);
}

void NativeMenu::fill(HMENU menu, const MenuLayout& layout) {
    for (const auto& entry : layout.entries) {
        if (entry.kind == MenuKind::separator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const std::wstring text = menu_text(entry);
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_STRING | MIIM_STATE | MIIM_ID | MIIM_FTYPE;
        item.fType = MFT_STRING;
        item.fState = (entry.enabled ? MFS_ENABLED : MFS_DISABLED) |
                      (entry.checked ? MFS_CHECKED : MFS_UNCHECKED);
        // The menu keeps its own copy of the string, so `text` may go at the end of this pass.
        item.dwTypeData = const_cast<wchar_t*>(text.c_str());
        // The id is taken before the entry is added, so id minus first is its index in
        // `commands_`. Submenus share the numbering: with a plain entry at 0x4000 and a submenu at
        // 0x4001, the submenu's first child gets 0x4002. Separators take no id.
        item.wID = first_page_menu_command + static_cast<UINT>(commands_.size());
        commands_.push_back(entry.rid);
        if (entry.kind == MenuKind::submenu) {
            HMENU submenu = CreatePopupMenu();
            // Once inserted, the submenu belongs to its parent menu, so its handle is not kept
            // here.
            fill(submenu, entry);
            item.fMask |= MIIM_SUBMENU;
            item.hSubMenu = submenu;
        }
        if (entry.kind == MenuKind::icon && entry.icon) {
            if (HBITMAP bitmap = icon_bitmap(*entry.icon)) {
                bitmaps_.push_back(bitmap);
                item.fMask |= MIIM_BITMAP;
                item.hbmpItem = bitmap;
            }
        }
        // A disabled entry still shows its shortcut but gets no accelerator.
        if (entry.accelerator && entry.enabled) {
            if (const auto accelerator = accelerator_of(*entry.accelerator, item.wID)) {
                accelerator_entries_.push_back(*accelerator);
            }
        }
        // With TRUE the second argument is a position, and the current count puts the item at the
        // end.
        InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &item);
    }
}

bool NativeMenu::choose(UINT command) const {
    // With three entries, 0x4000 to 0x4002 are accepted and 0x4003 is refused. The 0 of a popup
    // closed without a choice is refused too.
    if (command < first_page_menu_command ||
        command - first_page_menu_command >= commands_.size()) {
        return false;
    }
    // The page's callback may replace the menu, and this object with it.
    const core::MenuChosen chosen = chosen_;
    chosen(commands_[command - first_page_menu_command]);
    return true;
}

}  // namespace platform::win32
