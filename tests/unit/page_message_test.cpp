/*
 * Checks how text from a page becomes a request and how replies are turned into JSON text.
 * `parse_page_message` yields either a request or an error, and with an error it still gives the
 * id where one can be read, so that `page_error_reply` can answer the right call. Binary input
 * arrives as Base64 in `raw`, whose decoder is tested on its own at the end. The tests share no
 * state.
 */
#include "platform/page_message.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using nlohmann::json;

TEST(PageMessage, ReadsARequest) {
    // The unknown member `x` is ignored, not refused.
    const auto parsed =
        platform::parse_page_message(R"({"id":7,"cmd":"greet","args":{"name":"Ada"},"x":1})");
    ASSERT_TRUE(parsed.request) << parsed.error;
    EXPECT_EQ(parsed.request->id, 7u);
    EXPECT_EQ(parsed.request->command, "greet");
    EXPECT_EQ(parsed.request->args, (json{{"name", "Ada"}}));
    EXPECT_FALSE(parsed.request->raw);

    // Zero is a valid id, and missing `args` become an empty object, so a command can look up keys
    // without first checking for null.
    const auto no_args = platform::parse_page_message(R"({"id":0,"cmd":"app:name"})");
    ASSERT_TRUE(no_args.request) << no_args.error;
    EXPECT_EQ(no_args.request->args, json::object());

    // "AAEC" holds the bytes 0, 1, 2 and "/w==" the single byte 255.
    const auto raw =
        platform::parse_page_message(R"({"id":9,"cmd":"image:from_encoded","raw":"AAEC/w=="})");
    ASSERT_TRUE(raw.request) << raw.error;
    EXPECT_EQ(raw.request->raw, (std::vector<std::uint8_t>{0, 1, 2, 255}));
}

TEST(PageMessage, RefusesHostileMessagesWithAnErrorAndTheIdWhenItCanBeRead) {
    // Well-formed JSON with 200 nested arrays, beyond the limit of 128 levels, so it is refused
    // for its depth alone; its id 9 is still reported.
    const std::string deep = R"({"id":9,"cmd":"event:emit","args":{"p":)" + std::string(200, '[') +
                             std::string(200, ']') + "}}";
    struct Case {
        std::string text;
        std::optional<std::uint64_t> id;
        // Looked for anywhere inside the error, so the tests do not fix the complete wording.
        std::string_view reason;
    };
    // An id must be a whole number written without a fraction, from 0 up to 9007199254740991, the
    // largest that JavaScript numbers hold exactly; one more is refused, and so is 1.0. Text that
    // is not valid JSON can still give its id, as in the message cut short after `"name":`. An
    // explicit null for `args` is not the same as leaving it out, and an empty `raw` next to
    // `args` still counts as giving both.
    const Case cases[] = {
        {"", std::nullopt, "not valid JSON"},
        {"{", std::nullopt, "not valid JSON"},
        {R"({"id":5,"cmd":"greet","args":{"name":)", 5, "not valid JSON"},  // cut short
        {R"({"id":1,"cmd":"greet"} trailing)", 1, "not valid JSON"},
        {"{\"id\":4,\"cmd\":\"gr\xff\xfe"
         "et\"}",
         4, "not valid JSON"},  // not UTF-8
        {R"({"id":3,"cmd":"greet",})", 3, "not valid JSON"},
        {"[1,2]", std::nullopt, "not a JSON object"},
        {"\"greet\"", std::nullopt, "not a JSON object"},
        {"null", std::nullopt, "not a JSON object"},
        {R"({"cmd":"greet"})", std::nullopt, "missing id"},
        {R"({"id":"7","cmd":"greet"})", std::nullopt, "id must be"},
        {R"({"id":-1,"cmd":"greet"})", std::nullopt, "id must be"},
        {R"({"id":1.5,"cmd":"greet"})", std::nullopt, "id must be"},
        {R"({"id":1.0,"cmd":"greet"})", std::nullopt, "id must be"},
        {R"({"id":9007199254740992,"cmd":"greet"})", std::nullopt, "id must be"},
        {R"({"id":true,"cmd":"greet"})", std::nullopt, "id must be"},
        {R"({"id":null,"cmd":"greet"})", std::nullopt, "id must be"},
        {R"({"id":3})", 3, "cmd must be a string"},
        {R"({"id":3,"cmd":["greet"]})", 3, "cmd must be a string"},
        {R"({"id":3,"cmd":""})", 3, "cmd must be 1 to 256 bytes"},
        {R"({"id":3,"cmd":")" + std::string(257, 'a') + "\"}", 3, "cmd must be 1 to 256 bytes"},
        {R"({"id":3,"cmd":"greet","args":["Ada"]})", 3, "args must be an object"},
        {R"({"id":3,"cmd":"greet","args":"Ada"})", 3, "args must be an object"},
        {R"({"id":3,"cmd":"greet","args":null})", 3, "args must be an object"},
        {R"({"id":3,"cmd":"x","raw":[1,2]})", 3, "raw must be a Base64 string"},
        {R"({"id":3,"cmd":"x","raw":"AAE"})", 3, "raw is not valid Base64"},
        {R"({"id":3,"cmd":"x","args":{},"raw":""})", 3, "either args or raw"},
        {deep, 9, "nested deeper than 128 levels"},
    };
    for (const auto& c : cases) {
        // The nested message is over 400 characters long, so the trace shows only the start of
        // each text.
        SCOPED_TRACE(c.text.substr(0, 80));
        const auto parsed = platform::parse_page_message(c.text);
        EXPECT_FALSE(parsed.request);
        EXPECT_EQ(parsed.id, c.id);
        EXPECT_NE(parsed.error.find(c.reason), std::string::npos) << parsed.error;
    }
}

