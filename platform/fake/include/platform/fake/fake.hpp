#pragma once

// An in-memory backend for unit tests. Every operation appends an entry such as "main.show" to
// a journal, and any entry can be made to fail before it is attempted. The program's API is the
// core's, over the fake host (fake_services.hpp).

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/app.hpp"

namespace platform::core {
class ProgramApp;
}  // namespace platform::core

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

class FakeDeliveries;
class FakeServiceHost;

// The fake application: its windows, its journal, the fake host of the backend and the program's
// API over that host, as the program's handlers get it.
class FakeApp {
  public:
    explicit FakeApp(Context context);
    ~FakeApp();
    FakeApp(const FakeApp&) = delete;
    FakeApp& operator=(const FakeApp&) = delete;

    const Context& context() const { return context_; }
    App& program();
    FakeServiceHost& host() { return *host_; }

    // Creates a window as the platform does from a window definition.
    FakeWindow& add_window(const WindowConfig& config);
    // Registers a plug-in service as the platform does when the application is built.
    Result<void> add_plugin(Plugin plugin);
    FakeWindow* fake_window(std::string_view label);

    Journal& journal() { return journal_; }
    std::optional<int> exit_code() const { return exit_code_; }
    void exited(int code) { exit_code_ = code; }
    // Delivers a key event of a grabbed key as the system would.
    void shortcut_event(const Shortcut& shortcut, ShortcutState state);

  private:
    Context context_;
    Journal journal_;
    std::vector<std::unique_ptr<FakeWindow>> windows_;
    std::optional<int> exit_code_;
    std::unique_ptr<FakeDeliveries> deliveries_;
    std::unique_ptr<FakeServiceHost> host_;
    std::unique_ptr<core::ProgramApp> program_;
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
