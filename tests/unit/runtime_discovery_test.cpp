/*
 * Checks how one browser runtime is picked from a list of installs and three layers of overrides,
 * and where the engine library lies below the chosen folder. Each table row builds its own inputs,
 * and a callback answers whether a folder holds the library, so neither the registry nor the disk
 * of the test machine matters. The choice also carries the user-data folder and browser arguments,
 * which start as the app's own and may be replaced by an override.
 */
#include "platform/core/runtime_discovery.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using platform::core::choose_runtime;
using platform::core::DiscoveryInputs;
using platform::core::InstallScope;
using platform::core::LoaderOverrides;
using platform::core::RuntimeChannel;
using platform::core::RuntimeInstall;

constexpr auto machine = InstallScope::machine;
constexpr auto user = InstallScope::user;
constexpr auto stable = RuntimeChannel::stable;
constexpr auto beta = RuntimeChannel::beta;
constexpr auto dev = RuntimeChannel::dev;
constexpr auto canary = RuntimeChannel::canary;

// The app's own values, expected back unchanged wherever no override replaces them.
const std::string own_folder = "C:\\Users\\p\\AppData\\Local\\app";
const std::string own_arguments = "--own";

TEST(RuntimeDiscovery, ChoosesByChannelThenScopeAndHonoursTheLoaderOverrides) {
    // The last three members have defaults, so most rows stop at the folder. Rows are filled by
    // position: one that sets user_data must also spell out fixed before it.
    struct Case {
        const char* name;
        std::vector<RuntimeInstall> installs;
        LoaderOverrides environment, machine_policy, user_policy;
        // The folder chosen ("" for none), whether as a fixed version, the user-data folder and
        // the browser arguments handed over.
        std::string folder;
        bool fixed = false;
        std::string user_data = own_folder;
        std::string arguments = own_arguments;
    };
    // One install in each channel with the scopes mixed, so channel and scope pull apart. The
    // usual order picks U-stable and the reversed order M-canary.
    const std::vector<RuntimeInstall> spread{
        {machine, beta, "119.0.1.0", "M-beta"},
        {user, stable, "120.0.2210.91", "U-stable"},
        {machine, canary, "121.0.1.0", "M-canary"},
        {user, dev, "120.0.1.0", "U-dev"},
    };
    const Case cases[] = {
        {"nothing installed", {}, {}, {}, {}, ""},
        {"a per-user stable runtime beats a machine-wide Beta", spread, {}, {}, {}, "U-stable"},
        {"within a channel the machine-wide install comes first",
         {{user, stable, "120.0.0.0", "U-stable"}, {machine, stable, "110.0.0.0", "M-stable"}},
         {}, {}, {}, "M-stable"},
        {"Beta, then Dev, then Canary",
         {{user, canary, "121.0.0.0", "U-canary"}, {machine, dev, "120.0.0.0", "M-dev"},
          {user, beta, "119.0.0.0", "U-beta"}},
         {}, {}, {}, "U-beta"},
        {"uninstalled, too old, without a folder or without the library do not count",
         {{machine, stable, "0.0.0.0", "M-stable"}, {user, stable, "86.0.615.99", "U-stable"},
          {machine, beta, "", "M-beta"}, {user, beta, "120.0.0.0", ""},
          {machine, dev, "120.0.0.0", "no-library"}, {user, dev, "120.0.0", "U-dev"},
          {user, canary, "86.0.616.0", "U-canary"}},
         {}, {}, {}, "U-canary"},
        {"channel preference 1 reverses the order", spread, {.channel_preference = "1"}, {}, {},
         "M-canary"},
        {"channel preference 0 keeps it", spread, {.channel_preference = "0"}, {}, {},
         "U-stable"},
        {"the machine's policy sets the preference", spread, {},
         {.channel_preference = "1"}, {.channel_preference = "0"}, "M-canary"},
        {"the user's policy sets it when the machine's does not", spread, {}, {},
         {.channel_preference = "1"}, "M-canary"},
        {"the environment beats the policies", spread, {.channel_preference = "0"},
         {.channel_preference = "1"}, {}, "U-stable"},
        {"an empty variable counts as not set", spread, {.channel_preference = ""},
         {.channel_preference = "1"}, {}, "M-canary"},
        {"a browser folder is a fixed-version runtime, searched no further", spread,
         {.browser_folder = "D:\\fixed"}, {}, {}, "D:\\fixed", true},
        {"...from the machine's policy", spread, {}, {.browser_folder = "D:\\policy"}, {},
         "D:\\policy", true},
        {"...and one without the library is no runtime at all", spread,
         {.browser_folder = "D:\\no-library"}, {}, {}, ""},
        {"the user-data folder and the browser arguments are replaced", spread,
         {.user_data_folder = "E:\\data"}, {}, {.browser_arguments = "--lang=de"}, "U-stable",
         false, "E:\\data", "--lang=de"},
        {"...by the machine's policy before the user's", spread, {},
         {.user_data_folder = "E:\\machine"}, {.user_data_folder = "E:\\user"}, "U-stable",
         false, "E:\\machine"},
    };
    const std::set<std::string> without_library{"no-library", "D:\\no-library"};
    for (const Case& c : cases) {
        DiscoveryInputs inputs{c.environment, c.machine_policy, c.user_policy, c.installs,
                               own_folder, own_arguments};
        // The callback replaces a look at the disk: every folder has the library except the two
        // named in the set.
        const auto choice = choose_runtime(
            inputs, [&](const std::string& folder) { return !without_library.contains(folder); });
        if (c.folder.empty()) {
            // The message reads choice->folder, which is fine because it is built just when the
            // expectation fails, and then a choice exists.
            EXPECT_FALSE(choice) << c.name << ": chose " << choice->folder;
            continue;
        }
        // Ends the whole test, not just this row, because the lines below dereference the choice.
        ASSERT_TRUE(choice) << c.name;
        EXPECT_EQ(choice->folder, c.folder) << c.name;
        EXPECT_EQ(choice->fixed_version, c.fixed) << c.name;
        EXPECT_EQ(choice->user_data_folder, c.user_data) << c.name;
        EXPECT_EQ(choice->browser_arguments, c.arguments) << c.name;
    }
}

TEST(RuntimeDiscovery, TheEngineLibraryLiesUnderTheRuntimeFolder) {
    // A separator is added after "120.0" but not after "D:\", which already ends in one.
    EXPECT_EQ(platform::core::engine_library("C:\\rt\\120.0"),
              "C:\\rt\\120.0\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
    EXPECT_EQ(platform::core::engine_library("D:\\"),
              "D:\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
}

}  // namespace
