/*
 * Runs fixed tables of addresses through the two functions that decide what may leave the program.
 * The first table asks both functions about each address and looks only at whether it is accepted.
 * The second asks address_to_open again and compares the exact text it returns, since an accepted
 * mail or phone address may come back shortened or rewritten. The cases share no state, so rows
 * can be added in any order.
 */
#include "platform/address_policy.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

TEST(AddressPolicy, TheShellOpensWebMailAndPhoneAddressesOnly) {
    struct Case {
        std::string_view address;
        // Expected answers: shell is true when address_to_open returns a value, browser_tab when
        // opens_as_browser_tab agrees. Mail and phone rows have the first without the second.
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
        EXPECT_EQ(platform::address_to_open(c.address).has_value(), c.shell) << c.address;
        EXPECT_EQ(platform::opens_as_browser_tab(c.address), c.browser_tab) << c.address;
    }
}

// Mail addresses keep the recipients and the subject, body, cc and bcc fields (however the
// name is written); phone numbers keep the number. What is opened is exactly the right column.
TEST(AddressPolicy, MailAndPhoneAddressesAreReducedToWhatTheyNeed) {
    struct Case {
        std::string_view address;
        // Empty when the address must be refused outright, not merely reduced.
        std::optional<std::string_view> opened;
    };
    // Field names are compared after decoding, so "%61ttach" is dropped as "attach" is, while
    // "Subject" comes back as "subject". A ";" inside a kept value becomes "%3B", so
    // "body=x;attach=/etc/passwd" stays one body text. Phone numbers are cut at ";" or "?", but a
    // letter, as in "tel:12a34", refuses them.
    const Case cases[] = {
        {"mailto:a@korvessa.example", "mailto:a@korvessa.example"},
        {"MAILTO:a@korvessa.example", "mailto:a@korvessa.example"},
        {"mailto:a@korvessa.example?subject=Hi&body=Line%0Atwo&cc=b@x.example&bcc=c@x.example",
         "mailto:a@korvessa.example?subject=Hi&body=Line%0Atwo&cc=b@x.example&bcc=c@x.example"},
        {"mailto:?attach=/etc/passwd", std::nullopt},
        {"mailto:a@x.example?attach=/etc/passwd", "mailto:a@x.example"},
        {"mailto:a@x.example?subject=s&attach=%2Fetc%2Fpasswd&body=b",
         "mailto:a@x.example?subject=s&body=b"},
        {"mailto:a@x.example?%61ttach=/etc/passwd&Subject=s", "mailto:a@x.example?subject=s"},
        {"mailto:a@x.example?attachment=x&in-reply-to=y&X-Header=z&to=d@x.example",
         "mailto:a@x.example"},
        {"mailto:a@x.example?body=x%26attach%3D%2Fetc%2Fpasswd",
         "mailto:a@x.example?body=x%26attach%3D%2Fetc%2Fpasswd"},
        {"mailto:a@x.example?body=x;attach=/etc/passwd",
         "mailto:a@x.example?body=x%3Battach=/etc/passwd"},
        {"mailto:a@x.example?subject=a;b&cc=c@x.example;attach=y",
         "mailto:a@x.example?subject=a%3Bb&cc=c@x.example%3Battach=y"},
        {"mailto:a@x.example?subject;attach=/etc/passwd=x", "mailto:a@x.example"},
        {"mailto:a@x.example?subject", "mailto:a@x.example"},
        {"mailto:?subject=s", "mailto:?subject=s"},
        {"mailto:a@x.example#attach=/etc/passwd", "mailto:a@x.example"},
        {"mailto:a@x.example,b@x.example", "mailto:a@x.example,b@x.example"},
        {"mailto:", std::nullopt},
        {"tel:+861012345678", "tel:+861012345678"},
        {"tel:+86-10-1234(5678)", "tel:+86-10-1234(5678)"},
        {"tel:1234;phone-context=example.com", "tel:1234"},
        {"tel:1234?x=1", "tel:1234"},
        {"tel:12a34", std::nullopt},
        {"tel:%31", std::nullopt},
        {"tel:+", std::nullopt},
        {"tel:", std::nullopt},
        {"https://x.example/a?attach=1", "https://x.example/a?attach=1"},
    };
    for (const auto& c : cases) {
        const auto opened = platform::address_to_open(c.address);
        // The expected column holds views, so the result is viewed too; `opened` is a named local
        // that outlives the comparison.
        EXPECT_EQ(opened ? std::optional<std::string_view>(*opened) : std::nullopt, c.opened)
            << c.address;
    }
}

}  // namespace
