/*
 * Turns navigation events into calls on the shared recovery rules, and carries out what those
 * rules ask for through the RecoveryHost overrides: loading an address, showing the error page,
 * arming a retry timer. A load of the error page is announced in error_page_due_ before it starts,
 * which lets starting() tell it from a reload.
 */
#include "recovery.hpp"

#include <map>
#include <utility>

#include "bridge.hpp"
#include "platform/core/calling_document.hpp"
#include "webview.hpp"

namespace platform::win32 {

namespace {

// The retry timers armed, by their id: thread timers name no window.
std::map<UINT_PTR, PageRecovery*>& timers() {
    static std::map<UINT_PTR, PageRecovery*> armed;
    return armed;
}

}  // namespace

PageRecovery::PageRecovery(WebViewImpl& view, std::string start_address)
    : view_(view), recovery_(*this, std::move(start_address)) {}

// Also takes this object out of timers(), which would otherwise keep a dangling pointer.
PageRecovery::~PageRecovery() {
    cancel_retry();
}

bool PageRecovery::starting(std::string_view address) {
    if (!core::is_error_page(address, app_origin)) {
        return true;
    }
    // The announcement is good for one load: the next start at this address, while the error is
    // showing, counts as a reload.
    if (address == error_page_due_) {
        error_page_due_.clear();
        return true;
    }
    if (!recovery_.showing_error()) {
        return true;
    }
    recovery_.retry();
    return false;
}

void PageRecovery::completed(std::string_view address, const core::NavigationReport& report) {
    if (core::is_error_page(address, app_origin)) {
        return;
    }
    // The program's own pages never fail for the network's sake.
    const bool may_fail =
        core::is_web_address(address) && !core::is_app_document(app_origin, address);
    core::NavigationReport on_page = report;
    on_page.start_page = recovery_.is_start_page(address);
    const core::NavigationOutcome outcome = core::navigation_outcome(on_page);
    if (outcome.end == core::NavigationEnd::loaded) {
        recovery_.committed(address);
    } else if (outcome.end == core::NavigationEnd::failed && may_fail) {
        // Ends that are neither loaded nor an eligible failure leave the recovery state alone.
        recovery_.failed(address, outcome.cause);
    }
}

void PageRecovery::process_gone() {
    recovery_.process_gone(core::LoadRecovery::Clock::now());
}

void PageRecovery::load(const std::string& address) {
    view_.go_to(address);
}

void PageRecovery::show_error_page(core::LoadFailure cause) {
    error_page_due_ = core::error_page_address(app_origin, cause);
    view_.go_to(error_page_due_);
}

void PageRecovery::arm_retry(std::chrono::milliseconds delay) {
    // Keeps at most one timer per page, as timer_ can hold just one id.
    cancel_retry();
    timer_ = SetTimer(nullptr, 0, static_cast<UINT>(delay.count()), on_timer);
    if (timer_ != 0) {
        timers()[timer_] = this;
    }
}

void PageRecovery::cancel_retry() {
    if (timer_ != 0) {
        KillTimer(nullptr, timer_);
        timers().erase(std::exchange(timer_, 0));
    }
}

void CALLBACK PageRecovery::on_timer(HWND, UINT, UINT_PTR timer, DWORD) {
    // SetTimer repeats until killed, and a retry is wanted once. A tick already queued when its
    // timer was cancelled finds no entry below and is dropped.
    KillTimer(nullptr, timer);
    const auto armed = timers().find(timer);
    if (armed == timers().end()) {
        return;
    }
    PageRecovery& page = *armed->second;
    timers().erase(armed);
    // Forgotten before the retry, which may arm a new timer and store its id here.
    page.timer_ = 0;
    page.recovery_.retry();
}

}  // namespace platform::win32
