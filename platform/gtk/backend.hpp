#pragma once

// The GTK 3 + WebKitGTK backend's own types. Only this folder sees them.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gobject.hpp"
#include "platform/app.hpp"
#include "platform/core/open_boxes.hpp"
#include "platform/core/plugin_registry.hpp"
#include "platform/core/program_app.hpp"

namespace platform::gtk {

class AppImpl;
class Bridge;
class GtkServices;
class PageRecovery;
class PolledDeliveries;
class Tray;
class WindowImpl;

class NativeWebViewImpl final : public NativeWebView {
  public:
    explicit NativeWebViewImpl(WebKitWebView* view) : view_(view) {}
    Result<void> set_audio_muted(bool muted) override;

  private:
    WebKitWebView* view_;
};

class WebViewImpl final : public WebView {
  public:
    explicit WebViewImpl(WindowImpl& window) : window_(window) {}
    Window& window() override;
    Result<void> evaluate_script(std::string_view script) override;
    Result<void> with_native(void (*fn)(NativeWebView&)) override;

    // Null until the window's web view is made, and once the window has closed.
    WebKitWebView* widget() const { return view_.get(); }
    void set(GRef<WebKitWebView> view) { view_ = std::move(view); }
    void release() { view_.reset(); }

  private:
    WindowImpl& window_;
    GRef<WebKitWebView> view_;
};

class WindowImpl final : public Window {
  public:
    // The window alone: its web view comes with start_web_view, so that the window can be shown
    // while the engine starts.
    WindowImpl(AppImpl& app, const WindowConfig& config);
    ~WindowImpl();
    WindowImpl(const WindowImpl&) = delete;
    WindowImpl& operator=(const WindowImpl&) = delete;

    std::string_view label() const override { return label_; }
    App& app() override;
    WebView& webview() override { return webview_; }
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

    ::GtkWindow* widget() const { return window_; }
    WebViewImpl& gtk_webview() { return webview_; }
    AppImpl& gtk_app() { return app_; }
    // Puts a web view of the context in the window, with the browser keys and wheel zoom.
    void start_web_view(WebKitWebContext* web_context);
    void load(const std::string& url);
    // Puts the menu bar above the web view in place of the one there, its accelerators working
    // while the window has focus; a null bar takes the menu bar away.
    void set_menu_bar(GtkWidget* bar, GRef<GtkAccelGroup> accelerators);
    // Whether the window is still open (it stays an object until the application ends).
    bool open() const { return window_ != nullptr; }
    // How long ago the player last pressed a pointer button or the menu key in the page.
    std::optional<std::chrono::milliseconds> since_page_input() const;

  private:
    Result<void> alive() const;
    void close_down();
    bool mapped() const;
    GdkWindow* surface() const;
    void apply_window_functions();
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
    static gboolean on_focus_change(GtkWidget*, GdkEventFocus*, gpointer self);
    static void on_scale_factor(GObject*, GParamSpec*, gpointer self);
    static gboolean on_state(GtkWidget*, GdkEventWindowState*, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
    static gboolean on_key(GtkWidget*, GdkEventKey* key, gpointer self);
    static gboolean on_scroll(GtkWidget*, GdkEventScroll* scroll, gpointer self);
    static gboolean on_page_input(GtkWidget*, GdkEvent* event, gpointer self);

    AppImpl& app_;
    std::string label_;
    // The window's start page: the one whose server errors count as failures.
    std::string url_;
    // Owned by GTK's list of toplevels; null once destroyed.
    ::GtkWindow* window_;
    // The menu bar (when a page installed one) above the web view, both in this box.
    GtkWidget* box_ = nullptr;
    GtkWidget* menu_bar_ = nullptr;
    GRef<GtkAccelGroup> accelerators_;
    WebViewImpl webview_;
    bool maximizable_;
    GdkWindowState state_ = GdkWindowState{};
    GdkRectangle last_geometry_{};
    gint64 page_input_at_ = 0;  // monotonic time, in microseconds; 0 before any
    std::unique_ptr<PageRecovery> recovery_;
    std::vector<SignalConnection> signals_;
};

// Moves the window's outer frame (title bar and borders included) to a named place on its
// monitor, in physical pixels.
Result<void> move_window(WindowImpl& window, Position position);

// The application: its windows, its event loop and the host of the program's API and the page
// services (GtkServices), which the program reaches through the core's App.
class AppImpl final {
  public:
    AppImpl(Assembly assembly, Context context);
    ~AppImpl();
    AppImpl(const AppImpl&) = delete;
    AppImpl& operator=(const AppImpl&) = delete;

    const Context& context() const { return context_; }
    // The program's API, as its handlers get it.
    App& program();
    GtkServices& host() { return *host_; }
    PolledDeliveries& deliveries() { return *deliveries_; }
    void exit(int code);
    // Blocks the UI thread.
    void wait(std::chrono::milliseconds duration);
    Result<void> open_address(std::string_view address);
    // The notification area's icons, the program's and the pages'.
    Tray& tray();
    core::PluginRegistry& plugins() { return registered_; }

    Result<void> build();
    // Whether one of the program's own boxes is waiting for an answer.
    bool asking() const { return asking_ > 0; }
    void ask_begins() { ++asking_; }
    void ask_ends() { --asking_; }
    // Every box of the program's own that is open now, the page's included.
    core::OpenBoxes& open_boxes() { return open_boxes_; }
    int run_loop();

    // The open window with this label, or null.
    WindowImpl* gtk_window(std::string_view label);
    // The open window whose web view this is, or null.
    WindowImpl* window_of(WebKitWebView* view);
    bool has_plugin(PluginKind kind) const;
    const Assembly& assembly() const { return assembly_; }
    void window_destroyed(WindowImpl& window);

  private:
    WebKitWebContext* make_web_context() const;
    void start_web_views();

    Assembly assembly_;
    Context context_;
    GOwned<GMainLoop, g_main_loop_unref> loop_;
    core::OpenBoxes open_boxes_;
    int asking_ = 0;
    core::PluginRegistry registered_;
    // Every window made, closed ones included, until the application ends: a window reached
    // earlier fails its operations once closed instead of dangling.
    std::vector<std::unique_ptr<WindowImpl>> windows_;
    int exit_code_ = 0;
    std::unique_ptr<Tray> tray_;
    std::unique_ptr<PolledDeliveries> deliveries_;
    std::unique_ptr<GtkServices> host_;
    std::unique_ptr<core::ProgramApp> program_;
    // Page calls and the built-in content; gone before the windows are (see ~AppImpl).
    std::unique_ptr<Bridge> bridge_;
};

// Dispatches a window event to the program's handler.
void deliver_window_event(WindowImpl& window, WindowEvent& event);

}  // namespace platform::gtk
