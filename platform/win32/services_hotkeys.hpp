#pragma once

// Keyboard shortcuts that pages register, system-wide, with a handler in the page.
//
// They are hotkeys of the application's message window, as the program's own keys are, under
// ids of their own (page_hotkey_ids on): Windows refuses a page a key that the program or
// another program holds. A press comes as WM_HOTKEY; Windows reports no release, so a thread
// waits for the key to come up and hands the release to the UI thread. Both are delivered to
// the document that registered the key, and a held key is one press however often Windows
// repeats it.

#include <memory>
#include <thread>
#include <vector>

#include "platform/core/page_hotkeys.hpp"
#include "win.hpp"

namespace platform::win32 {

class AppImpl;

class PageHotkeys final : public core::PageHotkeys {
  public:
    // The keys are registered on `window`, whose procedure hands their presses to on_hotkey.
    PageHotkeys(AppImpl& app, HWND window, core::Deliveries& deliveries)
        : core::PageHotkeys(deliveries), app_(app), window_(window) {}
    ~PageHotkeys();

    void on_hotkey(WPARAM id);

  private:
    struct Key {
        Shortcut shortcut;
        UINT virtual_key;
        std::jthread release_watcher;
    };

    // Fails when Windows has no code for the key or another program holds it.
    Result<void> grab(const core::HotkeyRequest& request) override;
    void release(const Shortcut& shortcut) override;
    void released(int id);

    AppImpl& app_;
    HWND window_;
    std::vector<Key> keys_;
    // Tells the releases posted to the UI thread whether this object is still there.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::win32
