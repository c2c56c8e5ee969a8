/*
 * Builds and serves the error page shown in place of a game page that did not load, and decides
 * when the game page is loaded again. The cause travels in the error page's address:
 * error_page_address writes it as a name and serve_error_page turns it back into texts.
 * LoadRecovery keeps the address to reload, the current failure and the retry wait, and acts
 * through host_; a commit ends a failure. HangWatch separately turns repeated reports of an
 * unresponsive page into one verdict.
 */
#include "platform/core/recovery.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/url.hpp"

namespace platform::core {

namespace {

// The address up to its query or fragment: the page it names.
std::string_view without_query(std::string_view address) {
    return split_url(address).before_query;
}

struct FailureText {
    LoadFailure cause;
    std::string_view name;
    std::string_view chinese;
    std::string_view english;
};

// Each cause needs a row here, since text_of dereferences its search result without comparing it
// with the end; a new cause also needs a larger array size.
constexpr std::array<FailureText, 7> failure_texts{{
    {LoadFailure::no_connection, "no_connection", "无法连接到游戏服务器。",
     "The game server cannot be reached."},
    {LoadFailure::name_not_resolved, "name_not_resolved", "找不到游戏服务器的地址（域名无法解析）。",
     "The game server's name could not be found."},
    {LoadFailure::timed_out, "timed_out", "游戏服务器没有及时响应。",
     "The game server did not answer in time."},
    {LoadFailure::tls, "tls", "与游戏服务器的安全连接失败（证书或加密错误）。",
     "The secure connection to the game server failed (certificate or encryption error)."},
    {LoadFailure::server_error, "server_error", "游戏服务器暂时出错。",
     "The game server reported an error."},
    {LoadFailure::page_crashed, "page_crashed", "游戏页面意外终止。",
     "The game page stopped unexpectedly."},
    {LoadFailure::other, "other", "游戏页面无法加载。", "The game page could not be loaded."},
}};

const FailureText& text_of(LoadFailure cause) {
    return *std::ranges::find(failure_texts, cause, &FailureText::cause);
}

// The page names the cause and offers the retry; a dead page is retried only when the player
// asks, everything else also by itself. Its one script reloads the page, which the host answers
// with the failed address.
std::string error_page_html(LoadFailure cause) {
    const FailureText& text = text_of(cause);
    const std::string_view retries =
        cause == LoadFailure::page_crashed
            ? "点击“重试”或按 F5 / Ctrl+R 重新载入。"
            : "程序会自动重试；也可以点击“重试”或按 F5 / Ctrl+R。";
    const std::string_view retries_english =
        cause == LoadFailure::page_crashed
            ? "Press Retry, F5 or Ctrl+R to load it again."
            : "The client tries again by itself; press Retry, F5 or Ctrl+R to try now.";
    std::string html = R"(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<title>页面加载失败 - Page not loaded</title>
<style>
:root { font-family: sans-serif; color: #e8e2cf; background: #1d2b36; }
main { max-width: 36em; margin: 12vh auto 0; padding: 0 1em; text-align: center; }
h1 { font-size: 1.4em; }
.english { color: #b8b2a0; font-size: 0.9em; }
button { font-size: 1.1em; padding: 0.5em 2.5em; margin-top: 1em; cursor: pointer; }
</style>
</head>
<body>
<main>
<h1>页面加载失败</h1>
<p id="cause" data-cause=")";
    // These texts go in unescaped, which holds because they come from failure_texts and the
    // literals above, not from the query; a row must not contain markup characters.
    html += text.name;
    html += R"(">)";
    html += text.chinese;
    html += R"(</p>
<p class="english" lang="en">)";
    html += text.english;
    html += R"(</p>
<p>)";
    html += retries;
    html += R"(</p>
<p class="english" lang="en">)";
    html += retries_english;
    html += R"(</p>
<button id="retry" type="button" autofocus>重试 / Retry</button>
</main>
<script>
document.getElementById('retry').addEventListener('click', function () { location.reload(); });
</script>
</body>
</html>
)";
    return html;
}

}  // namespace

std::string_view failure_name(LoadFailure cause) {
    return text_of(cause).name;
}

std::optional<LoadFailure> failure_from_name(std::string_view name) {
    const auto found = std::ranges::find(failure_texts, name, &FailureText::name);
    if (found == failure_texts.end()) {
        return std::nullopt;
    }
    return found->cause;
}

