/*
 * Tests how a page view recovers from failed loads, crashed pages and hangs, without an engine, a
 * timer or a network. A LoadRecovery is driven by hand with the events a backend would report, and
 * a recording host turns each request it makes into a line of text that the test compares in
 * order. Retries are fired by calling retry(), and times are passed in as values, so nothing
 * sleeps. The other tests cover what surrounds it: the error page's address, text and serving, the
 * watch that tells a hang from a busy spell, and the table that maps a navigation's end to an
 * outcome.
 */
#include "platform/core/recovery.hpp"

#include "platform/core/navigation_outcome.hpp"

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
    // The delay is written as a bare millisecond count, so two seconds reads "arm 2000".
    void arm_retry(milliseconds delay) override {
        actions.push_back("arm " + std::to_string(delay.count()));
    }
    void cancel_retry() override { actions.push_back("cancel"); }

    // Hands over the log and leaves it empty, so each comparison covers only the actions since the
    // previous take(). A step whose actions don't matter still needs a take(), or they show up in
    // the next comparison.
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

    // The first failure above waited 2 s; each further one doubles the wait: 4, 8, 16, 32. The
    // next doubling would be 64 s, which is held at 60 s and stays there.
    const long expected[] = {4000, 8000, 16000, 32000, 60000, 60000};
    for (long delay : expected) {
        // retry() cancels before it loads, even though here it stands for the timer firing. The
        // same entry point serves the page's button, when a timer may still be running.
        recovery.retry();  // the timer fired
        EXPECT_EQ(host.take(), (Actions{"cancel", "load " + std::string(login)}));
        recovery.failed(login, LoadFailure::no_connection);
        EXPECT_EQ(host.take(), (Actions{"error no_connection", "arm " + std::to_string(delay)}));
    }

    // The service is back: the page loads, and the next failure waits the shortest time again.
    recovery.retry();
    // Drops the "cancel" and "load" of this retry. The next comparison then also shows that
    // committed() asks for nothing here, since retry() has already cancelled the timer.
    host.take();
    recovery.committed(login);
    EXPECT_FALSE(recovery.showing_error());
    // No delay is on offer once a page has committed; the error page and the pending delay end
    // together.
    EXPECT_FALSE(recovery.next_delay());
    // The failing address differs from the one recovered so far. The recovery adopts it, so a
    // later retry would load the game page and not the start address.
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
    // The armed timer is cancelled before the load, so it can't fire later and load the page a
    // second time. The address loaded is the failed one, not the start address.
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
    // A made-up time well after the clock's zero point. process_gone() takes the time as an
    // argument, which lets the test place deaths to the second without waiting.
    const auto start = LoadRecovery::Clock::time_point{} + seconds(1000);
    const std::string reload = "load " + std::string(game);
    for (int i = 0; i < 3; ++i) {
        // Deaths at 0, 10 and 20 s each get an immediate reload: no error page and no timer. The
        // commit that follows does not clear the count, otherwise the limit below would never be
        // reached.
        recovery.process_gone(start + seconds(i * 10));
        EXPECT_EQ(host.take(), Actions{reload}) << i;
        recovery.committed(game);
    }
    // At 59 s the reloads of 0, 10 and 20 s are all less than a minute old, so the allowance of
    // three is used up.
    recovery.process_gone(start + seconds(59));
    EXPECT_EQ(host.take(), Actions{"error page_crashed"});  // and no timer
    EXPECT_TRUE(recovery.showing_error());
    EXPECT_FALSE(recovery.next_delay());
    // A crash leaves no retry pending, so the returning network has nothing to hurry along.
    // Loading here would bring the crashing page back without anyone asking for it.
    recovery.network_back();
    EXPECT_EQ(host.take(), Actions{});

    // The error page's process dies too: the page comes back as it was.
    recovery.process_gone(start + seconds(59));
    EXPECT_EQ(host.take(), Actions{"error page_crashed"});

    // The button: the page is loaded again; the deaths within the minute still count.
    recovery.retry();
    EXPECT_EQ(host.take(), Actions{reload});
    recovery.committed(game);
    // The reload of 0 s has just left the minute, leaving those of 10 and 20 s, so a third is
    // allowed. The two deaths at 59 s led to no reload and don't count: if they did, this one
    // would be refused.
    recovery.process_gone(start + seconds(60));  // the first reload is a minute old
    EXPECT_EQ(host.take(), Actions{reload});
    recovery.committed(game);
    // The reloads of 10, 20 and 60 s now fill the minute again. The one of 10 s is only 51 s old.
    recovery.process_gone(start + seconds(61));
    EXPECT_EQ(host.take(), Actions{"error page_crashed"});
}

