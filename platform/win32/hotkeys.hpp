#pragma once

// System-wide keys through RegisterHotKey. A press arrives as WM_HOTKEY on the UI thread and is
// reported there; Windows reports no release, so a short-lived thread waits for the key to come
// up and reports the release from there. A key held down is one press: the keys are registered
// without auto-repeat, and repeats that arrive anyway are dropped while the key is held.

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/app.hpp"
#include "win.hpp"

namespace platform::win32 {

class Hotkeys {
  public:
    // Presses are posted to `window`, whose procedure hands them to on_hotkey.
    Hotkeys(App& app, HWND window) : app_(app), window_(window) {}
    ~Hotkeys();
    Hotkeys(const Hotkeys&) = delete;
    Hotkeys& operator=(const Hotkeys&) = delete;

    // Registers every key of the service, or none of them when one is held by another program.
    Result<void> add(ShortcutService service);
    void on_hotkey(WPARAM id);

  private:
    struct Key {
        Shortcut shortcut;
        ShortcutFn handler;
        UINT virtual_key;
        bool held = false;
        std::jthread release_watcher;
    };

    void watch_release(std::stop_token stop, Key& key);

    App& app_;
    HWND window_;
    std::mutex keys_mutex_;
    std::vector<std::unique_ptr<Key>> keys_;
};

}  // namespace platform::win32
