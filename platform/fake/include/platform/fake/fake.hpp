#pragma once

// An in-memory backend for unit tests. Every operation appends an entry such as "main.show" to
// a journal, and any entry can be made to fail before it is attempted.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/app.hpp"

namespace platform::fake {

class Journal {
  public:
    // Records the entry; fails when the entry was marked as failing.
    Result<void> record(std::string entry);
    void fail(std::string entry) { failing_.insert(std::move(entry)); }
    const std::vector<std::string>& entries() const { return entries_; }
    void clear() { entries_.clear(); }

  private:
    std::vector<std::string> entries_;
    std::set<std::string, std::less<>> failing_;
};

class FakeApp;
class FakeWindow;

class FakeNativeWebView final : public NativeWebView {
  public:
    explicit FakeNativeWebView(FakeWindow& window) : window_(window) {}
    Result<void> set_audio_muted(bool muted) override;
    bool audio_muted() const { return muted_; }
    // Every value asked for, including those whose setting failed.
    const std::vector<bool>& mute_requests() const { return requests_; }

  private:
    FakeWindow& window_;
    bool muted_ = false;
    std::vector<bool> requests_;
};

class FakeWebView final : public WebView {
  public:
    explicit FakeWebView(FakeWindow& window) : window_(window), native_(window) {}
    Window& window() override;
    Result<void> evaluate_script(std::string_view script) override;
    Result<void> with_native(void (*fn)(NativeWebView&)) override;

    const std::vector<std::string>& evaluated_scripts() const { return scripts_; }
    const FakeNativeWebView& native() const { return native_; }

  private:
    FakeWindow& window_;
    FakeNativeWebView native_;
    std::vector<std::string> scripts_;
};

class FakeWindow final : public Window {
  public:
    FakeWindow(FakeApp& app, const WindowConfig& config);

    std::string_view label() const override { return label_; }
    App& app() override;
    WebView& webview() override { return webview_; }
    const FakeWebView& fake_webview() const { return webview_; }
    Result<void> show() override;
    Result<void> hide() override;
    Result<void> focus() override;
    Result<void> minimize() override;
    Result<void> unminimize() override;
    Result<std::string> title() const override;
    Result<void> set_title(std::string_view title) override;
    Result<bool> is_maximizable() const override;
    Result<void> set_maximizable(bool maximizable) override;
    Result<bool> is_resizable() const override;
    Result<void> set_resizable(bool resizable) override;
    Result<void> maximize() override;
    Result<bool> is_fullscreen() const override;
    Result<void> set_fullscreen(bool fullscreen) override;

    // The window's state as the player would see it.
    bool visible() const { return visible_; }
    bool focused() const { return focused_; }
    bool minimized() const { return minimized_; }
    bool maximized() const { return maximized_; }
    bool fullscreen() const { return fullscreen_; }
    bool maximizable() const { return maximizable_; }
    bool resizable() const { return resizable_; }
    const std::string& current_title() const { return title_; }
    std::optional<Position> position() const { return position_; }
    void place(Position position) { position_ = position; }
    // Back from maximized, as the window's frame does it.
    void unmaximize() { maximized_ = false; }

    Journal& journal() const;

  private:
    Result<void> record(std::string_view operation) const;

    FakeApp& app_;
    std::string label_;
    FakeWebView webview_;
    std::string title_;
    bool visible_;
    bool focused_ = false;
    bool minimized_ = false;
    bool maximized_ = false;
    bool fullscreen_ = false;
    bool maximizable_;
    bool resizable_;
    std::optional<Position> position_;
};

class FakeTrayIcon final : public TrayIcon {
  public:
    FakeTrayIcon(FakeApp& app, TrayIconOptions options) : app_(app), options_(std::move(options)) {}
    std::string_view id() const override { return options_.id; }
    App& app() override;
    const TrayIconOptions& options() const { return options_; }

  private:
    FakeApp& app_;
    TrayIconOptions options_;
};

class FakeApp final : public App {
  public:
    explicit FakeApp(Context context);

    const Context& context() const override { return context_; }
    Window* window(std::string_view label) override;
    Positioner* positioner() override;
    Dialogs* dialogs() override;
    void exit(int code) override;
    Result<void> add_shortcut_service(ShortcutService service) override;
    void wait(std::chrono::milliseconds duration) override;
    Result<MenuEntry> create_menu_entry(std::string_view id, std::string_view label,
                                        bool enabled) override;
    Result<MenuEntry> create_check_entry(std::string_view id, std::string_view label, bool enabled,
                                         bool checked) override;
    Result<Menu> create_menu(std::vector<MenuEntry> entries) override;
    Result<void> add_tray_icon(TrayIconOptions options) override;
    TrayIcon* tray_icon(std::string_view id) override;
    Result<void> open_address(std::string_view address) override;

    // Creates a window as the platform does from a window definition.
    FakeWindow& add_window(const WindowConfig& config);
    // Registers a plug-in service as the platform does when the application is built.
    Result<void> add_plugin(Plugin plugin);
    FakeWindow* fake_window(std::string_view label);

    Journal& journal() { return journal_; }
    std::optional<int> exit_code() const { return exit_code_; }
    const std::vector<ShortcutService>& shortcut_services() const { return shortcut_services_; }
    // Delivers a key event of a registered shortcut as the service would.
    void shortcut_event(const Shortcut& shortcut, ShortcutState state);
    FakeTrayIcon* fake_tray_icon(std::string_view id);
    const std::vector<std::string>& opened_addresses() const { return opened_addresses_; }
    // What the player answers to the next message boxes (accept when nothing is queued), and
    // the boxes shown so far (none without the dialog plugin).
    void answer_next_box(bool accept) { box_answers_.push_back(accept); }
    const std::vector<MessageBox>& shown_boxes() const;

  private:
    class FakePositioner final : public Positioner {
      public:
        explicit FakePositioner(FakeApp& app) : app_(app) {}
        Result<void> move_window(Window& window, Position position) override;

      private:
        FakeApp& app_;
    };

    class FakeDialogs final : public Dialogs {
      public:
        explicit FakeDialogs(FakeApp& app) : app_(app) {}
        bool ask(const MessageBox& box) override;
        std::vector<MessageBox> shown;

      private:
        FakeApp& app_;
    };

    Context context_;
    Journal journal_;
    std::vector<std::unique_ptr<FakeWindow>> windows_;
    std::optional<FakePositioner> positioner_;
    std::optional<int> exit_code_;
    std::vector<ShortcutService> shortcut_services_;
    std::optional<FakeDialogs> dialogs_;
    std::vector<bool> box_answers_;
    std::vector<std::unique_ptr<FakeTrayIcon>> tray_icons_;
    std::vector<std::string> opened_addresses_;
};

// A context with one window definition, for tests that do not need the real configuration.
Context test_context(std::vector<WindowConfig> windows);

// How run_application behaves in the next run, and what it saw.
struct RunScript {
    std::vector<std::string> failing;  // journal entries that fail
    // Stands in for the event loop: called with the built application; its result ends the run.
    Result<int> (*event_loop)(FakeApp&) = nullptr;
};

struct RunRecord {
    Assembly assembly;
    std::vector<std::string> journal;
    std::optional<Context> context;
};

// Sets up the next run and forgets the last one.
void script_next_run(RunScript script);
const RunRecord& last_run();

}  // namespace platform::fake
