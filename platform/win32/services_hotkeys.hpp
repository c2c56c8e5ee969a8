#pragma once

// Keyboard shortcuts that pages register, system-wide, with a handler in the page.
//
// They are hotkeys of the application's message window, as the program's own keys are, under
// ids of their own (page_hotkey_ids on): Windows refuses a page a key that the program or
// another program holds. The grabber reports a release from the thread that watched for it;
// it is handed to the UI thread, and both reach the document that registered the key.

#include <memory>

#include "hotkeys.hpp"
#include "platform/core/page_hotkeys.hpp"
#include "win.hpp"

namespace platform::win32 {

class AppImpl;

class PageHotkeys final : public core::PageHotkeys {
  public:
    // The keys are registered on `window`, whose procedure hands their presses to on_hotkey.
    PageHotkeys(AppImpl& app, HWND window, core::Deliveries& deliveries)
        : core::PageHotkeys(deliveries), app_(app), keys_(window, page_hotkey_ids) {}

    void on_hotkey(WPARAM id) { keys_.on_hotkey(id); }

  private:
    // Fails when Windows has no code for the key or another program holds it.
    Result<void> grab(const core::HotkeyRequest& request) override;
    void release(const Shortcut& shortcut) override { keys_.release(shortcut); }

    AppImpl& app_;
    // Tells the releases posted to the UI thread whether this object is still there.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Last, so that it goes first: its watchers are joined while the rest is still there.
    Hotkeys keys_;
};

}  // namespace platform::win32