std::string error_page_address(std::string_view app_origin, LoadFailure cause) {
    std::string address(app_origin);
    address += error_page_path;
    address += "?cause=";
    address += failure_name(cause);
    return address;
}

bool is_error_page(std::string_view address, std::string_view app_origin) {
    if (!address.starts_with(app_origin)) {
        return false;
    }
    address.remove_prefix(app_origin.size());
    return without_query(address) == error_page_path;
}

ContentResponse serve_error_page(std::string_view query) {
    LoadFailure cause = LoadFailure::other;
    constexpr std::string_view key = "cause=";
    // All that follows the key is taken as the name, so cause=tls gives the tls text, while
    // cause=tls&x=1 matches no row and falls back to other.
    if (query.starts_with(key)) {
        cause = failure_from_name(query.substr(key.size())).value_or(LoadFailure::other);
    }
    const std::string html = error_page_html(cause);
    ContentResponse response;
    response.status = 200;
    response.content_type = "text/html";
    response.body.assign(html.begin(), html.end());
    return response;
}

ContentResponse serve_app_page(const ContentTable& table, std::string_view path_and_query) {
    const UrlSplit parts = split_url(path_and_query);
    if (parts.before_query != error_page_path) {
        return serve_content(table, parts.before_query);
    }
    return serve_error_page(parts.query.value_or(std::string_view{}));
}

bool is_web_address(std::string_view address) {
    return platform::is_web_address(split_url(address));
}

bool LoadRecovery::is_start_page(std::string_view address) const {
    return without_query(address) == without_query(start_address_);
}

// Ends the run of failures and resets the wait, but leaves reloads_ alone, so a page that loads
// and then dies again still counts towards the limit in process_gone. Reporting the error page's
// own commit here would cancel its retry.
void LoadRecovery::committed(std::string_view address) {
    address_ = address;
    if (retry_armed_) {
        host_.cancel_retry();
    }
    retry_armed_ = false;
    failure_.reset();
    delay_ = first_delay;
}

void LoadRecovery::failed(std::string_view address, LoadFailure cause) {
    address_ = address;
    // The first failure waits the shortest time; each further one in a row twice as long.
    if (failure_.has_value()) {
        delay_ = std::min(delay_ * 2, longest_delay);
    }
    failure_ = cause;
    host_.show_error_page(cause);
    host_.arm_retry(delay_);
    retry_armed_ = true;
}

void LoadRecovery::process_gone(Clock::time_point now) {
    if (failure_.has_value()) {
        // The error page's own process: show it again; its timer goes on.
        host_.show_error_page(*failure_);
        return;
    }
    // Times are added in order, so the oldest is at the front and the loop can stop at the first
    // one still inside the window.
    while (!reloads_.empty() && now - reloads_.front() >= reload_window) {
        reloads_.pop_front();
    }
    // If the limit is 3, the first three losses within a window reload at once and the fourth
    // shows the error page.
    if (std::cmp_less(reloads_.size(), reloads_per_window)) {
        reloads_.push_back(now);
        host_.load(address_);
        return;
    }
    // No retry is armed on this path, so next_delay gives nothing and network_back passes over it;
    // the page waits for a call to retry.
    failure_ = LoadFailure::page_crashed;
    host_.show_error_page(LoadFailure::page_crashed);
}

void LoadRecovery::retry() {
    if (!failure_.has_value()) {
        return;
    }
    if (retry_armed_) {
        host_.cancel_retry();
        retry_armed_ = false;
    }
    // failure_ stays set until a commit, so another failed load doubles the wait instead of
    // starting over.
    host_.load(address_);
}

void LoadRecovery::network_back() {
    if (failure_.has_value() && *failure_ != LoadFailure::page_crashed) {
        retry();
    }
}

std::optional<std::chrono::milliseconds> LoadRecovery::next_delay() const {
    if (!retry_armed_) {
        return std::nullopt;
    }
    return delay_;
}

// Reports less than silence apart form one run, which starts at since_; true comes once the run
// has lasted long enough. With silence at 10 s and lasting at 30 s, reports at 0, 9, 18, 27 and 36
// s give true at 36.
bool HangWatch::unresponsive(Clock::time_point now) {
    if (!since_ || now - last_report_ >= silence) {
        since_ = now;
    }
    last_report_ = now;
    if (now - *since_ < lasting) {
        return false;
    }
    // A new run starts with the next report, so one long hang does not give true on each report.
    since_.reset();
    return true;
}

}  // namespace platform::core
