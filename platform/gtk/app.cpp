#include <glib/gstdio.h>

#include <algorithm>
#include <string>
#include <utility>

#include "backend.hpp"
#include "bridge.hpp"
#include "platform/core/startup_trace.hpp"
#include "services.hpp"
#include "services_deliveries.hpp"
#include "tray.hpp"

namespace platform::gtk {

namespace {

// The engine's data and cache (cookies, storage, cached pages) are the player's alone: the
// folders are made, or made private again, before the engine writes anything in them, so that
// nothing the engine writes there is readable by other users whatever its own modes.
void make_private_folder(const std::string& path) {
    g_mkdir_with_parents(path.c_str(), 0700);
    g_chmod(path.c_str(), 0700);
}

// The engine keeps cookies only in memory unless told otherwise; players expect to stay
// logged in between runs, as in a browser.
void keep_cookies(WebKitWebsiteDataManager* manager, const std::string& data_dir) {
    const std::string cookies = data_dir + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
}

void set_default_icon(const ImagePixels& icon) {
    const auto pixbuf = GRef<GdkPixbuf>::adopt(
        gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                 icon.height, icon.width * 4, nullptr, nullptr));
    gtk_window_set_default_icon(pixbuf.get());
}

}  // namespace

AppImpl::AppImpl(Assembly assembly, Context context)
    : assembly_(std::move(assembly)),
      context_(std::move(context)),
      loop_(g_main_loop_new(nullptr, FALSE)),
      deliveries_(std::make_unique<PolledDeliveries>()),
      host_(std::make_unique<GtkServices>(*this, *deliveries_)),
      program_(std::make_unique<core::ProgramApp>(*host_)) {}

AppImpl::~AppImpl() {
    bridge_.reset();
    windows_.clear();
}

App& AppImpl::program() {
    return *program_;
}

WebKitWebContext* AppImpl::make_web_context() const {
    const std::string& id = context_.config.identifier;
    const std::string data_dir = std::string(g_get_user_data_dir()) + "/" + id;
    const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + id;
    make_private_folder(data_dir);
    make_private_folder(cache_dir);
    const auto manager = GRef<WebKitWebsiteDataManager>::adopt(
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                        "base-cache-directory", cache_dir.c_str(), nullptr));
    keep_cookies(manager.get(), data_dir);
    return webkit_web_context_new_with_website_data_manager(manager.get());
}

Result<void> AppImpl::build() {
    for (const Plugin& plugin : assembly_.plugins) {
        if (auto added = registered_.add(plugin.kind); !added) {
            return added;
        }
    }
    set_default_icon(context_.default_window_icon);
    for (const WindowConfig& config : context_.config.windows) {
        if (config.theme == Theme::dark) {
            g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE,
                         nullptr);
        }
        windows_.push_back(std::make_unique<WindowImpl>(*this, config));
    }
    core::trace_startup("windows made");
    // The set-up step places and shows the windows before the engine starts, so that the player
    // sees the window while the engine's context and web views are made; the window's map
    // request goes to the X server at once rather than at the event loop's first turn.
    if (assembly_.setup != nullptr) {
        if (auto set_up = assembly_.setup(*program_); !set_up) {
            return set_up;
        }
        core::trace_startup("set-up step done");
    }
    gdk_display_flush(gdk_display_get_default());
    start_web_views();
    return {};
}

// Every open window's web view, in one context, each loading its window's page.
void AppImpl::start_web_views() {
    const auto owned_context = GRef<WebKitWebContext>::adopt(make_web_context());
    WebKitWebContext* web_context = owned_context.get();
    core::trace_startup("web context made");
    bridge_ = std::make_unique<Bridge>(*this, web_context);
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        WindowImpl& window = *windows_[i];
        if (!window.open()) {
            continue;
        }
        window.start_web_view(web_context);
        bridge_->attach(window);
        window.load(context_.config.windows[i].url);
    }
    core::trace_startup("page load asked");
}

int AppImpl::run_loop() {
    if (!windows_.empty()) {
        core::trace_startup("event loop entered");
        g_main_loop_run(loop_.get());
    }
    // The tray's quit entry ends the loop while the answer to the panel's menu event call may
    // still wait in the bus connection's queue; the panel would get an error if we left now.
    if (tray_) {
        tray_->flush();
    }
    return exit_code_;
}

void AppImpl::exit(int code) {
    exit_code_ = code;
    g_main_loop_quit(loop_.get());
}

void AppImpl::wait(std::chrono::milliseconds duration) {
    g_usleep(static_cast<gulong>(std::chrono::microseconds(duration).count()));
}

Tray& AppImpl::tray() {
    if (!tray_) {
        tray_ = std::make_unique<Tray>(*this);
    }
    return *tray_;
}

Result<void> AppImpl::open_address(std::string_view address) {
    GErrorPtr error;
    if (!g_app_info_launch_default_for_uri(std::string(address).c_str(), nullptr, out(error))) {
        return fail("cannot open " + std::string(address) + ": " + error->message);
    }
    return {};
}

WindowImpl* AppImpl::gtk_window(std::string_view label) {
    for (auto& window : windows_) {
        if (window->open() && window->label() == label) {
            return window.get();
        }
    }
    return nullptr;
}

WindowImpl* AppImpl::window_of(WebKitWebView* view) {
    for (auto& window : windows_) {
        if (window->open() && window->gtk_webview().widget() == view) {
            return window.get();
        }
    }
    return nullptr;
}

bool AppImpl::has_plugin(PluginKind kind) const {
    return registered_.has(kind);
}

void AppImpl::window_destroyed(WindowImpl&) {
    if (std::ranges::none_of(windows_, &WindowImpl::open)) {
        exit(0);
    }
}

void deliver_window_event(WindowImpl& window, WindowEvent& event) {
    if (auto handler = window.gtk_app().assembly().window_event; handler != nullptr) {
        handler(window, event);
    }
}

}  // namespace platform::gtk

namespace platform {

Result<int> run_application(Assembly assembly, Context context) {
    core::trace_startup("backend entered");
    // The identifier names the program to the desktop (WM_CLASS) and its data folders.
    g_set_prgname(context.config.identifier.c_str());
    g_set_application_name(context.config.product_name.c_str());
    // Global keys and window placement are X11 features; Wayland sessions run us on XWayland.
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) {
        return fail("cannot open the display");
    }
    core::trace_startup("toolkit ready");
    gtk::AppImpl app(std::move(assembly), std::move(context));
    if (auto built = app.build(); !built) {
        return std::unexpected(built.error());
    }
    return app.run_loop();
}

}  // namespace platform