// No page has committed or failed yet, so the address given to the constructor is the one to fall
// back on.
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
        // The name must survive the round trip, because the cause reaches the error page only as
        // text in its address.
        EXPECT_EQ(platform::core::failure_from_name(name), c.cause);
        const auto address = platform::core::error_page_address("velmoria://app", c.cause);
        EXPECT_EQ(address, "velmoria://app/load-error.html?cause=" + std::string(name));
        // The handler takes the query without its question mark, hence the step past it.
        const auto response =
            platform::core::serve_error_page(address.substr(address.find('?') + 1));
        // The error page is itself a successful answer, whatever failure it describes.
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.content_type, "text/html");
        const std::string html(response.body.begin(), response.body.end());
        EXPECT_NE(html.find(c.chinese), std::string::npos);
        EXPECT_NE(html.find(c.english), std::string::npos);
        EXPECT_NE(html.find("data-cause=\"" + std::string(name) + "\""), std::string::npos);
        EXPECT_NE(html.find("<button id=\"retry\""), std::string::npos);
        EXPECT_NE(html.find("location.reload()"), std::string::npos);
        // The searched text is Chinese for an automatic retry. It must be missing for a crashed
        // page, the one cause here for which the recovery arms no timer; announcing a retry there
        // would be untrue.
        EXPECT_EQ(html.find("自动重试") != std::string::npos, c.cause != LoadFailure::page_crashed);
    }
}

// The cause must be the whole query and match a known name exactly. "cause=tls&x=1" therefore
// fails on its tail and "cause=TLS" on its case, and both give the general page, as an empty query
// does.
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

TEST(ErrorPage, IsServedOnTheOwnOriginWithItsCauseAndOtherPathsFromTheTable) {
    struct Case {
        std::string_view request;
        int status;
        std::string_view cause;  // of the error page; empty for anything else
    };
    // The fragment is cut off before the cause is read: "?cause=timed_out#retry" still gives
    // timed_out, while "#cause=tls" holds no query at all and gives other.
    const Case cases[] = {
        {"/load-error.html?cause=tls", 200, "tls"},
        {"/load-error.html?cause=timed_out#retry", 200, "timed_out"},
        {"/load-error.html", 200, "other"},
        {"/load-error.html#cause=tls", 200, "other"},
        {"/load-error.htmlx?cause=tls", 404, ""},
        {"/index.html?cause=tls", 404, ""},
    };
    // With an empty table every ordinary path is a 404, so a 200 can only come from the error
    // page's own handling.
    const platform::ContentTable empty{};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const auto response = platform::core::serve_app_page(empty, c.request);
        EXPECT_EQ(response.status, c.status);
        const std::string body(response.body.begin(), response.body.end());
        EXPECT_EQ(body.find("data-cause=\"" + std::string(c.cause) + "\"") != std::string::npos,
                  !c.cause.empty());
    }
}

// Both addresses lose their query and fragment before the comparison, so the start address's own
// "?from=client" doesn't matter either. Host and path must then be equal; "login.phpx" shows that
// a matching beginning is not enough.
TEST(LoadRecovery, KnowsItsStartPageWhateverTheQuery) {
    RecordingHost host;
    const LoadRecovery recovery(host, std::string(login) + "?from=client");
    const std::string_view same_pages[] = {login,
                                           "https://game.example/qelt/client/login.php?x=1#top"};
    for (std::string_view same : same_pages) {
        EXPECT_TRUE(recovery.is_start_page(same)) << same;
    }
    const std::string_view other_pages[] = {game, "https://game.example/qelt/client/login.phpx",
                                            "https://other.example/qelt/client/login.php"};
    for (std::string_view other : other_pages) {
        EXPECT_FALSE(recovery.is_start_page(other)) << other;
    }
}

TEST(HangWatch, OnlyAHangThatLastsCountsABusySpellIsWaitedFor) {
    using platform::core::HangWatch;
    const auto start = HangWatch::Clock::now();
    HangWatch watch;
    // Reports every 5 s: the fourth, 15 s into the hang, is a dead page.
    EXPECT_FALSE(watch.unresponsive(start));
    EXPECT_FALSE(watch.unresponsive(start + seconds(5)));
    EXPECT_FALSE(watch.unresponsive(start + seconds(10)));
    // Saying true also closes the hang. Otherwise the report at 17 s, only 2 s later, would still
    // belong to it and be true as well.
    EXPECT_TRUE(watch.unresponsive(start + seconds(15)));
    // The page loaded again: its next hang is counted from its own start.
    EXPECT_FALSE(watch.unresponsive(start + seconds(17)));
    // This is 14 s after the report at 17 s, one second short of the limit.
    EXPECT_FALSE(watch.unresponsive(start + seconds(31)));
    // Two busy spells with a silence between are not one hang.
    EXPECT_FALSE(watch.unresponsive(start + seconds(41)));
    // The 10 s of silence before 41 s started a new hang there, so this is 9 s into it. Counted
    // from 31 s it would be 19 s and true. The 9 s gap before this report does not break the hang.
    EXPECT_FALSE(watch.unresponsive(start + seconds(50)));
    EXPECT_FALSE(watch.unresponsive(start + seconds(55)));
    // Exactly 15 s after 41 s, so the limit itself counts; the report at 55 s was at 14 s and did
    // not.
    EXPECT_TRUE(watch.unresponsive(start + seconds(56)));
    // A new document ends the old one's hang (without it, 75 s would be 15 s into one).
    EXPECT_FALSE(watch.unresponsive(start + seconds(60)));
    EXPECT_FALSE(watch.unresponsive(start + seconds(65)));
    EXPECT_FALSE(watch.unresponsive(start + seconds(70)));
    watch.document_gone();
    EXPECT_FALSE(watch.unresponsive(start + seconds(75)));
}

