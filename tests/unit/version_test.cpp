/*
 * Checks that parse_version takes exactly three decimal numbers and names the refused text in its
 * error.
 */
#include "platform/version.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(Version, ParsesThreeDecimalParts) {
    EXPECT_EQ(platform::parse_version("1.2.5"), (platform::Version{1, 2, 5}));
    EXPECT_EQ(platform::parse_version("0.0.0"), (platform::Version{0, 0, 0}));
    EXPECT_EQ(platform::parse_version("10.20.4294967295"),
              (platform::Version{10, 20, 4294967295u}));
}

TEST(Version, RejectsOtherForms) {
    // 4294967295 is the largest part accepted above, so 4294967296 overflows. Leading zeros,
    // suffixes, prefixes and surrounding space are refused, not skipped.
    for (std::string_view text : {"", "1", "1.2", "1.2.5.0", "1.2.", ".1.2", "1..2", "01.2.5",
                                  "1.2.5-beta", "v1.2.5", "1.2.4294967296", " 1.2.5"}) {
        SCOPED_TRACE(text);
        const auto version = platform::parse_version(text);
        ASSERT_FALSE(version);
        EXPECT_NE(version.error().message.find(std::string(text)), std::string::npos);
    }
}

}  // namespace
