/*
 * Wraps a GTK top-level window that holds a vertical box with an optional menu bar and a WebKit
 * view. The constructor builds and realizes the window, and may show it, before any web view
 * exists; start_web_view adds the view later, and loading a page or handling its keys depends on
 * that step. GTK signals come in through static handlers that get the object as user data and turn
 * them into window events, zooming, reloading or recorded state. Closing nulls the window pointer
 * while the object lives on, so the public calls check for that first.
 */
#include <string>

#include "backend.hpp"
#include "platform/core/startup_trace.hpp"
#include "recovery.hpp"
#include "x11_window.hpp"

namespace platform::gtk {

namespace {

bool on_ui_thread() {
    // The UI thread is recognised by its ownership of the default main context, which the thread
    // running GTK's loop holds.
    return g_main_context_is_owner(g_main_context_default()) != FALSE;
}

constexpr const char* maximized_states[] = {"_NET_WM_STATE_MAXIMIZED_VERT",
                                            "_NET_WM_STATE_MAXIMIZED_HORZ"};

// Lifts the window's fixed size at the window manager at once; GTK would write its own hints
// only at the next layout, after the manager has already refused to maximize a fixed-size
// window.
void allow_any_size(GdkWindow* window) {
    GdkGeometry none{};
    // The empty flag set says that no field of the geometry applies, so the zeroed sizes are not
    // read as limits.
    gdk_window_set_geometry_hints(window, &none, GdkWindowHints{});
}

// A game window that is hidden in the tray keeps playing: its timers keep their rate and its
// animations run. Sound may start without a click, as in a desktop game.
GRef<WebKitWebView> make_web_view(WebKitWebContext* web_context) {
    const auto settings = GRef<WebKitSettings>::adopt(webkit_settings_new());
    const GOwned<WebKitFeatureList, webkit_feature_list_unref> features(
        webkit_settings_get_all_features());
    // The features are found by identifier in WebKit's own list, so an engine that lacks one of
    // them simply has nothing to switch off.
    for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
        const std::string_view id = webkit_feature_get_identifier(feature);
        if (id == "HiddenPageDOMTimerThrottling" || id == "HiddenPageCSSAnimationSuspension") {
            webkit_settings_set_feature_enabled(settings.get(), feature, FALSE);
        }
    }
    const auto policies = GRef<WebKitWebsitePolicies>::adopt(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    // A new widget starts with a floating reference; sinking it makes this the owner, so the view
    // doesn't depend on a container to keep it. The context and the policies are passed at
    // creation because WebKit takes them as construct-only properties.
    return GRef<WebKitWebView>::sink(WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "settings", settings.get(),
                     "website-policies", policies.get(), nullptr)));
}

gboolean on_traced_map(GtkWidget*, GdkEvent*, gpointer) {
    core::trace_startup("window mapped");
    // FALSE lets the event go on to GTK's other handlers.
    return FALSE;
}

void trace_load(WebKitLoadEvent load) {
    switch (load) {
    case WEBKIT_LOAD_STARTED: core::trace_startup("page load started"); break;
    case WEBKIT_LOAD_REDIRECTED: core::trace_startup("page load redirected"); break;
    case WEBKIT_LOAD_COMMITTED: core::trace_startup("page load committed"); break;
    case WEBKIT_LOAD_FINISHED: core::trace_startup("page load finished"); break;
    }
}

}  // namespace

Result<void> NativeWebViewImpl::set_audio_muted(bool muted) {
    webkit_web_view_set_is_muted(view_, muted ? TRUE : FALSE);
    return {};
}

Window& WebViewImpl::window() {
    return window_;
}

