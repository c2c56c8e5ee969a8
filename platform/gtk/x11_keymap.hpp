#pragma once

// How the platform's shortcuts map onto X11 key symbols and modifier masks, and key grabs.

#include <X11/X.h>
#include <X11/Xlib.h>

#include <array>
#include <cstdint>

#include "platform/shortcuts.hpp"

namespace platform::gtk {

KeySym keysym(Key key);
unsigned int x_modifiers(std::uint8_t modifiers);

// The modifiers a shortcut is told apart by.
constexpr unsigned int significant_modifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// Caps Lock and Num Lock must not stop a shortcut, so each key is grabbed with every
// combination of them.
constexpr std::array<unsigned int, 4> lock_variants{0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// Grabs the key on the display's root window with every lock combination; false (and nothing
// held) when the server refuses, as it does when another client holds the key.
bool grab_key(Display* display, int keycode, unsigned int modifiers);
void ungrab_key(Display* display, int keycode, unsigned int modifiers);

}  // namespace platform::gtk
