/*
 * Runs an assembled program without a real desktop. run_application builds a FakeApp from the
 * context, adds plugins, creates windows, runs setup and then the scripted event loop. Operations
 * write an entry to the app's journal first, and an entry scripted to fail makes its operation
 * return an error. The script and the record of the last run are globals, so script_next_run must
 * come before the run and last_run is read after it.
 */
#include "platform/fake/fake.hpp"

#include <algorithm>
#include <utility>

#include "platform/core/program_app.hpp"
#include "platform/fake/fake_services.hpp"

namespace platform::fake {

Result<void> Journal::record(std::string entry) {
    // Looked up before the entry is moved away on the next line. A failing entry is still written,
    // so with "main.show" scripted to fail the journal holds it and the error reads "main.show
    // failed".
    const bool fails = failing_.contains(entry);
    entries_.push_back(std::move(entry));
    if (fails) {
        return platform::fail(entries_.back() + " failed");
    }
    return {};
}

Result<void> FakeNativeWebView::set_audio_muted(bool muted) {
    // Kept even when the journal fails the call, so requests_ shows what was asked and muted_ what
    // took effect.
    requests_.push_back(muted);
    auto recorded = window_.journal().record(std::string(window_.label()) + ".set_audio_muted");
    if (recorded) {
        muted_ = muted;
    }
    return recorded;
}

Window& FakeWebView::window() {
    return window_;
}

Result<void> FakeWebView::evaluate_script(std::string_view script) {
    auto recorded = window_.journal().record(std::string(window_.label()) + ".evaluate_script");
    if (recorded) {
        scripts_.emplace_back(script);
    }
    return recorded;
}

Result<void> FakeWebView::with_native(void (*fn)(NativeWebView&)) {
    auto recorded = window_.journal().record(std::string(window_.label()) + ".with_native");
    if (recorded) {
        // Runs before with_native returns, and not at all when the journal entry fails.
        fn(native_);
    }
    return recorded;
}

FakeWindow::FakeWindow(FakeApp& app, const WindowConfig& config)
    : app_(app),
      label_(config.label),
      webview_(*this),
      title_(config.title),
      visible_(config.visible),
      maximizable_(config.maximizable),
      resizable_(config.resizable) {}

App& FakeWindow::app() {
    return app_.program();
}

Journal& FakeWindow::journal() const {
    return app_.journal();
}

// Entries have the form label.operation, such as "main.set_title"; a script must use the same
// spelling to make one fail.
Result<void> FakeWindow::record(std::string_view operation) const {
    return journal().record(label_ + "." + std::string(operation));
}

Result<void> FakeWindow::show() {
    // The argument is evaluated first, so the entry is in the journal before visible_ can change.
    // The other window operations follow this order.
    return then(record("show"), [this] { visible_ = true; });
}

Result<void> FakeWindow::hide() {
    return then(record("hide"), [this] { visible_ = false; });
}

Result<void> FakeWindow::focus() {
    return then(record("focus"), [this] { focused_ = true; });
}

Result<void> FakeWindow::minimize() {
    return then(record("minimize"), [this] { minimized_ = true; });
}

Result<void> FakeWindow::unminimize() {
    return then(record("unminimize"), [this] { minimized_ = false; });
}

Result<std::string> FakeWindow::title() const {
    return then(record("title"), [this] { return title_; });
}

Result<void> FakeWindow::set_title(std::string_view title) {
    return then(record("set_title"), [this, title] { title_ = title; });
}

Result<bool> FakeWindow::is_maximizable() const {
    return then(record("is_maximizable"), [this] { return maximizable_; });
}

Result<void> FakeWindow::set_maximizable(bool maximizable) {
    return then(record("set_maximizable"), [this, maximizable] { maximizable_ = maximizable; });
}

Result<bool> FakeWindow::is_resizable() const {
    return then(record("is_resizable"), [this] { return resizable_; });
}

Result<void> FakeWindow::set_resizable(bool resizable) {
    return then(record("set_resizable"), [this, resizable] { resizable_ = resizable; });
}

Result<void> FakeWindow::maximize() {
    return then(record("maximize"), [this] { maximized_ = true; });
}

Result<bool> FakeWindow::is_fullscreen() const {
    return then(record("is_fullscreen"), [this] { return fullscreen_; });
}

Result<void> FakeWindow::set_fullscreen(bool fullscreen) {
    return then(record("set_fullscreen"), [this, fullscreen] { fullscreen_ = fullscreen; });
}

// The host needs the deliveries and the program needs the host, so they are built in that order.
FakeApp::FakeApp(Context context)
    : context_(std::move(context)),
      deliveries_(std::make_unique<FakeDeliveries>()),
      host_(std::make_unique<FakeServiceHost>(*this, *deliveries_)),
      program_(std::make_unique<core::ProgramApp>(*host_)) {
    // Services come as the platform initialises them (add_plugin).
    host_->plugins.clear();
}

// Destroying a unique_ptr needs the complete type, which the includes of this file provide.
FakeApp::~FakeApp() = default;

App& FakeApp::program() {
    return *program_;
}

FakeWindow* FakeApp::fake_window(std::string_view label) {
    for (auto& window : windows_) {
        if (window->label() == label) {
            return window.get();
        }
    }
    return nullptr;
}

void FakeApp::shortcut_event(const Shortcut& shortcut, ShortcutState state) {
    host_->press(shortcut, state == ShortcutState::pressed);
}

FakeWindow& FakeApp::add_window(const WindowConfig& config) {
    // Windows are held by pointer, so the returned reference stays valid when the list grows.
    windows_.push_back(std::make_unique<FakeWindow>(*this, config));
    return *windows_.back();
}

Result<void> FakeApp::add_plugin(Plugin plugin) {
    auto recorded = journal_.record("init " + std::string(plugin_name(plugin.kind)));
    if (recorded) {
        // Only a plugin whose init entry succeeded counts as present with the host.
        host_->plugins.insert(plugin.kind);
    }
    return recorded;
}

Context test_context(std::vector<WindowConfig> windows) {
    Config config;
    config.product_name = "Velmoria";
    config.description = "Velmoria";
    config.version = "1.2.5";
    config.identifier = "qelt.korvessa.example";
    config.windows = std::move(windows);
    return Context{std::move(config), Version{1, 2, 5},
                   ImagePixels{32, 32, std::vector<std::uint8_t>(std::size_t{32} * 32 * 4, 0xff)}};
}

namespace {

RunScript next_script;
RunRecord record;

// The first failure ends the run, so the journal stops at the failing step. With one window "main"
// and a setup, the entries after the plugins are "create window main", "setup" and "event loop".
Result<int> build_and_loop(FakeApp& app, const Assembly& assembly) {
    for (const Plugin& plugin : assembly.plugins) {
        if (auto added = app.add_plugin(plugin); !added) {
            return std::unexpected(added.error());
        }
    }
    for (const WindowConfig& window : app.context().config.windows) {
        if (auto created = app.journal().record("create window " + window.label); !created) {
            return std::unexpected(created.error());
        }
        app.add_window(window);
    }
    if (assembly.setup != nullptr) {
        // The result is dropped on purpose: only what setup itself returns can end the run here.
        static_cast<void>(app.journal().record("setup"));
        if (auto done = assembly.setup(app.program()); !done) {
            return std::unexpected(done.error());
        }
    }
    if (auto looped = app.journal().record("event loop"); !looped) {
        return std::unexpected(looped.error());
    }
    // Without a scripted loop the run ends at once with the code the program exited with, or 0
    // when it never did.
    return next_script.event_loop != nullptr ? next_script.event_loop(app)
                                             : Result<int>(app.exit_code().value_or(0));
}

}  // namespace

void script_next_run(RunScript script) {
    // Also clears the record, so a test cannot read the run before by mistake.
    next_script = std::move(script);
    record = RunRecord{};
}

const RunRecord& last_run() {
    return record;
}

}  // namespace platform::fake

namespace platform {

Result<int> run_application(Assembly assembly, Context context) {
    using namespace fake;
    // The context is copied here because the next line moves it. The assembly is moved, so the run
    // below uses the one in the record.
    record = RunRecord{std::move(assembly), {}, context};
    FakeApp app(std::move(context));
    // Must come before build_and_loop, since an entry is checked only at the moment it is
    // recorded.
    for (const auto& entry : next_script.failing) {
        app.journal().fail(entry);
    }
    auto result = build_and_loop(app, record.assembly);
    record.journal = app.journal().entries();
    // A script serves one run; the next starts with no failures and no loop.
    next_script = RunScript{};
    return result;
}

}  // namespace platform
