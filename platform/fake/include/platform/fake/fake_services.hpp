#pragma once

// The fake backend's host: windows of a FakeApp, a fixed screen, and boxes, dialogs, keys, tray
// icons, folders and a current directory that a test sets up and reads back.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/notifications.hpp"
#include "platform/core/page_hotkeys.hpp"
#include "platform/core/service_requests.hpp"
#include "platform/core/services.hpp"
#include "platform/fake/fake.hpp"

namespace platform::fake {

// Keys and notifications that are always had: every grab is held, every notification shown with
// the next id.
class FakeKeys final : public core::PageHotkeys {
  public:
    using core::PageHotkeys::PageHotkeys;

  private:
    Result<void> grab(const core::HotkeyRequest&) override { return {}; }
    void release(const Shortcut&) override {}
};

class FakeNotificationDisplay final : public core::NotificationDisplay {
  public:
    void show(const std::string&, const std::string&, Shown done) override { done(++last_, {}); }
    void close(std::uint32_t) override {}

  private:
    std::uint32_t last_ = 0;
};

// Documents as a backend keeps them: a token belongs to the first page that uses it, and a
// document can be marked gone.
class FakeDeliveries final : public core::Deliveries {
  public:
    bool claim(std::string_view frame, const Caller& caller) override;
    bool knows(std::string_view frame) override {
        return frames.contains(frame) && !gone.contains(frame);
    }
    // Every token is of one document unless a test puts it in another.
    std::optional<std::uint64_t> document_of(std::string_view frame) override;
    void push(const std::string& frame, std::int64_t handler,
              core::DeliveryPayload payload) override;

    std::map<std::string, Caller, std::less<>> frames;
    std::set<std::string, std::less<>> gone;
    std::map<std::string, std::uint64_t, std::less<>> documents;
    std::vector<nlohmann::json> pushed;
};

// The notification area: the icons made (the program's and the pages'), by the order they came,
// with what each shows and how its menu reports a choice; and a refusal a test can set for the next
// icons and changes.
struct FakeTrayArea {
    struct Shown {
        core::TrayIconOwner owner;
        std::string id;
        core::TrayIconLook look;
        core::TrayIconEvents events;
        core::MenuChosen chosen;
    };
    std::map<int, Shown> icons;
    std::optional<std::string> refusal;
    int last = 0;

    // The icon of that owner and id, or null.
    Shown* find(core::TrayIconOwner owner, std::string_view id);
};

class FakeServiceHost final : public core::ServiceHost {
  public:
    FakeServiceHost(FakeApp& app, core::Deliveries& deliveries);

    const Context& context() const override { return app_.context(); }
    // Journalled "exit N"; the code is the application's.
    void exit(int code) override;
    // Journalled "wait Nms".
    void wait(std::chrono::milliseconds duration) override;
    // Nothing runs meanwhile: the player declines the open boxes, newest first, until answered.
    void wait_until(const std::function<bool()>& answered) override;
    bool has_plugin(PluginKind kind) const override { return plugins.contains(kind); }
    std::string engine_version() const override { return "2.44.3"; }
    Result<void> open_address(std::string_view address) override;

    Window* window(std::string_view label) override { return app_.fake_window(label); }
    std::string theme(Window&) override { return "dark"; }
    double scale_factor(Window&) override { return 2; }
    Result<core::WindowGeometry> geometry(Window& window) override;
    core::WindowFlags flags(Window& window) override;
    Result<void> unmaximize(Window& window) override;
    Result<void> move_window(Window& window, Position position) override;
    Result<core::Point> cursor_position(Window&) override { return cursor; }
    std::vector<core::MonitorFacts> monitors() override { return screen; }
    std::optional<core::MonitorFacts> current_monitor(Window&) override;
    std::optional<core::MonitorFacts> primary_monitor() override;
    std::optional<core::MonitorFacts> monitor_at(Window&, double x, double y) override;

    core::OpenBoxes& open_boxes() override { return open_boxes_now; }
    void show_box(std::string_view window_label, const core::MessageBoxRequest& box,
                  BoxDone done) override;
    void show_file_dialog(std::string_view window_label, const core::FileDialogRequest& request,
                          FilesDone done) override;