Result<void> WebViewImpl::evaluate_script(std::string_view script) {
    if (!view_) {
        return fail("the window has no web view");
    }
    // The length goes along, so the script needs no terminating null. With no callback given, the
    // call returns before the script has run, and success here says nothing about errors inside
    // it.
    webkit_web_view_evaluate_javascript(view_.get(), script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
    return {};
}

Result<void> WebViewImpl::with_native(void (*fn)(NativeWebView&)) {
    if (!view_) {
        return fail("the window has no web view");
    }
    // WebKitGTK is not thread-safe, so a caller on another thread gets an error instead of access
    // to the view.
    if (!on_ui_thread()) {
        return fail("the web view can only be reached from the UI thread");
    }
    // The wrapper lives on this stack frame and borrows the view: the callback must not keep the
    // reference it is given.
    NativeWebViewImpl native(view_.get());
    fn(native);
    return {};
}

WindowImpl::WindowImpl(AppImpl& app, const WindowConfig& config)
    : app_(app),
      label_(config.label),
      url_(config.url),
      window_(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
      webview_(*this),
      maximizable_(config.maximizable) {
    gtk_window_set_title(window_, config.title.c_str());
    gtk_window_set_default_size(window_, static_cast<int>(config.width),
                                static_cast<int>(config.height));
    gtk_window_set_resizable(window_, config.resizable ? TRUE : FALSE);
    box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window_), box_);
    gtk_widget_show(box_);
    // Realizing creates the GdkWindow, which the window functions and the background below need,
    // even for a window that starts hidden.
    gtk_widget_realize(GTK_WIDGET(window_));
    apply_window_functions();
    // The window may be shown while the engine starts, before GTK first draws it: the X server
    // fills it meanwhile with the colour an empty page has, not with whatever was below it.
    set_background(gtk_widget_get_window(GTK_WIDGET(window_)), config.theme == Theme::dark);

    // The handlers are connected before the window is shown, so that the events of the first
    // showing reach them too.
    signals_.push_back(connect(window_, "delete-event", on_delete, this));
    signals_.push_back(connect(window_, "destroy", on_destroy, this));
    signals_.push_back(connect(window_, "configure-event", on_configure, this));
    signals_.push_back(connect(window_, "focus-in-event", on_focus_change, this));
    signals_.push_back(connect(window_, "focus-out-event", on_focus_change, this));
    signals_.push_back(connect(window_, "window-state-event", on_state, this));
    signals_.push_back(connect(window_, "notify::scale-factor", on_scale_factor, this));
    if (core::tracing_startup()) {
        signals_.push_back(connect(window_, "map-event", on_traced_map, nullptr));
    }
    if (config.visible) {
        gtk_widget_show(GTK_WIDGET(window_));
    }
}

void WindowImpl::start_web_view(WebKitWebContext* web_context) {
    webview_.set(make_web_view(web_context));
    GtkWidget* view = GTK_WIDGET(webview_.widget());
    // The view is packed from the end and the menu bar from the start, so the bar sits on top even
    // when it is added after the view.
    gtk_box_pack_end(GTK_BOX(box_), view, TRUE, TRUE, 0);
    gtk_widget_show(view);
    // The window may have been shown empty, when GTK found nothing to give the keys to.
    gtk_widget_grab_focus(view);
    // This has to exist before the key handler below is connected, because a reload key uses it
    // without a check.
    recovery_ = std::make_unique<PageRecovery>(webview_.widget(), url_);
    signals_.push_back(connect(view, "load-changed", on_load_changed, this));
    // After the window's own handling: a key the page took (and prevented) never gets here.
    signals_.push_back(connect_after(window_, "key-press-event", on_key, this));
    signals_.push_back(connect(view, "scroll-event", on_scroll, this));
    // Before the engine's own handling, which may keep the event from going further.
    signals_.push_back(connect(view, "button-press-event", on_page_input, this));
    signals_.push_back(connect(view, "key-press-event", on_page_input, this));
}

// Only the X server's events get here, never anything a page's script makes up.
gboolean WindowImpl::on_page_input(GtkWidget*, GdkEvent* event, gpointer self) {
    // Menu and Shift+F10 are the usual keys for opening a context menu. F10 alone doesn't count,
    // nor does any other key.
    const bool menu_key =
        event->type == GDK_KEY_PRESS &&
        (event->key.keyval == GDK_KEY_Menu ||
         (event->key.keyval == GDK_KEY_F10 && (event->key.state & GDK_SHIFT_MASK) != 0));
    if (event->type == GDK_BUTTON_PRESS || menu_key) {
        static_cast<WindowImpl*>(self)->page_input_at_ = g_get_monotonic_time();
    }
    // The input is only noted; FALSE passes it on to the engine.
    return FALSE;
}

std::optional<std::chrono::milliseconds> WindowImpl::since_page_input() const {
    // Zero stands for no input yet; the monotonic clock gives the real times.
    if (page_input_at_ == 0) {
        return std::nullopt;
    }
    // The clock counts microseconds and the cast cuts off the remainder: 1,999 microseconds give 1
    // millisecond.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::microseconds(g_get_monotonic_time() - page_input_at_));
}

