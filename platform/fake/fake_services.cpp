/*
 * Stands in for the desktop services with plain data that tests set and read. Queued answers,
 * refusals, folders and monitors go in; opened addresses, boxes, menus, tray icons and pushed
 * messages come out. Some operations also pass through the app's journal, which can make them
 * fail. Boxes and dialogs answer at once, unless boxes_stay_open is set; then they wait in
 * open_boxes_now until dismissed, which wait_until does from the newest back.
 */
#include "platform/fake/fake_services.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "platform/core/document_frames.hpp"

namespace platform::fake {

namespace {

FakeWindow& fake(Window& window) {
    // The cast is unchecked, so each window handed to this host must be a FakeWindow.
    return static_cast<FakeWindow&>(window);
}

// The right and bottom edges are outside, so neighbouring monitors never share a point: x = 2560
// belongs to the second one and not to the primary, which covers 0 to 2559.
bool holds(const core::Rect& area, double x, double y) {
    return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}

}  // namespace

FakeServiceHost::FakeServiceHost(FakeApp& app, core::Deliveries& deliveries)
    : screen{{"Primary", {0, 0, 2560, 1440}, {0, 0, 2560, 1400}, 2},
             {std::nullopt, {2560, 0, 1920, 1080}, {2560, 0, 1920, 1080}, 1}},
      keys(deliveries),
      notes(display, deliveries),
      app_(app) {}

bool FakeDeliveries::claim(std::string_view frame, const Caller& caller) {
    if (!valid_frame(frame)) {
        return false;
    }
    // The first caller keeps the frame, as try_emplace leaves an existing entry alone. A later
    // claim succeeds only from the same page.
    const auto [found, added] = frames.try_emplace(std::string(frame), caller);
    return added || core::same_page(found->second, caller);
}

std::optional<std::uint64_t> FakeDeliveries::document_of(std::string_view frame) {
    if (!knows(frame)) {
        return std::nullopt;
    }
    const auto found = documents.find(frame);
    // A known frame with no entry of its own is on document 1.
    return found == documents.end() ? 1 : found->second;
}

void FakeDeliveries::push(const std::string& frame, std::int64_t handler,
                          core::DeliveryPayload payload) {
    std::string text;
    payload.append_to(text);
    // The payload is parsed back so that tests compare values and not text; text that is not JSON
    // throws here.
    pushed.push_back(
        {{"frame", frame}, {"handler", handler}, {"payload", nlohmann::json::parse(text)}});
}

FakeTrayArea::Shown* FakeTrayArea::find(core::TrayIconOwner owner, std::string_view id) {
    for (auto& [key, icon] : icons) {
        // The owner is part of the match, so the program and a page can use the same id.
        if (icon.owner == owner && icon.id == id) {
            return &icon;
        }
    }
    return nullptr;
}

// The entry is written first, so a refused operation still shows in the journal. A journal failure
// wins over the refusal, which stays set for later calls.
Result<void> FakeServiceHost::outcome(std::string operation) const {
    if (auto recorded = app_.journal().record(std::move(operation)); !recorded) {
        return recorded;
    }
    if (refusal) {
        return fail(*refusal);
    }
    return {};
}

void FakeServiceHost::exit(int code) {
    // Scripting the entry to fail, for instance "exit 3", keeps the app from being marked as
    // exited.
    if (app_.journal().record("exit " + std::to_string(code))) {
        app_.exited(code);
    }
}

void FakeServiceHost::wait(std::chrono::milliseconds duration) {
    static_cast<void>(app_.journal().record("wait " + std::to_string(duration.count()) + "ms"));
}

void FakeServiceHost::wait_until(const std::function<bool()>& answered) {
    // The answer is checked before a box is dismissed, so no more are closed than needed, and the
    // loop ends when none are left.
    while (!answered() && open_boxes_now.dismiss_newest()) {
    }
}

Result<void> FakeServiceHost::grab_keys(std::span<const Shortcut> shortcuts, KeyEvents events) {
    if (auto recorded = app_.journal().record("grab_keys"); !recorded) {
        return recorded;
    }
    grabbed.push_back({{shortcuts.begin(), shortcuts.end()}, std::move(events)});
    // Grabbing keys marks the shortcut plugin as present even if add_plugin was never called for
    // it.
    plugins.insert(PluginKind::global_shortcut);
    return {};
}

void FakeServiceHost::press(const Shortcut& shortcut, bool pressed) {
    // Grabs add up, so one press reaches every holder of that shortcut.
    for (const auto& held : grabbed) {
        if (std::ranges::find(held.shortcuts, shortcut) != held.shortcuts.end()) {
            held.events(shortcut, pressed);
        }
    }
}

Result<void> FakeServiceHost::open_address(std::string_view address) {
    // The address is kept before the outcome is known, so refused ones are listed too.
    opened.emplace_back(address);
    return outcome("open_address");
}

Result<core::WindowGeometry> FakeServiceHost::geometry(Window& window) {
    // A hidden window stands for one without a surface, which lets tests reach the error path of
    // the geometry commands.
    if (!fake(window).visible()) {
        return fail("the window has no surface yet");
    }
    // One rectangle encloses the other with 4 pixels left, right and below and 30 above: 80 - 50 =
    // 30, and 50 + 894 is 4 more than 80 + 860.
    return core::WindowGeometry{{100, 80, 1200, 860}, {96, 50, 1208, 894}};
}

core::WindowFlags FakeServiceHost::flags(Window& window) {
    const FakeWindow& shown = fake(window);
    return {
        .closable = true,
        .decorated = true,
        .focused = shown.focused(),
        .maximized = shown.visible() && shown.maximized(),
        .minimizable = true,
        .minimized = shown.minimized(),
        .visible = shown.visible(),
    };
}

Result<void> FakeServiceHost::unmaximize(Window& window) {
    fake(window).unmaximize();
    return {};
}

Result<void> FakeServiceHost::move_window(Window& window, Position position) {
    // The window moves only after the outcome is good; a refusal leaves its position as it was.
    if (auto refused = outcome(std::string(window.label()) + ".move_window"); !refused) {
        return refused;
    }
    fake(window).place(position);
    return {};
}

std::optional<core::MonitorFacts> FakeServiceHost::current_monitor(Window&) {
    return primary_monitor();
}

std::optional<core::MonitorFacts> FakeServiceHost::primary_monitor() {
    // The first entry of the list counts as primary, so a test that empties the list gets none.
    return screen.empty() ? std::nullopt : std::optional(screen.front());
}

std::optional<core::MonitorFacts> FakeServiceHost::monitor_at(Window&, double x, double y) {
    for (const auto& monitor : screen) {
        if (holds(monitor.area, x, y)) {
            return monitor;
        }
    }
    return std::nullopt;
}

// The callback needs the id that open returns only after taking the callback, so both share a slot
// that is filled in afterwards.
void FakeServiceHost::keep_open(std::string_view window_label, std::function<void()> cancel) {
    auto id = std::make_shared<core::OpenBoxes::Id>();
    *id = open_boxes_now.open(
        [this, id, cancel = std::move(cancel)] {
            // The box leaves the list before cancel runs, so code called from there no longer
            // finds it open.
            open_boxes_now.close(*id);
            cancel();
        },
        std::string(window_label));
}

void FakeServiceHost::show_box(std::string_view window_label, const core::MessageBoxRequest& box,
                               BoxDone done) {
    static_cast<void>(app_.journal().record("show_box"));
    boxes.emplace_back(window_label, box);
    if (boxes_stay_open) {
        keep_open(window_label, [done = std::move(done)] { done(false); });
        return;
    }
    // With no queued answer a box is accepted. A queue holding one false refuses the first box and
    // accepts the second.
    bool accept = true;
    if (!box_answers.empty()) {
        accept = box_answers.front();
        box_answers.pop_front();
    }
    // The answer is already off the queue, so a box opened from inside done takes the next one.
    done(accept);
}

void FakeServiceHost::show_file_dialog(std::string_view window_label,
                                       const core::FileDialogRequest& request, FilesDone done) {
    file_dialogs.emplace_back(window_label, request);
    if (boxes_stay_open) {
        keep_open(window_label, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    // Unlike a message box, a file dialog with nothing queued counts as cancelled.
    Result<std::optional<std::vector<std::string>>> answer = std::nullopt;
    if (!file_answers.empty()) {
        answer = std::move(file_answers.front());
        file_answers.pop_front();
    }
    done(std::move(answer));
}

namespace {

class FakePageTrayIcon final : public core::NativeTrayIcon {
  public:
    FakePageTrayIcon(FakeTrayArea& area, int key) : area_(area), key_(key) {}
    // Dropping the icon object takes its entry out of the area, so the area must outlive it. A
    // copy would erase the same entry too, hence the deleted copies.
    ~FakePageTrayIcon() override { area_.icons.erase(key_); }
    FakePageTrayIcon(const FakePageTrayIcon&) = delete;
    FakePageTrayIcon& operator=(const FakePageTrayIcon&) = delete;

    Result<void> update(const core::TrayIconLook& look, core::MenuChosen chosen) override {
        // A refused update leaves the earlier look and handler in place.
        if (area_.refusal) {
            return fail(*area_.refusal);
        }
        auto& shown = area_.icons.at(key_);
        shown.look = look;
        shown.chosen = std::move(chosen);
        // Set by the first update that succeeds; an icon that was only added is not yet shown.
        shown_ = true;
        return {};
    }
    bool shown() const override { return shown_; }

  private:
    FakeTrayArea& area_;
    int key_;
    bool shown_ = false;
};

}  // namespace

Result<std::unique_ptr<core::NativeTrayIcon>> FakeServiceHost::add_tray_icon(
    core::TrayIconOwner owner, std::string_view id, core::TrayIconEvents events) {
    // Only the program's own icons go into the journal; for a page's icon tray.refusal alone
    // decides.
    if (owner == core::TrayIconOwner::program) {
        if (auto recorded = app_.journal().record("add_tray_icon " + std::string(id)); !recorded) {
            return std::unexpected(recorded.error());
        }
    }
    if (tray.refusal) {
        return fail(*tray.refusal);
    }
    // Each icon gets a fresh key, so two with the same id keep separate entries and dropping one
    // leaves the other.
    const int key = ++tray.last;
    tray.icons.emplace(key, FakeTrayArea::Shown{owner, std::string(id), {}, std::move(events), {}});
    return std::make_unique<FakePageTrayIcon>(tray, key);
}

namespace {

Result<ImagePixels> decode_fake(core::ImageFormat format, std::span<const std::uint8_t> bytes) {
    constexpr std::size_t header = 24;
    const auto size = core::read_image_header(bytes);
    if (format != core::ImageFormat::png || !size) {
        return fail("the image cannot be decoded");
    }
    // The size is checked before it is narrowed to int and multiplied below.
    if (auto allowed = core::check_image_size(size->width, size->height); !allowed) {
        return std::unexpected(allowed.error());
    }
    const auto width = static_cast<int>(size->width);
    const auto height = static_cast<int>(size->height);
    // The bytes after the header are taken as raw pixels, four each, so a 2 by 2 image must be 24
    // + 16 = 40 bytes long.
    if (bytes.size() - header != static_cast<std::size_t>(width) * height * 4) {
        return fail("the image cannot be decoded");
    }
    return ImagePixels{width, height, {bytes.begin() + header, bytes.end()}};
}

}  // namespace

// At once: the unit tests need no second thread.
void FakeServiceHost::decode_image(core::ImageFormat format, std::vector<std::uint8_t> bytes,
                                   ImageDone done) {
    ++images_decoded;
    done(decode_fake(format, bytes));
}

Result<void> FakeServiceHost::show_menu_bar(Window& window, const MenuLayout& bar,
                                            core::MenuChosen chosen) {
    if (menu_refusal) {
        return fail(*menu_refusal);
    }
    ++menu_bar_builds;
    // A new bar replaces the window's old one, while menu_bar_builds goes on counting, so a test
    // can tell a rebuild from a single build.
    menu_bars.insert_or_assign(std::string(window.label()), ShownMenu{bar, std::move(chosen)});
    return {};
}

void FakeServiceHost::remove_menu_bar(Window& window) {
    menu_bars.erase(std::string(window.label()));
}

Result<void> FakeServiceHost::popup_menu(Window&, const MenuLayout& menu, core::MenuChosen chosen) {
    if (menu_refusal) {
        return fail(*menu_refusal);
    }
    // Only the latest popup is kept.
    popup = ShownMenu{menu, std::move(chosen)};
    return {};
}

std::optional<std::string> FakeServiceHost::system_directory(core::SystemDirectory which) {
    const auto found = folders.find(which);
    return found == folders.end() ? std::nullopt : std::optional(found->second);
}

std::string FakeServiceHost::current_directory(std::string_view device) {
    const auto found = current_directories.find(device);
    // A device without an entry gives an empty string, not an error.
    return found == current_directories.end() ? std::string() : found->second;
}

}  // namespace platform::fake