    // Journalled "grab_keys"; the keys' events come from press.
    Result<void> grab_keys(std::span<const Shortcut> shortcuts, KeyEvents events) override;
    // A press or release of a grabbed key, as the system reports it.
    void press(const Shortcut& shortcut, bool pressed);
    core::PageHotkeys& hotkeys() override { return *hotkey_service; }
    core::NotificationService& notifications() override { return *notification_service; }

    // The fake's own PNG: a PNG file's first 24 bytes (signature, header chunk with width and
    // height), then the pixels. Each call is counted in images_decoded.
    void decode_image(core::ImageFormat format, std::vector<std::uint8_t> bytes,
                      ImageDone done) override;
    int images_decoded = 0;

    // The program's icon is journalled "add_tray_icon ID".
    Result<std::unique_ptr<core::NativeTrayIcon>> add_tray_icon(
        core::TrayIconOwner owner, std::string_view id, core::TrayIconEvents events) override;
    Result<void> show_menu_bar(Window& window, const MenuLayout& bar,
                               core::MenuChosen chosen) override;
    void remove_menu_bar(Window& window) override;
    Result<void> popup_menu(Window& window, const MenuLayout& menu,
                            core::MenuChosen chosen) override;
    std::optional<std::chrono::milliseconds> since_page_input(Window&) override {
        return page_input_age;
    }

    std::optional<std::string> system_directory(core::SystemDirectory which) override;
    std::string current_directory(std::string_view device) override;

  private:
    void keep_open(std::string_view window_label, std::function<void()> cancel);

  public:
    std::set<PluginKind> plugins{PluginKind::notification, PluginKind::window_positioning,
                                 PluginKind::dialog, PluginKind::shell,
                                 PluginKind::global_shortcut};
    // When set, opening an address and moving a window fail with this text.
    std::optional<std::string> refusal;
    std::vector<std::string> opened;
    // Two monitors side by side, the first the primary one.
    std::vector<core::MonitorFacts> screen;
    // What the player answers to the next boxes and file dialogs (accept, and cancel, when none is
    // queued), and what was shown, with the label of the window it was shown over.
    std::deque<bool> box_answers;
    std::deque<Result<std::optional<std::vector<std::string>>>> file_answers;
    std::vector<std::pair<std::string, core::MessageBoxRequest>> boxes;
    std::vector<std::pair<std::string, core::FileDialogRequest>> file_dialogs;
    // When set, boxes and file dialogs stay open, listed among open_boxes_now under their
    // window, until they are dismissed (answered as declined or cancelled).
    bool boxes_stay_open = false;
    core::OpenBoxes open_boxes_now;
    // The system's folders; one that is not here does not exist.
    std::map<core::SystemDirectory, std::string> folders;
    std::map<std::string, std::string, std::less<>> current_directories;  // by device

    FakeTrayArea tray;
    // The menu bar each window shows, and the last menu popped up, each with how the player's
    // choice is reported; when menu_refusal is set, showing a menu fails with it.
    struct ShownMenu {
        MenuLayout layout;
        core::MenuChosen chosen;
    };
    std::map<std::string, ShownMenu, std::less<>> menu_bars;
    std::optional<ShownMenu> popup;
    // Where the pointer is, and how long ago the player clicked in the page.
    core::Point cursor{640, 360};
    std::optional<std::chrono::milliseconds> page_input_age = std::chrono::milliseconds{100};
    std::optional<std::string> menu_refusal;
    int menu_bar_builds = 0;
    // The program's keys, by the order they were grabbed, with how their events are reported.
    struct GrabbedKeys {
        std::vector<Shortcut> shortcuts;
        KeyEvents events;
    };
    std::vector<GrabbedKeys> grabbed;

    FakeKeys keys;
    FakeNotificationDisplay display;
    core::NotificationService notes;
    // The services the commands reach; a test may put its own in.
    core::PageHotkeys* hotkey_service = &keys;
    core::NotificationService* notification_service = &notes;

  private:
    // Journals the operation; fails when the journal or the refusal says so.
    Result<void> outcome(std::string operation) const;

    FakeApp& app_;
};

}  // namespace platform::fake