TEST(NavigationOutcome, FailuresOfTheNetworkShowTheErrorPageWhatIsNoFailureDoesNot) {
    using platform::core::navigation_outcome;
    using platform::core::NavigationEnd;
    using platform::core::NavigationOutcome;
    using platform::core::NavigationReport;
    const NavigationOutcome loaded{NavigationEnd::loaded};
    const NavigationOutcome neither{NavigationEnd::neither};
    const auto failed = [](LoadFailure cause) {
        return NavigationOutcome{NavigationEnd::failed, cause};
    };
    struct Case {
        // Rows may give two more values: whether the navigation committed, and whether the engine
        // shows its own error page. Rows that leave them out get the defaults.
        NavigationReport report;  // success, web error status, HTTP status, login page
        NavigationOutcome outcome;
    };
    // Server errors count from 500 to 599 and only on the login page: 503 there is a failure, 503
    // elsewhere and 600 anywhere in the table are loaded. Whether the navigation committed
    // outranks the web error status: status 9 is no_connection when it did and neither when it did
    // not.
    const Case cases[] = {
        {{true, 0, 200, true}, loaded},
        {{true, 0, 0, false}, loaded},
        // The login page's server errors, however the engine words them; elsewhere the
        // server's page is what shows.
        {{true, 0, 503, true}, failed(LoadFailure::server_error)},
        {{false, 0, 500, true}, failed(LoadFailure::server_error)},
        {{false, 0, 599, true}, failed(LoadFailure::server_error)},
        {{false, 0, 503, false}, loaded},
        {{false, 0, 404, true}, loaded},
        {{false, 0, 600, true}, loaded},
        // Certificates: never bypassed, always the error page.
        {{false, 1, 0, true}, failed(LoadFailure::tls)},
        {{false, 2, 0, false}, failed(LoadFailure::tls)},
        {{false, 3, 0, true}, failed(LoadFailure::tls)},
        {{false, 4, 0, true}, failed(LoadFailure::tls)},
        {{false, 5, 0, true}, failed(LoadFailure::tls)},
        {{false, 6, 0, true}, failed(LoadFailure::no_connection)},
        {{false, 7, 0, true}, failed(LoadFailure::timed_out)},
        {{false, 8, 0, true}, failed(LoadFailure::other)},
        {{false, 9, 0, true}, failed(LoadFailure::no_connection)},
        {{false, 10, 0, true}, failed(LoadFailure::no_connection)},
        {{false, 11, 0, true}, failed(LoadFailure::no_connection)},
        {{false, 12, 0, false}, failed(LoadFailure::no_connection)},
        {{false, 13, 0, true}, failed(LoadFailure::name_not_resolved)},
        {{false, 15, 0, true}, failed(LoadFailure::other)},
        {{false, 16, 0, true}, failed(LoadFailure::other)},
        {{false, 99, 0, true}, failed(LoadFailure::other)},
        // Navigations that never committed leave the page alone, whatever their end says: a
        // download and a 204 answer end aborted, a replaced navigation too.
        {{false, 9, 200, false, false}, neither},
        {{false, 9, 204, true, false}, neither},
        {{false, 12, 0, true, false}, neither},
        // The engine's error page for a status the table does not name.
        {{false, 0, 0, false, true, true}, failed(LoadFailure::other)},
        // Replaced or stopped, a download, a sign-in: no failure.
        {{false, 14, 0, true}, neither},
        {{false, 17, 401, true}, neither},
        {{false, 18, 407, true}, neither},
        {{false, 0, 0, true}, neither},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.report.success << " " << c.report.web_error_status
                                        << " " << c.report.http_status << " "
                                        << c.report.start_page);
        const auto outcome = navigation_outcome(c.report);
        EXPECT_EQ(static_cast<int>(outcome.end), static_cast<int>(c.outcome.end));
        // The cause means something only for a failure; the other outcomes leave it at its
        // default. Comparing the names makes a mismatch print readable text.
        if (c.outcome.end == NavigationEnd::failed) {
            EXPECT_EQ(platform::core::failure_name(outcome.cause),
                      platform::core::failure_name(c.outcome.cause));
        }
    }
}

}  // namespace