WindowImpl::~WindowImpl() {
    if (window_ != nullptr) {
        GtkWidget* widget = GTK_WIDGET(window_);
        // Handlers are disconnected before the widget is destroyed, so on_destroy doesn't run on
        // an object that is being destructed, and no destroyed event is sent from here. Closing
        // down also nulls window_, which is why the widget was saved first.
        close_down();
        gtk_widget_destroy(widget);
    }
}

// Lets go of the window's widgets and everything that listens to them; the object itself stays.
void WindowImpl::close_down() {
    // Signals go first, so no handler can run while the members below are being cleared.
    signals_.clear();
    accelerators_.reset();
    menu_bar_ = nullptr;
    box_ = nullptr;
    // The recovery was built on the view's widget, so it goes before the view is released.
    recovery_.reset();
    webview_.release();
    window_ = nullptr;
}

App& WindowImpl::app() {
    return app_.program();
}

void WindowImpl::set_menu_bar(GtkWidget* bar, GRef<GtkAccelGroup> accelerators) {
    if (window_ == nullptr) {
        return;
    }
    // The old bar and its accelerators are taken out before the new ones go in; otherwise two bars
    // would share the box and old shortcuts would still fire. A null bar or an empty group just
    // removes what was there.
    if (menu_bar_ != nullptr) {
        gtk_widget_destroy(menu_bar_);
    }
    if (accelerators_) {
        gtk_window_remove_accel_group(window_, accelerators_.get());
    }
    menu_bar_ = bar;
    accelerators_ = std::move(accelerators);
    if (accelerators_) {
        gtk_window_add_accel_group(window_, accelerators_.get());
    }
    if (menu_bar_ != nullptr) {
        gtk_box_pack_start(GTK_BOX(box_), menu_bar_, FALSE, FALSE, 0);
        gtk_widget_show_all(menu_bar_);
    }
}

void WindowImpl::load(const std::string& url) {
    // There is no check for a view here: start_web_view must have run, and the window must still
    // be open.
    webkit_web_view_load_uri(webview_.widget(), url.c_str());
}

Result<void> WindowImpl::alive() const {
    // The pointer is null from close_down on, whether the user, the program or GTK ended the
    // window. The calls below test this before they hand the pointer to GTK.
    if (window_ == nullptr) {
        return fail("the window \"" + label_ + "\" has been closed");
    }
    return {};
}

// The maximize box follows the maximizable setting; the frame keeps its other functions.
void WindowImpl::apply_window_functions() {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    // GDK reads the other bits as exceptions when GDK_FUNC_ALL is set: ALL together with MAXIMIZE
    // means every function except maximizing. Dropping ALL would turn the meaning round and leave
    // maximizing as the only function.
    const auto functions = static_cast<GdkWMFunction>(
        maximizable_ ? GDK_FUNC_ALL : (GDK_FUNC_ALL | GDK_FUNC_MAXIMIZE));
    gdk_window_set_functions(gdk_window, functions);
}

Result<void> WindowImpl::show() {
    return then(alive(), [this] {
        gtk_widget_show(GTK_WIDGET(window_));
        core::trace_startup("window shown");
    });
}

Result<void> WindowImpl::hide() {
    return then(alive(), [this] { gtk_widget_hide(GTK_WIDGET(window_)); });
}

Result<void> WindowImpl::focus() {
    return then(alive(), [this] {
        gtk_window_present(window_);
        // A window without a web view is still raised; there is just nothing inside it to focus.
        if (webview_.widget() != nullptr) {
            gtk_widget_grab_focus(GTK_WIDGET(webview_.widget()));
        }
    });
}

Result<void> WindowImpl::minimize() {
    return then(alive(), [this] { gtk_window_iconify(window_); });
}

Result<void> WindowImpl::unminimize() {
    return then(alive(), [this] { gtk_window_deiconify(window_); });
}

Result<std::string> WindowImpl::title() const {
    return then(alive(), [this] {
        // GTK returns null for a window without a title, and a std::string can't be built from
        // null.
        const char* title = gtk_window_get_title(window_);
        return std::string(title != nullptr ? title : "");
    });
}

