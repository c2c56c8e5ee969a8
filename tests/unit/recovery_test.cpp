#include "platform/core/recovery.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::core::LoadFailure;
using platform::core::LoadRecovery;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Records what the recovery asks of the backend, one line per action.
class RecordingHost final : public platform::core::RecoveryHost {
  public:
    void load(const std::string& address) override { actions.push_back("load " + address); }
    void show_error_page(LoadFailure cause) override {
        actions.push_back("error " + std::string(platform::core::failure_name(cause)));
    }
    void arm_retry(milliseconds delay) override {
        actions.push_back("arm " + std::to_string(delay.count()));
    }
    void cancel_retry() override { actions.push_back("cancel"); }

    std::vector<std::string> take() { return std::exchange(actions, {}); }
    std::vector<std::string> actions;
};

constexpr std::string_view login = "https://game.example/qelt/client/login.php";
constexpr std::string_view game = "https://game.example/qelt/client/game.php?is_client=1";

using Actions = std::vector<std::string>;

TEST(LoadRecovery, RetriesAFailedLoadAfterTwoSecondsDoublingToAMinute) {
    RecordingHost host;
    LoadRecovery recovery(host, std::string(login));
    recovery.failed(login, LoadFailure::no_connection);
    EXPECT_EQ(host.take(), (Actions{"error no_connection", "arm 2000"}));
    EXPECT_TRUE(recovery.showing_error());

    const long expected[] = {4000, 8000, 16000, 32000, 60000, 60000};
    for (long delay : expected) {
        recovery.retry();  // the timer fired
        EXPECT_EQ(host.take(), (Actions{"cancel", "load " + std::string(login)}));
        recovery.failed(login, LoadFailure::no_connection);
        EXPECT_EQ(host.take(), (Actions{"error no_connection", "arm " + std::to_string(delay)}));
    }

    // The service is back: the page loads, and the next failure waits the shortest time again.
    recovery.retry();
    host.take();
    recovery.committed(login);
    EXPECT_FALSE(recovery.showing_error());
    EXPECT_FALSE(recovery.next_delay());
    recovery.failed(game, LoadFailure::timed_out);
    EXPECT_EQ(host.take(), (Actions{"error timed_out", "arm 2000"}));
    EXPECT_EQ(recovery.address(), game);
}

TEST(LoadRecovery, TheNetworkComingBackRetriesAtOnceButNotADeadPage) {
    RecordingHost host;
    LoadRecovery recovery(host, std::string(login));
    recovery.network_back();  // nothing failed
    EXPECT_EQ(host.take(), Actions{});

    recovery.failed(game, LoadFailure::name_not_resolved);
    host.take();
    recovery.network_back();
    EXPECT_EQ(host.take(), (Actions{"cancel", "load " + std::string(game)}));

    // A page that loads cancels a retry still armed.
    recovery.failed(game, LoadFailure::name_not_resolved);
    host.take();
    recovery.committed(game);
    EXPECT_EQ(host.take(), Actions{"cancel"});
}

TEST(LoadRecovery, ReloadsADeadPageThreeTimesAMinuteThenShowsTheErrorPage) {
    RecordingHost host;
    LoadRecovery recovery(host, std::string(login));
    recovery.committed(game);
    const auto start = LoadRecovery::Clock::time_point{} + seconds(1000);
    const std::string reload = "load " + std::string(game);
    for (int i = 0; i < 3; ++i) {
        recovery.process_gone(start + seconds(i * 10));
        EXPECT_EQ(host.take(), Actions{reload}) << i;
        recovery.committed(game);
    }
    recovery.process_gone(start + seconds(59));
    EXPECT_EQ(host.take(), Actions{"error page_crashed"});  // and no timer
    EXPECT_TRUE(recovery.showing_error());
    EXPECT_FALSE(recovery.next_delay());
    recovery.network_back();
    EXPECT_EQ(host.take(), Actions{});

    // The error page's process dies too: the page comes back as it was.
    recovery.process_gone(start + seconds(59));
    EXPECT_EQ(host.take(), Actions{"error page_crashed"});

    // The button: the page is loaded again; the deaths within the minute still count.
    recovery.retry();
    EXPECT_EQ(host.take(), Actions{reload});
    recovery.committed(game);
    recovery.process_gone(start + seconds(60));  // the first reload is a minute old
    EXPECT_EQ(host.take(), Actions{reload});
    recovery.committed(game);
    recovery.process_gone(start + seconds(61));
    EXPECT_EQ(host.take(), Actions{"error page_crashed"});
}

