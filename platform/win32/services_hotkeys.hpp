#pragma once

// Keyboard shortcuts that pages register, system-wide, with a handler in the page.
//
// They are hotkeys of the application's message window, as the program's own keys are, under
// ids of their own (page_hotkey_ids on): Windows refuses a page a key that the program or
// another program holds. A press comes as WM_HOTKEY; Windows reports no release, so a thread
// waits for the key to come up and hands the release to the UI thread. Both are delivered to
// the document that registered the key, and a held key is one press however often Windows
// repeats it.

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.hpp"
#include "platform/shortcuts.hpp"
#include "win.hpp"

namespace platform::core {
class Deliveries;
}  // namespace platform::core

namespace platform::win32 {

class AppImpl;

class PageHotkeys {
  public:
    // The keys are registered on `window`, whose procedure hands their presses to on_hotkey.
    PageHotkeys(AppImpl& app, HWND window, core::Deliveries& deliveries)
        : app_(app), window_(window), deliveries_(deliveries) {}
    ~PageHotkeys();
    PageHotkeys(const PageHotkeys&) = delete;
    PageHotkeys& operator=(const PageHotkeys&) = delete;

    struct Request {
        std::string text;  // as the page wrote it; handed back with each press
        Shortcut shortcut;
    };

    // Registers every shortcut, or none when one cannot be had (already registered, held by
    // another program, or a key Windows has no code for).
    Result<void> add(const std::vector<Request>& shortcuts, const std::string& frame,
                     std::int64_t handler);
    void remove(const Shortcut& shortcut);
    bool registered(const Shortcut& shortcut) const;
    // Lets go of the keys of documents that have gone.
    void drop_gone_documents();
    void on_hotkey(WPARAM id);

  private:
    struct Grab {
        Request request;
        std::string frame;
        std::int64_t handler;
        UINT virtual_key;
        bool held = false;
        std::jthread release_watcher;
    };

    void released(int id);
    void deliver(const Grab& grab, bool pressed);

    AppImpl& app_;
    HWND window_;
    core::Deliveries& deliveries_;
    std::vector<Grab> grabs_;
    // Tells the releases posted to the UI thread whether this object is still there.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::win32