Result<void> WindowImpl::set_title(std::string_view title) {
    // The view may not end in a null character, so it is copied into a string for GTK.
    return then(alive(),
                [this, title] { gtk_window_set_title(window_, std::string(title).c_str()); });
}

Result<bool> WindowImpl::is_maximizable() const {
    return then(alive(), [this] { return maximizable_; });
}

Result<void> WindowImpl::set_maximizable(bool maximizable) {
    return then(alive(), [this, maximizable] {
        maximizable_ = maximizable;
        // The setting alone changes nothing on screen; the frame has to be told again each time.
        apply_window_functions();
    });
}

Result<bool> WindowImpl::is_resizable() const {
    return then(alive(), [this] { return gtk_window_get_resizable(window_) != FALSE; });
}

Result<void> WindowImpl::set_resizable(bool resizable) {
    return then(alive(),
                [this, resizable] { gtk_window_set_resizable(window_, resizable ? TRUE : FALSE); });
}

bool WindowImpl::mapped() const {
    return gtk_widget_get_mapped(GTK_WIDGET(window_)) != FALSE;
}

GdkWindow* WindowImpl::surface() const {
    // The constructor realized the window, so a hidden one has a GdkWindow as well.
    return gtk_widget_get_window(GTK_WIDGET(window_));
}

// The window manager carries out a state change after the request; a shown window waits for
// it so that the change is done when the call returns. A hidden window takes the state when it
// is shown again.
Result<void> WindowImpl::maximize() {
    if (auto open = alive(); !open) {
        return open;
    }
    if (!maximizable_) {
        return fail("the window may not be maximized");
    }
    // This must come before the maximize request, since the manager judges the request by the
    // hints it has at that moment.
    if (!gtk_window_get_resizable(window_)) {
        allow_any_size(surface());
    }
    gtk_window_maximize(window_);
    // Both directions must be set, as a window stretched only vertically is not maximized. The
    // wait is skipped for an unmapped window, which no manager would answer for.
    if (mapped() && !await_wm_states(surface(), {maximized_states[0], maximized_states[1]}, true)) {
        return fail("the window manager did not maximize the window");
    }
    return {};
}

Result<bool> WindowImpl::is_fullscreen() const {
    return then(alive(), [this] {
        // While the window is mapped the window manager's own state is read; otherwise the answer
        // comes from the bits that the last state event left in state_.
        return mapped() ? has_wm_states(surface(), {"_NET_WM_STATE_FULLSCREEN"})
                        : (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    });
}

Result<void> WindowImpl::set_fullscreen(bool fullscreen) {
    if (auto open = alive(); !open) {
        return open;
    }
    if (fullscreen) {
        gtk_window_fullscreen(window_);
    } else {
        gtk_window_unfullscreen(window_);
    }
    // The last argument is the state to wait for: true waits for full screen to be set, false for
    // it to be gone.
    if (mapped() && !await_wm_states(surface(), {"_NET_WM_STATE_FULLSCREEN"}, fullscreen)) {
        return fail(fullscreen ? "the window manager did not make the window full screen"
                               : "the window manager did not end full screen");
    }
    return {};
}

gboolean WindowImpl::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    auto& window = *static_cast<WindowImpl*>(self);
    // A close request that comes while a message box waits for the player (the confirmation
    // of an earlier request) is answered by that box.
    if (window.app_.asking()) {
        // TRUE stops GTK's default handling, which would destroy the window.
        return TRUE;
    }
    WindowEvent event(WindowEventKind::close_requested);
    deliver_window_event(window, event);
    // The listeners have run by now, so a prevented close is known here. Unless one of them
    // prevented it, FALSE lets GTK destroy the window, which leads to on_destroy.
    return event.close_prevented() ? TRUE : FALSE;
}

void WindowImpl::on_destroy(GtkWidget*, gpointer self) {
    auto& window = *static_cast<WindowImpl*>(self);
    WindowEvent event(WindowEventKind::destroyed);
    // Listeners hear of the end while window_ is still set. Only then are the members cleared, and
    // the app is told last; nothing here touches the window after that call.
    deliver_window_event(window, event);
    window.close_down();
    window.app_.window_destroyed(window);
}

