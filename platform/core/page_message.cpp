/*
 * Reads the text messages that pages send, writes the replies, and converts bytes to and from
 * Base64. A message passes checks on its raw text first, for size and nesting, then the JSON
 * parser, then checks of its fields; the first failure ends the reading. The result holds either a
 * request or an error, together with the id whenever one could be read, so that the reply can
 * reach the waiting call. Both kinds of reply are built by one helper and differ in a single
 * field.
 */
#include "platform/page_message.hpp"

#include <array>
#include <utility>

namespace platform {

namespace {

using nlohmann::json;

// These four are the only characters JSON allows as space; the standard library's isspace would
// also let through others, such as a form feed.
bool is_json_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void skip_space(std::string_view text, std::size_t& i) {
    while (i < text.size() && is_json_space(text[i])) {
        ++i;
    }
}

// The id of a message that cannot be parsed as a whole (too large, truncated), when it starts
// the way the page-side API writes it: {"id":123,... . This lets such a call be answered
// under its own id instead of leaving the page's promise pending.
std::optional<std::uint64_t> leading_id(std::string_view text) {
    std::size_t i = 0;
    skip_space(text, i);
    // Here and below, i never passes the end of the text, so substr gives an empty view at the end
    // and the test simply fails.
    if (!text.substr(i).starts_with('{')) {
        return std::nullopt;
    }
    ++i;
    skip_space(text, i);
    if (!text.substr(i).starts_with("\"id\"")) {
        return std::nullopt;
    }
    i += 4;
    skip_space(text, i);
    if (!text.substr(i).starts_with(':')) {
        return std::nullopt;
    }
    ++i;
    skip_space(text, i);
    const std::size_t digits_start = i;
    std::uint64_t id = 0;
    // The largest id, 2^53 - 1, is 9007199254740991 and has 16 digits. Stopping there keeps the
    // sum far from overflow; a 17th digit is left unread and then fails the test for a comma or
    // brace.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - digits_start < 16) {
        id = id * 10 + static_cast<std::uint64_t>(text[i] - '0');
        ++i;
    }
    const std::size_t digits = i - digits_start;
    // JSON allows no leading zeros, so 0 is an id and 01 is not.
    if (digits == 0 || (digits > 1 && text[digits_start] == '0') || id > max_page_message_id) {
        return std::nullopt;
    }
    skip_space(text, i);
    // The number has to be seen to end. A text cut off after {"id":12 might have gone on to 123,
    // and 12.5 is no id, so neither yields one.
    if (i >= text.size() || (text[i] != ',' && text[i] != '}')) {
        return std::nullopt;
    }
    return id;
}

// Whether arrays and objects nest no deeper than `limit` (strings skipped). On text that is not
// JSON the answer does not matter: the parser refuses it anyway.
bool nesting_within(std::string_view text, std::size_t limit) {
    // Runs before the parser so that deep nesting is refused without building it. With a limit of
    // 2, "[[" passes and "[[[" stops at the third bracket. Brackets inside strings don't count,
    // and an escaped quote doesn't end a string.
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return false;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

// The parser stores plain non-negative numbers as unsigned, so the signed branch mainly meets
// negative ones; it must refuse them before the cast, which would turn -1 into a huge id.
std::optional<std::uint64_t> id_value(const json& value) {
    std::uint64_t id = 0;
    if (value.is_number_unsigned()) {
        id = value.get<std::uint64_t>();
    } else if (value.is_number_integer()) {
        const auto signed_id = value.get<std::int64_t>();
        if (signed_id < 0) {
            return std::nullopt;
        }
        id = static_cast<std::uint64_t>(signed_id);
    } else {
        return std::nullopt;  // strings, floats (even 1.0), booleans, null
    }
    if (id > max_page_message_id) {
        return std::nullopt;
    }
    return id;
}

ParsedPageMessage refused(std::optional<std::uint64_t> id, std::string_view reason) {
    ParsedPageMessage out;
    out.id = id;
    out.error = "invalid page message: " + std::string(reason);
    return out;
}

ParsedPageMessage parse(std::string_view text) {
    // Taken before anything can fail, since the refusals up to the parser have no parsed message
    // to take an id from. Once the text is parsed, the id field itself is used instead.
    const auto early_id = leading_id(text);
    if (text.size() > max_page_message_bytes) {
        return refused(early_id, "larger than 16 MiB");
    }
    if (!nesting_within(text, max_page_message_depth)) {
        return refused(early_id, "nested deeper than 128 levels");
    }
    // With exceptions off, a syntax error comes back as a discarded value, which has to be tested
    // before any other use.
    json message = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (message.is_discarded()) {
        return refused(early_id, "not valid JSON");
    }
    if (!message.is_object()) {
        return refused(std::nullopt, "not a JSON object");
    }

    const auto id_field = message.find("id");
    if (id_field == message.end()) {
        return refused(std::nullopt, "missing id");
    }
    const auto id = id_value(*id_field);
    if (!id) {
        return refused(std::nullopt, "id must be an integer from 0 to 2^53 - 1");
    }

    PageRequest request;
    request.id = *id;
    const auto command = message.find("cmd");
    if (command == message.end() || !command->is_string()) {
        return refused(id, "cmd must be a string");
    }
    request.command = command->get<std::string>();
    if (request.command.empty() || request.command.size() > max_command_key_bytes) {
        return refused(id, "cmd must be 1 to 256 bytes long");
    }

    const auto args = message.find("args");
    const auto raw = message.find("raw");
    // Must precede the branches below, which would otherwise silently prefer raw.
    if (args != message.end() && raw != message.end()) {
        return refused(id, "a call carries either args or raw, not both");
    }
    if (raw != message.end()) {
        if (!raw->is_string()) {
            return refused(id, "raw must be a Base64 string");
        }
        // An empty string decodes to an empty list of bytes, which still counts as a raw body;
        // only bad Base64 leaves it unset.
        request.raw = decode_base64(raw->get_ref<const std::string&>());
        if (!request.raw) {
            return refused(id, "raw is not valid Base64");
        }
        request.args = nullptr;
    } else if (args != message.end()) {
        if (!args->is_object()) {
            return refused(id, "args must be an object");
        }
        request.args = std::move(*args);
    }

    ParsedPageMessage out;
    out.id = id;
    out.request = std::move(request);
    return out;
}

// Gives the 6-bit value of a character, or -1 outside the alphabet. The padding sign also gives
// -1, so the decoder handles it before calling this.
int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

std::string serialise(std::optional<std::uint64_t> id, const char* field, json value) {
    json reply = json::object();
    reply["id"] = id ? json(*id) : json(nullptr);
    reply[field] = std::move(value);
    // Text that is not valid UTF-8 gets replacement characters; with the library's default setting
    // dump would throw instead and the page would get no reply.
    return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

ParsedPageMessage parse_page_message(std::string_view text) noexcept {
    try {
        return parse(text);
    } catch (...) {
        // Only an allocation failure can get here; the parser itself does not throw.
        ParsedPageMessage out;
        out.error = "invalid page message: could not be read";
        return out;
    }
}

std::string page_reply(std::optional<std::uint64_t> id, json result) {
    return serialise(id, "ok", std::move(result));
}

std::string page_error_reply(std::optional<std::uint64_t> id, std::string_view message) {
    return serialise(id, "error", json(std::string(message)));
}

std::string encode_base64(std::span<const std::uint8_t> bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Each started group of three bytes gives four characters: 4 bytes make (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Missing bytes count as zero bits. The single byte 0x4D gives the group 0x4D0000, whose
        // first two 6-bit parts are 19 and 16, so the text is "TQ==".
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) |
                                    (left > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                    (left > 2 ? std::uint32_t{bytes[i + 2]} : 0);
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += left > 1 ? alphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? alphabet[group & 63] : '=';
    }
    return text;
}

// Accepts only full groups of four with no spaces or line breaks; an empty text is valid and gives
// no bytes.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::array<int, 4> values{};
        int padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=') {
                // Padding only in the last group, in its last one or two places.
                if (i + 4 != text.size() || k < 2) {
                    return std::nullopt;
                }
                ++padding;
            } else {
                values[k] = base64_value(c);
                // Once padding has begun, nothing but padding may follow: "TQ==" is accepted and
                // "TQ=A" is not.
                if (values[k] < 0 || padding > 0) {
                    return std::nullopt;
                }
            }
        }
        // Padded places keep the value 0 from the array's start. "TQ==" gives 19 and 16, so the
        // group is 0x4D0000; with two padding signs only its top byte, 0x4D, is written.
        const auto group = static_cast<std::uint32_t>((values[0] << 18) | (values[1] << 12) |
                                                      (values[2] << 6) | values[3]);
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2) {
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        }
        if (padding < 1) {
            bytes.push_back(static_cast<std::uint8_t>(group));
        }
    }
    return bytes;
}

}  // namespace platform
