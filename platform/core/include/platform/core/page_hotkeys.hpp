#pragma once

// Keyboard shortcuts that pages register, system-wide, with a handler in the page: the
// service's commands (is_registered, register, unregister) and which document holds which
// shortcut. A backend grabs and lets go of the keys and reports their presses and releases.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/services.hpp"
#include "platform/error.hpp"
#include "platform/shortcuts.hpp"

namespace platform::core {

// What a backend answers when it cannot take a page's shortcut (TEXT: the shortcut as the page
// wrote it); the hotkey commands' rows list them.
inline constexpr std::string_view shortcut_held = "the shortcut TEXT is held by another program";
inline constexpr std::string_view shortcuts_need_x11 = "system-wide shortcuts need an X11 display";

// A shortcut as the page wrote it; the text is handed back with each press.
struct HotkeyRequest {
    std::string text;
    Shortcut shortcut;

    friend bool operator==(const HotkeyRequest&, const HotkeyRequest&) = default;
};

// Why a page may not register the shortcut (`text` as the page wrote it); nullopt when it may. It
// needs Ctrl, Alt or Super, or is one of F1 to F24, so that no page takes the keys typed into
// other programs, and it is none of the editing and desktop chords that the player relies on
// everywhere (copy and paste, switching and closing windows, locking the screen, the consoles).
std::optional<std::string> page_refusal(const Shortcut& shortcut, std::string_view text);

class PageHotkeys {
  public:
    static constexpr std::size_t per_document = 16;

    explicit PageHotkeys(Deliveries& deliveries) : deliveries_(deliveries) {}
    PageHotkeys(const PageHotkeys&) = delete;
    PageHotkeys& operator=(const PageHotkeys&) = delete;

    // The service's commands.
    void is_registered(const Call& call);
    void register_keys(const Call& call);
    void unregister(const Call& call);
    // Lets go of the keys of documents that have gone.
    void drop_gone_documents();

  protected:
    ~PageHotkeys() = default;

    // Readies the backend for grabbing, before the first shortcut of a register call.
    virtual Result<void> start() { return {}; }
    // Takes the shortcut's key system-wide; the error tells the page why it cannot be had.
    virtual Result<void> grab(const HotkeyRequest& request) = 0;
    virtual void release(const Shortcut& shortcut) = 0;
    // Hands a press or release to the document that holds the shortcut; false (nothing handed
    // on) when no document holds it or the key is in that state already.
    bool report(const Shortcut& shortcut, bool pressed);

  private:
    struct Holder {
        HotkeyRequest request;
        PageCallback callback;
        bool held = false;
    };

    // Grabs every shortcut, or none when one cannot be had.
    Result<void> add(const std::vector<HotkeyRequest>& requests, const PageCallback& callback);
    void remove(const Shortcut& shortcut);
    bool registered(const Shortcut& shortcut) const;

    Deliveries& deliveries_;
    std::vector<Holder> holders_;
};

}  // namespace platform::core
