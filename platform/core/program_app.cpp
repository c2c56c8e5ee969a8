/*
 * Passes the program's requests on to the host and brings the host's events back to the program's
 * own callbacks. Menus are plain values until an icon's update hands them to the native icon, and
 * a choice comes back as a number that selects an entry. System-wide keys arrive through a
 * callback bound to their service, where a flag per shortcut decides whether the handler hears of
 * them.
 */
#include "platform/core/program_app.hpp"

#include <algorithm>
#include <utility>

#include "platform/core/open_boxes.hpp"
#include "platform/core/service_requests.hpp"

namespace platform::core {

TrayIconLook program_tray_look(const Config& config, const TrayIconOptions& options) {
    return TrayIconLook{.tooltip = options.tooltip,
                        .title = config.product_name,
                        .icon = options.icon,
                        .menu_on_left_click = options.menu_on_left_click,
                        .menu = options.menu};
}

// The pointer is borrowed from this object; null tells the caller that the plugin is absent.
Positioner* ProgramApp::positioner() {
    return host_.has_plugin(PluginKind::window_positioning) ? &positioner_ : nullptr;
}

Dialogs* ProgramApp::dialogs() {
    return host_.has_plugin(PluginKind::dialog) ? &dialogs_ : nullptr;
}

bool ProgramApp::Boxes::ask(const MessageBox& box) {
    const MessageBoxRequest request{.title = box.caption,
                                    .message = box.text,
                                    .kind = box.kind,
                                    .buttons = BoxButtons::ok_cancel,
                                    .labels = {box.accept_label, box.decline_label}};
    // A refusal leaves accepted false, so a second flag is needed to tell it from a box still
    // open. The callback writes to both locals by reference, so this frame has to last until the
    // answer.
    bool answered = false;
    bool accepted = false;
    host_.show_box({}, request, [&answered, &accepted](bool accept) {
        answered = true;
        accepted = accept;
    });
    host_.wait_until([&answered] { return answered; });
    return accepted;
}

Result<MenuLayout> ProgramApp::create_menu_entry(std::string_view id, std::string_view label,
                                                 bool enabled) {
    return MenuLayout{.kind = MenuKind::entry,
                      .text = std::string(label),
                      .enabled = enabled,
                      .id = std::string(id)};
}

Result<MenuLayout> ProgramApp::create_check_entry(std::string_view id, std::string_view label,
                                                  bool enabled, bool checked) {
    return MenuLayout{.kind = MenuKind::check,
                      .text = std::string(label),
                      .enabled = enabled,
                      .checked = checked,
                      .id = std::string(id)};
}

// Entry i has the handle i + 1: how the host reports the one chosen.
Result<MenuLayout> ProgramApp::create_menu(std::vector<MenuLayout> entries) {
    std::int64_t rid = 0;
    for (MenuLayout& entry : entries) {
        // Numbering restarts for each menu and overwrites whatever rid the entry had: three
        // entries get 1, 2 and 3.
        entry.rid = ++rid;
    }
    return MenuLayout{.kind = MenuKind::menu, .entries = std::move(entries)};
}

Result<void> ProgramApp::add_tray_icon(TrayIconOptions options) {
    if (icon_) {
        return fail("the tray icon \"" + std::string(icon_->id()) +
                    "\" is already there; a program shows one");
    }
    // Copied first, because options is moved into the icon before the host needs the id.
    const std::string id = options.id;
    icon_ = std::make_unique<Icon>(*this, std::move(options));
    // The icon exists before its native part so that the event callback has an object to point to.
    TrayIconEvents events = [icon = icon_.get()](const TrayIconEvent& event) {
        icon->clicked(event);
    };
    auto native = host_.add_tray_icon(TrayIconOwner::program, id, std::move(events));
    if (!native) {
        // Without this the check at the top would refuse a later attempt after a failed one.
        icon_.reset();
        return std::unexpected(native.error());
    }
    return icon_->show(std::move(*native));
}

TrayIcon* ProgramApp::tray_icon(std::string_view id) {
    return icon_ && icon_->shown() && icon_->id() == id ? icon_.get() : nullptr;
}

Result<void> ProgramApp::Icon::show(std::unique_ptr<NativeTrayIcon> native) {
    // Must be stored before update, which dereferences native_.
    native_ = std::move(native);
    return update();
}

Result<void> ProgramApp::Icon::update() {
    // Sends the whole look again, menu included, so a change in options_ shows only after a call
    // to this.
    return native_->update(program_tray_look(app_.context().config, options_),
                           [this](std::int64_t rid) { chosen(rid); });
}

void ProgramApp::Icon::clicked(const TrayIconEvent& event) {
    if (options_.on_icon_event != nullptr) {
        options_.on_icon_event(*this, event);
    }
}

void ProgramApp::Icon::chosen(std::int64_t rid) {
    // With three entries, 0 and 4 are both ignored; 3 selects index 2.
    if (!options_.menu || rid < 1 || rid > std::ssize(options_.menu->entries)) {
        return;
    }
    // A reference into options_, so that the flipped mark is kept and goes out with the next
    // update.
    MenuLayout& entry = options_.menu->entries[static_cast<std::size_t>(rid - 1)];
    if (!entry.enabled) {
        return;
    }
    // The mark flips before the program hears of the choice, so that it reads the new state.
    if (entry.kind == MenuKind::check) {
        entry.checked = !entry.checked;
        // The result is dropped so that a failed redraw does not keep the choice from the program.
        static_cast<void>(update());
    }
    if (options_.on_menu_event != nullptr) {
        options_.on_menu_event(app_, MenuEvent{entry.id});
    }
}

Result<void> ProgramApp::add_shortcut_service(ShortcutService service) {
    // Held by pointer because the callback below keeps a reference to the service, which must stay
    // put when keys_ grows.
    keys_.push_back(std::make_unique<KeyService>(std::move(service)));
    KeyService& keys = *keys_.back();
    auto grabbed = host_.grab_keys(keys.service.shortcuts,
                                   [this, &keys](const Shortcut& shortcut, bool pressed) {
                                       key_event(keys, shortcut, pressed);
                                   });
    if (!grabbed) {
        // The failed service is the newest one, so taking off the last removes it.
        keys_.pop_back();
    }
    return grabbed;
}

// A system-wide key is taken before any window sees it: while one of the program's boxes is
// open the keys obey route_key_press, so that Escape answers the box and F11 leaves the window
// behind it alone.
void ProgramApp::key_event(KeyService& keys, const Shortcut& shortcut, bool pressed) {
    const auto& shortcuts = keys.service.shortcuts;
    const auto found = std::ranges::find(shortcuts, shortcut);
    if (found == shortcuts.end()) {
        return;
    }
    std::atomic<bool>& swallowed =
        keys.swallowed[static_cast<std::size_t>(found - shortcuts.begin())];
    if (pressed) {
        const KeyRoute route = route_key_press(shortcut, host_.open_boxes().any());
        // Decided on the press and remembered for the release. When Escape closes the last box,
        // its release arrives with no box open, yet the handler must not see a release without its
        // press.
        swallowed = route != KeyRoute::handler;
        if (route == KeyRoute::box) {
            host_.open_boxes().dismiss_newest();
        }
    }
    if (swallowed) {
        return;
    }
    keys.service.handler(
        *this, shortcut,
        ShortcutEvent{shortcut.id(), pressed ? ShortcutState::pressed : ShortcutState::released});
}

}  // namespace platform::core