TEST(LoadRecovery, ADeadPageBeforeAnyLoadReloadsTheStartAddress) {
    RecordingHost host;
    LoadRecovery recovery(host, std::string(login));
    recovery.process_gone(LoadRecovery::Clock::now());
    EXPECT_EQ(host.take(), Actions{"load " + std::string(login)});
}

TEST(ErrorPage, NamesEachCauseInChineseAndEnglishWithARetryButton) {
    struct Case {
        LoadFailure cause;
        std::string_view chinese, english;
    };
    const Case cases[] = {
        {LoadFailure::no_connection, "无法连接到游戏服务器", "cannot be reached"},
        {LoadFailure::name_not_resolved, "域名无法解析", "name could not be found"},
        {LoadFailure::timed_out, "没有及时响应", "did not answer in time"},
        {LoadFailure::tls, "安全连接失败", "secure connection to the game server failed"},
        {LoadFailure::server_error, "服务器暂时出错", "reported an error"},
        {LoadFailure::page_crashed, "意外终止", "stopped unexpectedly"},
        {LoadFailure::other, "无法加载", "could not be loaded"},
    };
    for (const auto& c : cases) {
        const std::string_view name = platform::core::failure_name(c.cause);
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::core::failure_from_name(name), c.cause);
        const auto address = platform::core::error_page_address("velmoria://app", c.cause);
        EXPECT_EQ(address, "velmoria://app/load-error.html?cause=" + std::string(name));
        const auto response =
            platform::core::serve_error_page(address.substr(address.find('?') + 1));
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.content_type, "text/html");
        const std::string html(response.body.begin(), response.body.end());
        EXPECT_NE(html.find(c.chinese), std::string::npos);
        EXPECT_NE(html.find(c.english), std::string::npos);
        EXPECT_NE(html.find("data-cause=\"" + std::string(name) + "\""), std::string::npos);
        EXPECT_NE(html.find("<button id=\"retry\""), std::string::npos);
        EXPECT_NE(html.find("location.reload()"), std::string::npos);
        EXPECT_EQ(html.find("自动重试") != std::string::npos, c.cause != LoadFailure::page_crashed);
    }
}

TEST(ErrorPage, AnUnknownCauseShowsTheGeneralTextAndEchoesNothing) {
    for (std::string_view query : {"", "cause=", "cause=<script>alert(1)</script>", "x=tls",
                                   "cause=tls&x=1", "cause=TLS"}) {
        SCOPED_TRACE(query);
        const auto response = platform::core::serve_error_page(query);
        const std::string html(response.body.begin(), response.body.end());
        EXPECT_NE(html.find("data-cause=\"other\""), std::string::npos);
        EXPECT_EQ(html.find("<script>alert"), std::string::npos);
    }
}

TEST(ErrorPage, IsRecognisedOnItsOwnOriginOnly) {
    using platform::core::is_error_page;
    EXPECT_TRUE(is_error_page("velmoria://app/load-error.html?cause=tls", "velmoria://app"));
    EXPECT_TRUE(is_error_page("velmoria://app/load-error.html", "velmoria://app"));
    EXPECT_TRUE(is_error_page("https://velmoria.localhost/load-error.html#x",
                              "https://velmoria.localhost"));
    EXPECT_FALSE(is_error_page("velmoria://app/index.html", "velmoria://app"));
    EXPECT_FALSE(is_error_page("velmoria://app/load-error.htmlx", "velmoria://app"));
    EXPECT_FALSE(is_error_page("velmoria://application/load-error.html", "velmoria://app"));
    EXPECT_FALSE(is_error_page("http://127.0.0.1/load-error.html", "velmoria://app"));
}

}  // namespace
