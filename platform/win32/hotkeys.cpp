#include "hotkeys.hpp"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <utility>

#include "platform/core/page_hotkeys.hpp"
#include "text.hpp"

namespace platform::win32 {

// The ranges count from their first key, so Key must keep letters, digits and function keys
// consecutive: the third letter gives 'A' + 2, which is 'C'.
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

namespace {

// A release is noticed at most about this much late.
constexpr auto release_poll = std::chrono::milliseconds(10);

// RegisterHotKey's modifier flags for a shortcut's modifiers, auto-repeat left out.
UINT hotkey_modifiers(std::uint8_t modifiers) {
    UINT mask = MOD_NOREPEAT;
    mask |= (modifiers & modifier::shift) ? MOD_SHIFT : 0;
    mask |= (modifiers & modifier::control) ? MOD_CONTROL : 0;
    mask |= (modifiers & modifier::alt) ? MOD_ALT : 0;
    mask |= (modifiers & modifier::super) ? MOD_WIN : 0;
    return mask;
}

// Registers the shortcut's key system-wide as hotkey `id` of `window` and gives its key code.
Result<UINT> register_hotkey(HWND window, int id, const Shortcut& shortcut, std::string_view name) {
    const UINT vk = virtual_key(shortcut.key);
    if (vk == 0) {
        return fail("the keyboard has no key for the shortcut " + std::string(name));
    }
    if (!RegisterHotKey(window, id, hotkey_modifiers(shortcut.modifiers), vk)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HOTKEY_ALREADY_REGISTERED) {
            return fail(core::filled(core::shortcut_held, "TEXT", name));
        }
        return fail("cannot register the shortcut " + std::string(name) + ": " +
                    hresult_code(HRESULT_FROM_WIN32(error)));
    }
    return vk;
}

// Waits on a thread of its own for the key to come up and then calls `released` there, unless
// the thread is stopped first (as it is when the returned object goes).
std::jthread watch_release(UINT virtual_key, std::function<void()> released) {
    return std::jthread([virtual_key, released = std::move(released)](const std::stop_token& stop) {
        // The high bit says that the key is down now. If it is already up, the loop ends at once
        // and the release is still reported.
        while (!stop.stop_requested() &&
               (GetAsyncKeyState(static_cast<int>(virtual_key)) & 0x8000)) {
            std::this_thread::sleep_for(release_poll);
        }
        // A stop means that the owner is going or replacing the watcher, so nothing is reported.
        if (!stop.stop_requested()) {
            released();
        }
    });
}

}  // namespace

int Hotkeys::hotkey_id(const Shortcut& shortcut) const {
    return first_id_ + static_cast<int>(shortcut.id());
}

Hotkeys::~Hotkeys() {
    for (const auto& key : keys_) {
        // Afterwards keys_ is destroyed before keys_mutex_, which is declared earlier, so a
        // watcher still inside released can finish with the mutex.
        UnregisterHotKey(window_, hotkey_id(key->shortcut));
    }
    // Each watcher is stopped and joined as its key goes.
}

Result<void> Hotkeys::grab(const Shortcut& shortcut, std::string_view name, Events events) {
    const auto vk = register_hotkey(window_, hotkey_id(shortcut), shortcut, name);
    if (!vk) {
        return std::unexpected(vk.error());
    }
    const std::lock_guard lock(keys_mutex_);
    keys_.push_back(std::make_unique<Key>(Key{shortcut, std::move(events), *vk}));
    return {};
}

void Hotkeys::release(const Shortcut& shortcut) {
    std::vector<std::unique_ptr<Key>> gone;
    {
        const std::lock_guard lock(keys_mutex_);
        const auto kept = std::ranges::partition(
            keys_, [&](const auto& key) { return !(key->shortcut == shortcut); });
        std::ranges::move(kept, std::back_inserter(gone));
        keys_.erase(kept.begin(), kept.end());
    }
    UnregisterHotKey(window_, hotkey_id(shortcut));
    // `gone` joins its watcher unlocked: one that is reporting the release waits for the lock,
    // then finds the key gone.
}

bool Hotkeys::holds(const Shortcut& shortcut) {
    const std::lock_guard lock(keys_mutex_);
    return std::ranges::any_of(keys_, [&](const auto& key) { return key->shortcut == shortcut; });
}

void Hotkeys::on_hotkey(WPARAM id) {
    const std::lock_guard lock(keys_mutex_);
    const auto key = std::ranges::find_if(keys_, [&](const auto& candidate) {
        return static_cast<WPARAM>(hotkey_id(candidate->shortcut)) == id;
    });
    if (key == keys_.end() || (*key)->held) {
        return;  // not ours, or a repeat of a held key
    }
    (*key)->held = true;
    (*key)->events((*key)->shortcut, true);
    // The previous watcher has reported its release and is ending, so this join is short.
    (*key)->release_watcher = watch_release(
        (*key)->virtual_key, [this, shortcut = (*key)->shortcut] { released(shortcut); });
}

void Hotkeys::released(const Shortcut& shortcut) {
    const std::lock_guard lock(keys_mutex_);
    const auto key = std::ranges::find_if(
        keys_, [&](const auto& candidate) { return candidate->shortcut == shortcut; });
    if (key != keys_.end()) {
        (*key)->held = false;
        (*key)->events(shortcut, false);
    }
}

}  // namespace platform::win32