std::string message_with_name_of_size(std::size_t size) {
    return R"({"id":12,"cmd":"greet","args":{"name":")" + std::string(size, 'n') + "\"}}";
}

TEST(PageMessage, SixteenMebibytesIsTheLimit) {
    const auto ten_mb = platform::parse_page_message(message_with_name_of_size(10'000'000));
    ASSERT_TRUE(ten_mb.request) << ten_mb.error;
    EXPECT_EQ(ten_mb.request->args["name"].get_ref<const std::string&>().size(), 10'000'000u);

    // The size of everything around the name. Filling the rest of the limit plus one byte makes
    // the message exactly one byte too large.
    const std::size_t envelope = message_with_name_of_size(0).size();
    const auto over = platform::parse_page_message(
        message_with_name_of_size(platform::max_page_message_bytes - envelope + 1));
    EXPECT_FALSE(over.request);
    EXPECT_EQ(over.id, 12u);  // still answered under its own id
    EXPECT_NE(over.error.find("larger than 16 MiB"), std::string::npos) << over.error;
}

TEST(PageMessage, RepliesAreJsonData) {
    EXPECT_EQ(json::parse(platform::page_reply(7, "x")), (json{{"id", 7}, {"ok", "x"}}));
    EXPECT_EQ(json::parse(platform::page_reply(8, json{{"a", {1, 2}}})),
              (json{{"id", 8}, {"ok", {{"a", {1, 2}}}}}));
    // Without a readable id the reply carries null. Markup in the error text must come back
    // unchanged after parsing.
    EXPECT_EQ(json::parse(platform::page_error_reply(std::nullopt, "</script><b>")),
              (json{{"id", nullptr}, {"error", "</script><b>"}}));
    // A reply holding bytes that are not UTF-8 is still sent, with the bytes replaced.
    const auto reply = json::parse(platform::page_reply(1, std::string("a\xff"
                                                                       "b")));
    // The one bad byte becomes one replacement character, EF BF BD. The literal is split because a
    // following "b" would be taken as another hex digit.
    EXPECT_EQ(reply["ok"],
              "a\xEF\xBF\xBD"
              "b");
}

TEST(Base64, DecodesStrictStandardBase64) {
    struct Case {
        std::string_view text;
        std::optional<std::string> bytes;
    };
    // Padding is required and may stand only at the end, so "QQ=" and "QQ==QUJD" fail. Blanks,
    // line ends and the URL alphabet's `-` and `_` are refused as well. Empty text succeeds with
    // zero bytes. For "QUI=", the values 16, 20 and 8 give the bits 01000001 01000010, which is
    // "AB".
    const Case cases[] = {
        {"", ""},
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"+/+/", "\xfb\xff\xbf"},
        {"QUJDRA==", "ABCD"},
        {"QQ=", std::nullopt},
        {"Q===", std::nullopt},
        {"QQ=A", std::nullopt},
        {"QQ==QUJD", std::nullopt},
        {"QU JD", std::nullopt},
        {"QUJD\n", std::nullopt},
        {"QU-_", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto bytes = platform::decode_base64(c.text);
        // Stops the test on a mismatch, so that `c.bytes` is not dereferenced below when the table
        // expects a failure.
        ASSERT_EQ(bytes.has_value(), c.bytes.has_value()) << c.text;
        if (bytes) {
            EXPECT_EQ(std::string(bytes->begin(), bytes->end()), *c.bytes) << c.text;
        }
    }
}

}  // namespace
