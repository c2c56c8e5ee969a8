#include "recovery.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/core/page_scripts.hpp"

namespace platform::gtk {

namespace {

using core::LoadFailure;

// What the engine's error means to the player; nothing for loads that were stopped on purpose
// (a new navigation, a download, a policy decision). The engine reports a load replaced or
// stopped as its own network error; a cancelled I/O error comes from the network stack for a
// load nobody stopped (seen under load on a TLS handshake), and left to the engine it commits
// the engine's own error text under the failed address, which would end the recovery.
std::optional<LoadFailure> failure_of(const GError& error) {
    if (error.domain == G_RESOLVER_ERROR) {
        return LoadFailure::name_not_resolved;
    }
    if (error.domain == G_TLS_ERROR) {
        return LoadFailure::tls;
    }
    if (error.domain == G_IO_ERROR) {
        switch (error.code) {
        case G_IO_ERROR_TIMED_OUT:
            return LoadFailure::timed_out;
        case G_IO_ERROR_CONNECTION_REFUSED:
        case G_IO_ERROR_HOST_UNREACHABLE:
        case G_IO_ERROR_NETWORK_UNREACHABLE:
        case G_IO_ERROR_CONNECTION_CLOSED:
        case G_IO_ERROR_NOT_CONNECTED:
        case G_IO_ERROR_PROXY_FAILED:
            return LoadFailure::no_connection;
        default:
            return LoadFailure::other;
        }
    }
    if (error.domain == WEBKIT_NETWORK_ERROR) {
        if (error.code == WEBKIT_NETWORK_ERROR_CANCELLED) {
            return std::nullopt;
        }
        return LoadFailure::other;
    }
    if (error.domain == WEBKIT_POLICY_ERROR || error.domain == WEBKIT_PLUGIN_ERROR ||
        error.domain == WEBKIT_DOWNLOAD_ERROR) {
        return std::nullopt;
    }
    return LoadFailure::other;
}

// The zoom steps of the Windows web view's Ctrl+plus and Ctrl+minus.
constexpr std::array<double, 17> zoom_steps{0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9,  1.0, 1.1,
                                            1.25, 1.5,  1.75, 2.0, 2.5,  3.0, 4.0, 5.0};

}  // namespace

std::optional<BrowserKey> browser_key(const GdkEventKey& key) {
    constexpr auto modifiers = static_cast<guint>(GDK_CONTROL_MASK | GDK_SHIFT_MASK |
                                                  GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK);
    const guint held = key.state & modifiers;
    const bool shift = (held & GDK_SHIFT_MASK) != 0;
    if ((held & ~static_cast<guint>(GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0) {
        return std::nullopt;
    }
    const bool control = (held & GDK_CONTROL_MASK) != 0;
    switch (key.keyval) {
    case GDK_KEY_F5:
        if (control) {
            return BrowserKey::reload_bypassing_cache;
        }
        return shift ? BrowserKey::reload_bypassing_cache : BrowserKey::reload;
    case GDK_KEY_r:
    case GDK_KEY_R:
        if (!control) {
            return std::nullopt;
        }
        return shift ? BrowserKey::reload_bypassing_cache : BrowserKey::reload;
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
        return control ? std::optional(BrowserKey::zoom_in) : std::nullopt;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract:
        return control ? std::optional(BrowserKey::zoom_out) : std::nullopt;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
    case GDK_KEY_KP_Insert:
        return control && !shift ? std::optional(BrowserKey::zoom_reset) : std::nullopt;
    default:
        return std::nullopt;
    }
}

void zoom(WebKitWebView* view, BrowserKey key) {
    const double now = webkit_web_view_get_zoom_level(view);
    double next = 1.0;
    if (key == BrowserKey::zoom_in) {
        const auto* step = std::ranges::find_if(zoom_steps, [now](double s) { return s > now + 0.001; });
        next = step != zoom_steps.end() ? *step : zoom_steps.back();
    } else if (key == BrowserKey::zoom_out) {
        const auto step = std::ranges::find_if(zoom_steps.rbegin(), zoom_steps.rend(),
                                               [now](double s) { return s < now - 0.001; });
        next = step != zoom_steps.rend() ? *step : zoom_steps.front();
    }
    webkit_web_view_set_zoom_level(view, next);
}

PageRecovery::PageRecovery(WebKitWebView* view, std::string start_address)
    : view_(view), recovery_(*this, std::move(start_address)) {
    signals_.push_back(connect(view, "load-failed", on_load_failed, this));
    signals_.push_back(connect(view, "load-failed-with-tls-errors", on_tls_errors, this));
    signals_.push_back(connect(view, "decide-policy", on_decide_policy, this));
    signals_.push_back(connect(view, "load-changed", on_load_changed, this));
    signals_.push_back(connect(view, "web-process-terminated", on_process_terminated, this));
}

PageRecovery::~PageRecovery() {
    cancel_retry();
    if (pending_load_ != 0) {
        g_source_remove(pending_load_);
    }
}

void PageRecovery::reload(bool bypass_cache) {
    if (recovery_.showing_error()) {
        recovery_.retry();
    } else if (bypass_cache) {
        webkit_web_view_reload_bypass_cache(view_);
    } else {
        webkit_web_view_reload(view_);
    }
}

// Most requests come from inside the engine's signals, while it is still finishing the load that
// failed (or the process that died); a navigation started there can be cancelled by what the
// engine does next, so it is started once the engine is done.
void PageRecovery::load(const std::string& address) {
    pending_address_ = address;
    if (pending_load_ == 0) {
        pending_load_ = g_idle_add(on_pending_load, this);
    }
}

gboolean PageRecovery::on_pending_load(gpointer self) {
    auto& page = *static_cast<PageRecovery*>(self);
    page.pending_load_ = 0;
    webkit_web_view_load_uri(page.view_, page.pending_address_.c_str());
    return G_SOURCE_REMOVE;
}

void PageRecovery::show_error_page(LoadFailure cause) {
    watch_network();
    load(core::error_page_address(core::app_origin, cause));
}

// The system's network monitor is asked for only once a page has failed: it costs start-up time
// that a window whose pages load never needs.
void PageRecovery::watch_network() {
    if (network_watched_) {
        return;
    }
    network_watched_ = true;
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    network_available_ = g_network_monitor_get_network_available(monitor) != FALSE;
    signals_.push_back(connect(monitor, "network-changed", on_network_changed, this));
}

void PageRecovery::arm_retry(std::chrono::milliseconds delay) {
    cancel_retry();
    timer_ = g_timeout_add(static_cast<guint>(delay.count()), on_retry_timer, this);
}

void PageRecovery::cancel_retry() {
    if (timer_ != 0) {
        g_source_remove(timer_);
        timer_ = 0;
    }
}

gboolean PageRecovery::on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri,
                                      GError* error, gpointer self) {
    if (uri == nullptr || error == nullptr || !core::is_web_address(uri)) {
        return FALSE;
    }
    const auto cause = failure_of(*error);
    if (!cause) {
        return FALSE;
    }
    static_cast<PageRecovery*>(self)->recovery_.failed(uri, *cause);
    return TRUE;
}

// A certificate the engine does not trust is a failure like any other: no exception is ever
// made for it.
gboolean PageRecovery::on_tls_errors(WebKitWebView*, const char* uri, GTlsCertificate*,
                                     GTlsCertificateFlags, gpointer self) {
    static_cast<PageRecovery*>(self)->recovery_.failed(uri != nullptr ? uri : "",
                                                       LoadFailure::tls);
    return TRUE;
}

gboolean PageRecovery::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer self) {
    auto& page = *static_cast<PageRecovery*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        // The error page reloads itself to retry (its button, the tray's reload): load the page
        // that failed instead.
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        if (page.recovery_.showing_error() &&
            webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_RELOAD &&
            core::is_error_page(webkit_uri_request_get_uri(request), core::app_origin)) {
            webkit_policy_decision_ignore(decision);
            page.recovery_.retry();
            return TRUE;
        }
        return FALSE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        return FALSE;
    }
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
    const char* uri = webkit_uri_response_get_uri(response);
    if (webkit_response_policy_decision_is_main_frame_main_resource(response_decision) == FALSE ||
        uri == nullptr ||
        !core::is_server_error(static_cast<int>(webkit_uri_response_get_status_code(response))) ||
        !page.recovery_.is_start_page(uri)) {
        return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    page.recovery_.failed(uri, LoadFailure::server_error);
    return TRUE;
}

void PageRecovery::on_load_changed(WebKitWebView* view, WebKitLoadEvent load, gpointer self) {
    const char* uri = webkit_web_view_get_uri(view);
    if (load != WEBKIT_LOAD_COMMITTED || uri == nullptr ||
        core::is_error_page(uri, core::app_origin)) {
        return;
    }
    static_cast<PageRecovery*>(self)->recovery_.committed(uri);
}

void PageRecovery::on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                         gpointer self) {
    static_cast<PageRecovery*>(self)->recovery_.process_gone(core::LoadRecovery::Clock::now());
}

void PageRecovery::on_network_changed(GNetworkMonitor*, gboolean available, gpointer self) {
    auto& page = *static_cast<PageRecovery*>(self);
    const bool back = available != FALSE && !page.network_available_;
    page.network_available_ = available != FALSE;
    if (back) {
        page.recovery_.network_back();
    }
}

gboolean PageRecovery::on_retry_timer(gpointer self) {
    auto& page = *static_cast<PageRecovery*>(self);
    page.timer_ = 0;
    page.recovery_.retry();
    return G_SOURCE_REMOVE;
}

}  // namespace platform::gtk
