#pragma once

// What a window does when its page cannot be shown: a load that fails (no connection, an
// unknown name, a timeout, a TLS failure, a server error on the login page) or a web process
// that dies. Shared by the backends: they report what the engine tells them and carry out the
// few actions asked of them (load an address, show the error page, arm or cancel the retry
// timer).

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/content.hpp"

namespace platform::core {

enum class LoadFailure {
    no_connection,
    name_not_resolved,
    timed_out,
    tls,
    server_error,
    page_crashed,
    other,
};

// The cause's name in the error page's address ("no_connection", ...).
std::string_view failure_name(LoadFailure cause);
std::optional<LoadFailure> failure_from_name(std::string_view name);

// The error page lives on the application's own origin, so it has exactly the grants of a
// built-in page, and its address carries nothing but the cause: the failed address stays with
// the host, which a page cannot steer.
inline constexpr std::string_view error_page_path = "/load-error.html";

// The error page's address on an application origin ("velmoria://app"), for a cause.
std::string error_page_address(std::string_view app_origin, LoadFailure cause);
// Whether an address is the error page on that origin (any cause).
bool is_error_page(std::string_view address, std::string_view app_origin);

// The error page for a request's query ("cause=tls"); an unknown or missing cause shows the
// general text. The page retries by reloading itself, which the host turns into a load of the
// failed address.
ContentResponse serve_error_page(std::string_view query);

// A page of the application's own origin, for the request's path with its query ("/index.html",
// "/load-error.html?cause=tls"): the error page or a file of the built-in table.
ContentResponse serve_app_page(const ContentTable& table, std::string_view path_and_query);

// Whether a load of the address can fail for the network's sake (http or https): only those
// show the error page.
bool is_web_address(std::string_view address);

// Whether a response status on the login page counts as a load failure (a server error).
constexpr bool is_server_error(int status) {
    return status >= 500 && status <= 599;
}

// The actions the backend carries out for the recovery.
class RecoveryHost {
  public:
    virtual ~RecoveryHost() = default;
    virtual void load(const std::string& address) = 0;
    virtual void show_error_page(LoadFailure cause) = 0;
    // Arms the retry timer, replacing one that is armed; when it fires, the backend calls
    // LoadRecovery::retry().
    virtual void arm_retry(std::chrono::milliseconds delay) = 0;
    virtual void cancel_retry() = 0;
};

// One window's recovery rules:
//  - a failed load shows the error page and retries the failed address by itself after 2 s,
//    then 4, 8, ... up to 60 s between tries, and at once when the network comes back; the
//    player's retry (button, reload keys, tray) tries at once;
//  - a dead web process reloads the last address, at most 3 times in 60 s; the next death in
//    that time shows the error page, which retries only when the player asks;
//  - a page that loads ends it all and starts the counts afresh.
class LoadRecovery {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds first_delay{2000};
    static constexpr std::chrono::milliseconds longest_delay{60000};
    static constexpr int reloads_per_window = 3;
    static constexpr std::chrono::seconds reload_window{60};

    // `start_address` is what the window loads first: the login page, whose server errors
    // count as failures.
    LoadRecovery(RecoveryHost& host, std::string start_address)
        : host_(host), start_address_(start_address), address_(std::move(start_address)) {}

    // Whether the address is the start page (its query and fragment aside).
    bool is_start_page(std::string_view address) const;

    // A page other than the error page has committed in the window.
    void committed(std::string_view address);
    // The load of `address` in the window's main frame failed.
    void failed(std::string_view address, LoadFailure cause);
    // The web process of the window has ended.
    void process_gone(Clock::time_point now);
    // The player asks for the failed page again, or the retry timer fires.
    void retry();
    // The system reports the network available again.
    void network_back();

    // Whether the window shows (or is about to show) the error page.
    bool showing_error() const { return failure_.has_value(); }
    // The address the window should show: the last page, or the one that failed.
    const std::string& address() const { return address_; }
    // The delay before the next automatic retry, while one is due.
    std::optional<std::chrono::milliseconds> next_delay() const;

  private:
    RecoveryHost& host_;
    std::string start_address_;
    std::string address_;
    std::optional<LoadFailure> failure_;
    std::chrono::milliseconds delay_ = first_delay;
    bool retry_armed_ = false;
    std::deque<Clock::time_point> reloads_;
};

// Whether a page that does not answer is dead. The engine reports a busy page again every few
// seconds until it answers; a game loading a level or a long script is busy for a while, so only
// a hang that lasts counts as the page's death (and then under the same budget as a crash).
class HangWatch {
  public:
    using Clock = std::chrono::steady_clock;
    // A browser gives a page about this long before offering to end it.
    static constexpr std::chrono::seconds lasting{15};
    // Longer than the engine's interval between reports: a report after a silence this long is
    // of a new hang, the page having answered in between.
    static constexpr std::chrono::seconds silence{10};

    // The engine reports the page unresponsive; true when the hang has lasted, which ends the
    // watch (the page is then loaded again).
    bool unresponsive(Clock::time_point now);
    // The page's document went (a new one came): a hang of the old one is over.
    void document_gone() { since_.reset(); }

  private:
    std::optional<Clock::time_point> since_;
    Clock::time_point last_report_;
};

}  // namespace platform::core
