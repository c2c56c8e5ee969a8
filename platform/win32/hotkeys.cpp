#include "hotkeys.hpp"

#include <algorithm>
#include <chrono>
#include <string>

#include "text.hpp"

namespace platform::win32 {

namespace {

constexpr auto release_poll = std::chrono::milliseconds(10);

// The program's keys take their shortcut's own identifier, below page_hotkey_ids.
int hotkey_id(const Shortcut& shortcut) {
    return static_cast<int>(shortcut.id());
}

}  // namespace

UINT virtual_key(Key key) {
    const auto k = static_cast<UINT>(key);
    if (key >= Key::a && key <= Key::z) {
        return 'A' + (k - static_cast<UINT>(Key::a));
    }
    if (key >= Key::digit0 && key <= Key::digit9) {
        return '0' + (k - static_cast<UINT>(Key::digit0));
    }
    if (key >= Key::f1 && key <= Key::f24) {
        return VK_F1 + (k - static_cast<UINT>(Key::f1));
    }
    switch (key) {
        case Key::escape:
            return VK_ESCAPE;
        case Key::enter:
            return VK_RETURN;
        case Key::space:
            return VK_SPACE;
        case Key::tab:
            return VK_TAB;
        case Key::backspace:
            return VK_BACK;
        case Key::delete_key:
            return VK_DELETE;
        case Key::insert:
            return VK_INSERT;
        case Key::home:
            return VK_HOME;
        case Key::end:
            return VK_END;
        case Key::page_up:
            return VK_PRIOR;
        case Key::page_down:
            return VK_NEXT;
        case Key::arrow_up:
            return VK_UP;
        case Key::arrow_down:
            return VK_DOWN;
        case Key::arrow_left:
            return VK_LEFT;
        case Key::arrow_right:
            return VK_RIGHT;
        default:
            return 0;
    }
}

UINT hotkey_modifiers(std::uint8_t modifiers) {
    UINT mask = MOD_NOREPEAT;
    mask |= (modifiers & modifier::shift) ? MOD_SHIFT : 0;
    mask |= (modifiers & modifier::control) ? MOD_CONTROL : 0;
    mask |= (modifiers & modifier::alt) ? MOD_ALT : 0;
    mask |= (modifiers & modifier::super) ? MOD_WIN : 0;
    return mask;
}

Result<UINT> register_hotkey(HWND window, int id, const Shortcut& shortcut, std::string_view name) {
    const UINT vk = virtual_key(shortcut.key);
    if (vk == 0) {
        return fail("the keyboard has no key for the shortcut " + std::string(name));
    }
    if (!RegisterHotKey(window, id, hotkey_modifiers(shortcut.modifiers), vk)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HOTKEY_ALREADY_REGISTERED) {
            return fail("the shortcut " + std::string(name) + " is held by another program");
        }
        return fail("cannot register the shortcut " + std::string(name) + ": " +
                    hresult_code(HRESULT_FROM_WIN32(error)));
    }
    return vk;
}

std::jthread watch_release(UINT virtual_key, std::function<void()> released) {
    return std::jthread([virtual_key, released = std::move(released)](const std::stop_token& stop) {
        while (!stop.stop_requested() &&
               (GetAsyncKeyState(static_cast<int>(virtual_key)) & 0x8000)) {
            std::this_thread::sleep_for(release_poll);
        }
        if (!stop.stop_requested()) {
            released();
        }
    });
}

Hotkeys::~Hotkeys() {
    for (const auto& key : keys_) {
        UnregisterHotKey(window_, hotkey_id(key->shortcut));
    }
    // Each watcher is stopped and joined as its key goes.
}

Result<void> Hotkeys::add(std::span<const Shortcut> shortcuts, const Events& events) {
    std::string failures;
    for (const Shortcut& shortcut : shortcuts) {
        if (holds(shortcut)) {
            continue;
        }
        const auto vk = register_hotkey(window_, hotkey_id(shortcut), shortcut,
                                        shortcut_text(shortcut));
        if (!vk) {
            failures += (failures.empty() ? "" : "; ") + vk.error().message;
            continue;
        }
        const std::lock_guard lock(keys_mutex_);
        keys_.push_back(std::make_unique<Key>(Key{shortcut, events, *vk}));
    }
    return failures.empty() ? Result<void>{} : fail(failures);
}

bool Hotkeys::holds(const Shortcut& shortcut) {
    const std::lock_guard lock(keys_mutex_);
    return std::ranges::any_of(keys_, [&](const auto& key) { return key->shortcut == shortcut; });
}

void Hotkeys::on_hotkey(WPARAM id) {
    const std::lock_guard lock(keys_mutex_);
    for (const auto& key : keys_) {
        if (static_cast<WPARAM>(hotkey_id(key->shortcut)) != id) {
            continue;
        }
        if (key->held) {
            return;
        }
        key->held = true;
        key->events(key->shortcut, true);
        // The previous watcher has reported its release and is ending, so this join is short.
        key->release_watcher = watch_release(key->virtual_key, [this, &k = *key] { released(k); });
        return;
    }
}

void Hotkeys::released(Key& key) {
    const std::lock_guard lock(keys_mutex_);
    key.held = false;
    key.events(key.shortcut, false);
}

}  // namespace platform::win32
