#include "platform/address_policy.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(AddressPolicy, TheShellOpensWebMailAndPhoneAddressesOnly) {
    struct Case {
        std::string_view address;
        bool shell, browser_tab;
    };
    const Case cases[] = {
        {"https://www.korvessa.example/news", true, true},
        {"http://127.0.0.1:47812/", true, true},
        {"HTTPS://WWW.KORVESSA.EXAMPLE/", true, true},
        {"mailto:support@korvessa.example", true, false},
        {"tel:+861012345678", true, false},
        {"mailto:", false, false},
        {"https:", false, false},
        {"https://", false, false},
        {"https:///etc/passwd", false, false},
        {"https:www.korvessa.example", false, false},
        {"file:///etc/passwd", false, false},
        {"file://C:/Windows/System32/calc.exe", false, false},
        {"/usr/bin/xterm", false, false},
        {"C:\\Windows\\System32\\calc.exe", false, false},
        {"calc.exe", false, false},
        {"javascript:alert(1)", false, false},
        {"data:text/html,<b>x</b>", false, false},
        {"smb://server/share", false, false},
        {"ms-settings:", false, false},
        {" https://www.korvessa.example/", false, false},
        {"https://www.korvessa.example/\n--new-window", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::shell_may_open(c.address), c.shell) << c.address;
        EXPECT_EQ(platform::opens_as_browser_tab(c.address), c.browser_tab) << c.address;
    }
}

}  // namespace
