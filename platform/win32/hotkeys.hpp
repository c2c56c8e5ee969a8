#pragma once

// System-wide keys through RegisterHotKey. A press arrives as WM_HOTKEY on the UI thread and is
// reported there; Windows reports no release, so a short-lived thread waits for the key to come
// up and reports the release from there. A key held down is one press: the keys are registered
// without auto-repeat, and repeats that arrive anyway are dropped while the key is held.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/error.hpp"
#include "platform/shortcuts.hpp"
#include "win.hpp"

namespace platform::win32 {

// Hotkey ids on the application's message window: the program's own keys take their shortcut's
// id (below 0x1000), the pages' keys page_hotkey_ids plus their shortcut's id.
inline constexpr int program_hotkey_ids = 0;
inline constexpr int page_hotkey_ids = 0x1000;

// The key's Windows key code; 0 for a key that has none.
UINT virtual_key(Key key);

// The system-wide keys of one user (the program, or the pages), as hotkeys of one window under
// ids of that user's own, so that Windows refuses each the keys the other holds.
class Hotkeys {
  public:
    using Events = std::function<void(const Shortcut& shortcut, bool pressed)>;

    // Presses are posted to `window`, whose procedure hands them to on_hotkey; a shortcut's
    // hotkey id is `first_id` plus the shortcut's id.
    Hotkeys(HWND window, int first_id) : window_(window), first_id_(first_id) {}
    ~Hotkeys();
    Hotkeys(const Hotkeys&) = delete;
    Hotkeys& operator=(const Hotkeys&) = delete;

    // Registers the shortcut's key system-wide. A failure names the shortcut as `name` and says
    // why, as GetLastError tells it: another program holds the key, or the system refused it.
    // `events` hears presses on the UI thread and releases on the thread that watched for them,
    // with this object locked: it must not call back into it.
    Result<void> grab(const Shortcut& shortcut, std::string_view name, Events events);
    void release(const Shortcut& shortcut);
    bool holds(const Shortcut& shortcut);
    void on_hotkey(WPARAM id);

  private:
    struct Key {
        Shortcut shortcut;
        Events events;
        UINT virtual_key;
        bool held = false;
        std::jthread release_watcher;
    };

    int hotkey_id(const Shortcut& shortcut) const;
    void released(const Shortcut& shortcut);

    HWND window_;
    int first_id_;
    std::mutex keys_mutex_;
    std::vector<std::unique_ptr<Key>> keys_;
};

}  // namespace platform::win32
