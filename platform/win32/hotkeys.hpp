#pragma once

// System-wide keys through RegisterHotKey. A press arrives as WM_HOTKEY on the UI thread and is
// reported there; Windows reports no release, so a short-lived thread waits for the key to come
// up and reports the release from there. A key held down is one press: the keys are registered
// without auto-repeat, and repeats that arrive anyway are dropped while the key is held.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/error.hpp"
#include "platform/shortcuts.hpp"
#include "win.hpp"

namespace platform::win32 {

// Hotkey ids on the application's message window: the program's own keys take their shortcut's
// id (below 0x1000), the pages' keys page_hotkey_ids plus their shortcut's id.
inline constexpr int page_hotkey_ids = 0x1000;

// The key's Windows key code; 0 for a key that has none.
UINT virtual_key(Key key);
// RegisterHotKey's modifier flags for a shortcut's modifiers, auto-repeat left out.
UINT hotkey_modifiers(std::uint8_t modifiers);
// Registers the shortcut's key system-wide as hotkey `id` of `window` and gives its key code. A
// failure names the shortcut as `name` and says why, as GetLastError tells it: another program
// holds the key, or the system refused it for another reason.
Result<UINT> register_hotkey(HWND window, int id, const Shortcut& shortcut, std::string_view name);
// Waits on a thread of its own for the key to come up and then calls `released` there, unless
// the thread is stopped first (as it is when the returned object goes).
std::jthread watch_release(UINT virtual_key, std::function<void()> released);

class Hotkeys {
  public:
    using Events = std::function<void(const Shortcut& shortcut, bool pressed)>;

    // Presses are posted to `window`, whose procedure hands them to on_hotkey.
    explicit Hotkeys(HWND window) : window_(window) {}
    ~Hotkeys();
    Hotkeys(const Hotkeys&) = delete;
    Hotkeys& operator=(const Hotkeys&) = delete;

    // Registers each key on its own, so that a key another program holds leaves the others
    // working; a key that this program holds already (from an earlier call) stays as it is.
    // Fails, naming each, when a key could not be registered. `events` hears presses on the UI
    // thread and releases on the thread that watched for them.
    Result<void> add(std::span<const Shortcut> shortcuts, const Events& events);
    void on_hotkey(WPARAM id);

  private:
    struct Key {
        Shortcut shortcut;
        Events events;
        UINT virtual_key;
        bool held = false;
        std::jthread release_watcher;
    };

    void released(Key& key);
    bool holds(const Shortcut& shortcut);

    HWND window_;
    std::mutex keys_mutex_;
    std::vector<std::unique_ptr<Key>> keys_;
};

}  // namespace platform::win32
