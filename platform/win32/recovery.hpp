#pragma once

// A window's page recovery on WebView2: failed navigations, server errors on the login page and
// ended processes go to the shared rules (platform/core/recovery.hpp), which show the error page
// and retry.

#include <chrono>
#include <string>
#include <string_view>

#include "platform/core/navigation_outcome.hpp"
#include "platform/core/recovery.hpp"
#include "win.hpp"

namespace platform::win32 {

class WebViewImpl;

class PageRecovery final : public core::RecoveryHost {
  public:
    // `start_address` is the window's login page.
    PageRecovery(WebViewImpl& view, std::string start_address);
    ~PageRecovery() override;
    PageRecovery(const PageRecovery&) = delete;
    PageRecovery& operator=(const PageRecovery&) = delete;

    // A top-level navigation to `address` starts; false when it is to be cancelled because it is
    // a reload of the error page (its button, F5 or Ctrl+R, the tray's reload), which loads the
    // failed address instead.
    bool starting(std::string_view address);
    // The top-level navigation that left the web view at `address` has ended.
    void completed(std::string_view address, const core::NavigationReport& report);
    // A process the page needs has ended (its render process, or the browser process).
    void process_gone();

    void load(const std::string& address) override;
    void show_error_page(core::LoadFailure cause) override;
    void arm_retry(std::chrono::milliseconds delay) override;
    void cancel_retry() override;

  private:
    static void CALLBACK on_timer(HWND, UINT, UINT_PTR timer, DWORD);

    WebViewImpl& view_;
    core::LoadRecovery recovery_;
    // The error page's address while the load we asked for is on its way: any other load of it
    // is a reload.
    std::string error_page_due_;
    UINT_PTR timer_ = 0;
};

}  // namespace platform::win32
