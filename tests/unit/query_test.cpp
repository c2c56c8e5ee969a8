/*
 * Runs two URL helpers over tables of input and expected output: one cuts the raw query text out
 * of an address, the other turns such text into decoded name and value pairs. The cases share no
 * state, so rows can be added or reordered freely. Bytes that are not UTF-8 have their own test,
 * since there the count of replacement characters matters as well as the text.
 */
#include "platform/query.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(Query, IsTheTextBetweenTheQuestionMarkAndTheFragment) {
    // The first # ends the search, so a ? after it starts no query. Before it the first ? counts
    // and later ones are plain text: "a?x=1?y=2" gives "x=1?y=2".
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"https://h.example/a?x=1&y=2#frag", "x=1&y=2"},
        {"https://h.example/a?x=1?y=2", "x=1?y=2"},
        {"https://h.example/a?", ""},
        {"https://h.example/a", ""},
        {"https://h.example/a#x?is_client=1", ""},
        {"https://h.example/is_client=1/a", ""},
        {"about:blank", ""},
    };
    for (const auto& [url, query] : cases) {
        EXPECT_EQ(platform::query_component(url), query) << url;
    }
}

TEST(FormUrlencoded, ParsesPairsAsBrowsersDo) {
    // Order and duplicates are kept, and broken escapes stay as typed. In "x=%2B%20+" the %2B
    // becomes a real plus while %20 and the bare + both become spaces.
    const std::pair<std::string_view, Pairs> cases[] = {
        {"", {}},
        {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"&&a=1&&", {{"a", "1"}}},
        {"a", {{"a", ""}}},
        {"=v", {{"", "v"}}},
        {"a=b=c", {{"a", "b=c"}}},
        {"a+b=c+d", {{"a b", "c d"}}},
        {"%61=%73%31", {{"a", "s1"}}},
        {"x=%2B%20+", {{"x", "+  "}}},
        {"x=%e5%8f%8c%E7%BA%BF", {{"x", "双线"}}},
        {"x=%zz%4", {{"x", "%zz%4"}}},
        {"x=%", {{"x", "%"}}},
        {"x=100%25", {{"x", "100%"}}},
        {"d=1&d=2", {{"d", "1"}, {"d", "2"}}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(platform::parse_form_urlencoded(text), expected) << text;
    }
}

// Bytes that do not form UTF-8 become U+FFFD, one per maximal invalid subsequence.
TEST(FormUrlencoded, ReplacesInvalidUtf8) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::pair<std::string_view, std::string> cases[] = {
        {"x=%FF", fffd},
        {"x=%C3", fffd},
        {"x=%C3%28", fffd + "("},
        {"x=%E5%8F", fffd},
        {"x=%E5%8Fa", fffd + "a"},
        {"x=%ED%A0%80", fffd + fffd + fffd},  // an encoded surrogate
        {"x=%C0%AF", fffd + fffd},            // an overlong form
        {"x=%F4%90%80%80", fffd + fffd + fffd + fffd},
        {"x=%F0%9F%98%80", "\xF0\x9F\x98\x80"},
        {"x=\xFF", fffd},
        {"x=a%00b", std::string("a\0b", 3)},
    };
    for (const auto& [text, value] : cases) {
        const auto pairs = platform::parse_form_urlencoded(text);
        // Stops here on a wrong count, because the next line reads pairs[0].
        ASSERT_EQ(pairs.size(), 1u) << text;
        EXPECT_EQ(pairs[0].second, value) << text;
    }
}

}  // namespace
