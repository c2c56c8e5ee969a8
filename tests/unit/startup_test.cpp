/*
 * Runs the program's start-up against the fake platform and checks the exit status, the stderr
 * text and the journal of platform calls. Most Startup tests go through start(), which hands a
 * script to the fake, runs lib::start and gathers what the run left. The script and the last run
 * are reached through free functions, so the script must be set before a run and last_run() read
 * before the next. Setup tests either call setup::setup on a FakeApp they build, or use start()
 * when the event loop or fatal error matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands.hpp"
#include "lib.hpp"
#include "page_load.hpp"
#include "platform/fake/fake.hpp"
#include "setup.hpp"
#include "velmoria/config.hpp"

namespace {

using platform::fake::FakeApp;
using testing::ElementsAre;
using testing::HasSubstr;

struct Outcome {
    int status;
    std::string error_output;
    std::vector<std::string> journal;
};

Outcome start(platform::Config config, platform::fake::RunScript script = {}) {
    platform::fake::script_next_run(std::move(script));
    // GoogleTest allows one stderr capture at a time, so each run must close its own through
    // GetCapturedStderr before start() is called again.
    testing::internal::CaptureStderr();
    const int status = lib::start(std::move(config), config::default_window_icon());
    return {status, testing::internal::GetCapturedStderr(), platform::fake::last_run().journal};
}

// Nothing runs here: the handlers are compared by address, and ElementsAre also fixes the order of
// the services, which the next test sees again as "init" entries.
TEST(Startup, AssemblesTheFourServicesInOrderWithTheProgramsHandlers) {
    const auto builder = lib::assemble();
    const auto& assembly = builder.assembly();
    EXPECT_THAT(
        assembly.plugins,
        ElementsAre(platform::plugins::notification(), platform::plugins::window_positioning(),
                    platform::plugins::dialog(), platform::plugins::shell()));
    EXPECT_EQ(assembly.setup, &setup::setup);
    EXPECT_EQ(assembly.page_load, &page_load::on_page_load);
    EXPECT_EQ(assembly.page_command, &commands::handle_page_command);
}

TEST(Startup, BuildsServicesThenTheWindowThenCentresAndShowsItBeforeTheLoop) {
    const auto outcome = start(config::app_config());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.error_output, "");
    EXPECT_THAT(outcome.journal,
                ElementsAre("init notification", "init window-positioning", "init dialog",
                            "init shell", "create window main", "setup", "main.move_window",
                            "main.show", "add_tray_icon tray", "event loop"));
    // ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(platform::fake::last_run().context.has_value());
    EXPECT_EQ(platform::fake::last_run().context->version, (platform::Version{1, 2, 5}));
}

TEST(Startup, ReturnsTheExitCodeTheEventLoopEndedWith) {
    const auto outcome =
        start(config::app_config(), {.failing = {}, .event_loop = [](FakeApp& app) {
                                         // exit(7) has to come first, since the loop's result is
                                         // read from the code it records. 7 differs from the 0 of
                                         // a plain run, so a dropped code would show.
                                         app.program().exit(7);
                                         return platform::Result<int>(*app.exit_code());
                                     }});
    EXPECT_EQ(outcome.status, 7);
}

// Each case is a fault somewhere in building or running; all end the same way.
TEST(Startup, AnyFailureEndsWithTheFatalErrorAndAFailureStatus) {
    auto bad_url = config::app_config();
    // The space in the host is what makes this URL fail to parse.
    bad_url.windows[0].url = "https://game host/qelt/client/login.php";
    auto bad_version = config::app_config();
    bad_version.version = "1.2";
    struct Case {
        const char* what;
        platform::Config config;
        platform::fake::RunScript script;
        const char* cause;
        bool reaches_platform;
    };
    // The first two cases break the configuration, so the platform gets no context. The others
    // fail a step named by its journal text, which returns in the message: "init dialog" gives
    // "init dialog failed".
    const std::vector<Case> cases = {
        {"bad login URL",
         bad_url,
         {},
         "invalid URL \"https://game host/qelt/client/login.php\"",
         false},
        {"bad version", bad_version, {}, "invalid version \"1.2\"", false},
        {"service fails",
         config::app_config(),
         {.failing = {"init dialog"}},
         "init dialog failed",
         true},
        {"window fails",
         config::app_config(),
         {.failing = {"create window main"}},
         "create window main failed",
         true},
        {"loop fails",
         config::app_config(),
         {.failing = {"event loop"}},
         "event loop failed",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto outcome = start(c.config, c.script);
        EXPECT_EQ(outcome.status, EXIT_FAILURE);
        EXPECT_THAT(outcome.error_output,
                    testing::StartsWith("error while running the application: "));
        EXPECT_THAT(outcome.error_output, HasSubstr(c.cause));
        // A configuration that does not parse stops the program before any window exists.
        EXPECT_EQ(platform::fake::last_run().context.has_value(), c.reaches_platform);
    }
}

TEST(Setup, CentresThenShowsTheMainWindow) {
    FakeApp app(platform::fake::test_context({}));
    ASSERT_TRUE(app.add_plugin(platform::plugins::window_positioning()));
    auto& window = app.add_window(config::app_config().windows[0]);
    // Drops the entries made by adding the service and window, so that the journal starts with
    // setup's own calls.
    app.journal().clear();

    ASSERT_TRUE(setup::setup(app.program()));
    EXPECT_THAT(std::vector(app.journal().entries().begin(), app.journal().entries().begin() + 2),
                ElementsAre("main.move_window", "main.show"));
    EXPECT_EQ(window.position(), platform::Position::center);
    EXPECT_TRUE(window.visible());
}

TEST(Setup, CosmeticFailuresAreIgnored) {
    for (const char* failing : {"main.move_window", "main.show"}) {
        SCOPED_TRACE(failing);
        FakeApp app(platform::fake::test_context({}));
        ASSERT_TRUE(app.add_plugin(platform::plugins::window_positioning()));
        auto& window = app.add_window(config::app_config().windows[0]);
        // A failing call is still journalled, which is why all three entries are expected below
        // whichever one fails.
        app.journal().fail(failing);

        EXPECT_TRUE(setup::setup(app.program()));
        EXPECT_THAT(app.journal().entries(),
                    testing::IsSupersetOf({"main.move_window", "main.show", "add_tray_icon tray"}));
        // A failed move leaves the window visible; a failed show leaves it hidden, yet setup still
        // succeeds.
        EXPECT_EQ(window.visible(), std::string(failing) != "main.show");
    }
}

TEST(Setup, WithoutThePositioningServiceTheWindowIsStillShown) {
    FakeApp app(platform::fake::test_context({}));
    auto& window = app.add_window(config::app_config().windows[0]);
    EXPECT_TRUE(setup::setup(app.program()));
    // Without the service no position is set, and showing the window does not depend on it.
    EXPECT_FALSE(window.position().has_value());
    EXPECT_TRUE(window.visible());
}

// The tray comes last, and an icon that cannot be registered does not stop start-up.
TEST(Setup, TheTrayIsBuiltLastAndItsIconIsNotRequired) {
    const auto outcome =
        start(config::app_config(), {.failing = {"add_tray_icon tray"}, .event_loop = {}});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.error_output, "");
    // Guards the end() - 3 below, which needs three entries.
    ASSERT_GE(outcome.journal.size(), 3u);
    EXPECT_THAT(std::vector(outcome.journal.end() - 3, outcome.journal.end()),
                ElementsAre("main.show", "add_tray_icon tray", "event loop"));
}

TEST(Setup, AMissingMainWindowIsFatal) {
    auto config = config::app_config();
    // The window is still configured, but under a label that setup's lookup of "main" does not
    // find; the error ends the run before the loop.
    config.windows[0].label = "other";
    const auto outcome = start(config);
    EXPECT_EQ(outcome.status, EXIT_FAILURE);
    EXPECT_THAT(outcome.error_output,
                HasSubstr("error while running the application: no window labelled \"main\""));
    EXPECT_THAT(outcome.journal, testing::Not(testing::Contains("event loop")));
}

}  // namespace
