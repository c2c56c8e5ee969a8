#pragma once

// A window's page recovery on WebKitGTK: the engine's load failures, TLS errors, server errors
// on the login page and web-process deaths go to the shared rules (platform/core/recovery.hpp),
// which show the error page and retry; the network monitor's news retries at once. Also the
// browser keys a player expects of the web view: reload and zoom.

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <vector>

#include "gobject.hpp"
#include "platform/core/recovery.hpp"

namespace platform::gtk {

// What a key press means to the page's window, when the page did not take it.
enum class BrowserKey { reload, reload_bypassing_cache, zoom_in, zoom_out, zoom_reset };
std::optional<BrowserKey> browser_key(const GdkEventKey& key);

class PageRecovery final : public core::RecoveryHost {
  public:
    // `start_address` is the window's login page: the one whose server errors count as
    // failures.
    PageRecovery(WebKitWebView* view, std::string start_address);
    ~PageRecovery() override;
    PageRecovery(const PageRecovery&) = delete;
    PageRecovery& operator=(const PageRecovery&) = delete;

    // F5 or Ctrl+R: the failed page again on the error page, otherwise a reload.
    void reload(bool bypass_cache);

    void load(const std::string& address) override;
    void show_error_page(core::LoadFailure cause) override;
    void arm_retry(std::chrono::milliseconds delay) override;
    void cancel_retry() override;

  private:
    void watch_network();

    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri,
                                   GError* error, gpointer self);
    static gboolean on_tls_errors(WebKitWebView*, const char* uri, GTlsCertificate*,
                                  GTlsCertificateFlags, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent load, gpointer self);
    static void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                      gpointer self);
    static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);
    static gboolean on_retry_timer(gpointer self);
    static gboolean on_pending_load(gpointer self);

    WebKitWebView* view_;  // the window's; this goes first
    core::LoadRecovery recovery_;
    guint timer_ = 0;
    guint pending_load_ = 0;
    std::string pending_address_;
    bool network_watched_ = false;
    bool network_available_ = false;
    std::vector<SignalConnection> signals_;
};

// Steps the web view's zoom as a browser does (Ctrl+plus, Ctrl+minus, Ctrl+0, Ctrl+wheel).
void zoom(WebKitWebView* view, BrowserKey key);

}  // namespace platform::gtk
