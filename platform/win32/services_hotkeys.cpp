// Page shortcuts as hotkeys of the application's message window.
#include "services_hotkeys.hpp"

#include <algorithm>

#include "app.hpp"
#include "hotkeys.hpp"
#include "services.hpp"
#include "text.hpp"

namespace platform::win32 {

namespace {

int hotkey_id(const Shortcut& shortcut) {
    return page_hotkey_ids + static_cast<int>(shortcut.id());
}

}  // namespace

PageHotkeys::~PageHotkeys() {
    *alive_ = false;
    for (const Key& key : keys_) {
        UnregisterHotKey(window_, hotkey_id(key.shortcut));
    }
    // Each watcher is stopped and joined as its key goes.
}

Result<void> PageHotkeys::grab(const core::HotkeyRequest& request) {
    const auto vk = register_hotkey(window_, hotkey_id(request.shortcut), request.shortcut,
                                    request.text);
    if (!vk) {
        return std::unexpected(vk.error());
    }
    keys_.push_back({request.shortcut, *vk, {}});
    return {};
}

void PageHotkeys::release(const Shortcut& shortcut) {
    std::erase_if(keys_, [&](const Key& key) {
        if (!(key.shortcut == shortcut)) {
            return false;
        }
        UnregisterHotKey(window_, hotkey_id(shortcut));
        return true;
    });
}

void PageHotkeys::on_hotkey(WPARAM id) {
    const auto key = std::ranges::find_if(keys_, [id](const Key& candidate) {
        return static_cast<WPARAM>(hotkey_id(candidate.shortcut)) == id;
    });
    if (key == keys_.end() || !report(key->shortcut, true)) {
        return;  // a repeat of a held key
    }
    // The previous watcher has handed over its release and is ending, so this join is short.
    key->release_watcher = watch_release(
        key->virtual_key, [this, alive = std::weak_ptr(alive_), hotkey = static_cast<int>(id)] {
            app_.post([this, alive, hotkey] {
                if (!alive.expired()) {
                    released(hotkey);
                }
            });
        });
}

void PageHotkeys::released(int id) {
    const auto key = std::ranges::find_if(
        keys_, [id](const Key& candidate) { return hotkey_id(candidate.shortcut) == id; });
    if (key != keys_.end()) {
        report(key->shortcut, false);
    }
}

}  // namespace platform::win32