gboolean WindowImpl::on_configure(GtkWidget*, GdkEventConfigure* configure, gpointer self) {
    auto& window = *static_cast<WindowImpl*>(self);
    const GdkRectangle now{configure->x, configure->y, configure->width, configure->height};
    const bool resized =
        now.width != window.last_geometry_.width || now.height != window.last_geometry_.height;
    const bool moved = now.x != window.last_geometry_.x || now.y != window.last_geometry_.y;
    // The new geometry is stored before any event goes out, so a listener that causes another
    // configure event is compared with the current values. A window dragged from x 10 to x 30 at
    // the same size sends only the moved event; dragging its left edge sends resized, then moved.
    window.last_geometry_ = now;
    if (resized) {
        WindowEvent event(WindowEventKind::resized);
        deliver_window_event(window, event);
    }
    if (moved) {
        WindowEvent event(WindowEventKind::moved);
        deliver_window_event(window, event);
    }
    return FALSE;
}

gboolean WindowImpl::on_focus_change(GtkWidget*, GdkEventFocus*, gpointer self) {
    // Gaining and losing focus share this handler and send the same kind of event.
    WindowEvent event(WindowEventKind::focus_changed);
    deliver_window_event(*static_cast<WindowImpl*>(self), event);
    return FALSE;
}

void WindowImpl::on_scale_factor(GObject*, GParamSpec*, gpointer self) {
    WindowEvent event(WindowEventKind::scale_factor_changed);
    deliver_window_event(*static_cast<WindowImpl*>(self), event);
}

gboolean WindowImpl::on_state(GtkWidget*, GdkEventWindowState* state, gpointer self) {
    // This is the complete set of state bits, not just the changed ones, so it can replace the old
    // value outright.
    static_cast<WindowImpl*>(self)->state_ = state->new_window_state;
    return FALSE;
}

void WindowImpl::on_load_changed(WebKitWebView* view, WebKitLoadEvent load, gpointer self) {
    auto& window = *static_cast<WindowImpl*>(self);
    trace_load(load);
    auto hook = window.app_.assembly().page_load;
    // Redirects and commits are traced above but not reported: the hook hears only the start and
    // the finish.
    if (hook == nullptr || (load != WEBKIT_LOAD_STARTED && load != WEBKIT_LOAD_FINISHED)) {
        return;
    }
    const char* uri = webkit_web_view_get_uri(view);
    const PageLoadEvent event{
        load == WEBKIT_LOAD_STARTED ? PageLoadKind::started : PageLoadKind::finished,
        uri != nullptr ? uri : ""};
    hook(window.webview_, event);
}

gboolean WindowImpl::on_key(GtkWidget*, GdkEventKey* key, gpointer self) {
    auto& window = *static_cast<WindowImpl*>(self);
    const auto meaning = browser_key(*key);
    if (!meaning) {
        // A key with no browser meaning goes on unhandled.
        return FALSE;
    }
    if (*meaning == BrowserKey::reload || *meaning == BrowserKey::reload_bypassing_cache) {
        window.recovery_->reload(*meaning == BrowserKey::reload_bypassing_cache);
    } else {
        zoom(window.webview_.widget(), *meaning);
    }
    return TRUE;
}

gboolean WindowImpl::on_scroll(GtkWidget*, GdkEventScroll* scroll, gpointer self) {
    constexpr auto others = static_cast<guint>(GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
    // Only Control without Shift, Alt or Super zooms. Locks such as Caps Lock are not in the mask
    // and so don't get in the way.
    if ((scroll->state & GDK_CONTROL_MASK) == 0 || (scroll->state & others) != 0) {
        return FALSE;
    }
    auto& window = *static_cast<WindowImpl*>(self);
    double dy = 0;
    if (scroll->direction == GDK_SCROLL_UP) {
        dy = -1;
    } else if (scroll->direction == GDK_SCROLL_DOWN) {
        dy = 1;
    } else if (scroll->direction == GDK_SCROLL_SMOOTH) {
        // Touchpads and fine wheels report fractions: a delta of -0.25 zooms in one step, just as
        // a full wheel click upwards does, because only the sign is used.
        dy = scroll->delta_y;
    }
    if (dy != 0) {
        zoom(window.webview_.widget(), dy < 0 ? BrowserKey::zoom_in : BrowserKey::zoom_out);
    }
    // A Control scroll is consumed even when it has no vertical part, so the page doesn't scroll
    // sideways meanwhile.
    return TRUE;
}

}  // namespace platform::gtk
