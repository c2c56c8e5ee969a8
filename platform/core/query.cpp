/*
 * Turns the query of a URL into decoded name and value pairs. Text is split at "&" and "=" while
 * still escaped, so that an escaped "%26" or "%3D" stays part of a name or value. Escapes then
 * become raw bytes, and only after that are the bytes read as UTF-8, since one character may be
 * spread over several escapes. Pairs keep their order, and repeated names are kept.
 */
#include "platform/query.hpp"

#include <cstdint>
#include <optional>

#include "platform/url.hpp"

namespace platform {

namespace {

std::optional<std::uint8_t> hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::uint8_t>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint8_t>(c - 'A' + 10);
    }
    // Distinct from zero, so that "%zz" is not taken for "%00".
    return std::nullopt;
}

// "+" becomes a space, then "%XX" becomes the byte XX; a "%" without two hex digits stays.
std::string decode_bytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            bytes += ' ';
            continue;
        }
        // Both digits must lie inside the text, so "%4" at the end is copied as it stands.
        if (c == '%' && i + 2 < text.size()) {
            const auto high = hex_value(text[i + 1]);
            const auto low = hex_value(text[i + 2]);
            if (high && low) {
                // "%2B" gives 2 << 4 | 11, which is 0x2B, a literal "+". The index then moves past
                // it, so it does not become a space.
                bytes += static_cast<char>((*high << 4) | *low);
                i += 2;
                continue;
            }
        }
        bytes += c;
    }
    return bytes;
}

// Does no range check; the decoder below passes only valid values. U+20AC takes the third branch
// and becomes E2 82 AC.
void append_code_point(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr std::uint32_t replacement_character = 0xFFFD;

// The UTF-8 decoder of the Encoding Standard: each maximal invalid subsequence becomes one
// U+FFFD, and a byte that breaks a sequence is read again as the start of the next.
std::string utf8_decode_with_replacement(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::uint32_t code_point = 0;
    int bytes_needed = 0;
    int bytes_seen = 0;
    // The range allowed for the next continuation byte; some lead bytes narrow it for the byte
    // right after them.
    std::uint8_t lower = 0x80;
    std::uint8_t upper = 0xBF;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (bytes_needed == 0) {
            if (byte <= 0x7F) {
                out += static_cast<char>(byte);
            } else if (byte >= 0xC2 && byte <= 0xDF) {
                bytes_needed = 1;
                code_point = byte & 0x1Fu;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                // After E0, a byte below A0 would be overlong; after ED, one above 9F would give a
                // surrogate.
                lower = byte == 0xE0 ? 0xA0 : 0x80;
                upper = byte == 0xED ? 0x9F : 0xBF;
                bytes_needed = 2;
                code_point = byte & 0xFu;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                // After F0, a byte below 90 would be overlong; after F4, one above 8F would pass
                // U+10FFFF.
                lower = byte == 0xF0 ? 0x90 : 0x80;
                upper = byte == 0xF4 ? 0x8F : 0xBF;
                bytes_needed = 3;
                code_point = byte & 0x7u;
            } else {
                append_code_point(out, replacement_character);
            }
            continue;
        }
        if (byte < lower || byte > upper) {
            code_point = 0;
            bytes_needed = bytes_seen = 0;
            lower = 0x80;
            upper = 0xBF;
            append_code_point(out, replacement_character);
            // Cannot underflow, as a lead byte came before, and cannot loop, as bytes_needed is
            // now 0. E2 82 41 gives one U+FFFD, then "A".
            --i;  // read this byte again
            continue;
        }
        lower = 0x80;
        upper = 0xBF;
        // For E2 82 AC the value goes from 0x2 to 0x82 to 0x20AC.
        code_point = (code_point << 6) | (byte & 0x3Fu);
        if (++bytes_seen == bytes_needed) {
            append_code_point(out, code_point);
            code_point = 0;
            bytes_needed = bytes_seen = 0;
        }
    }
    // Input that ends inside a sequence gets one replacement, however many bytes were read.
    if (bytes_needed != 0) {
        append_code_point(out, replacement_character);
    }
    return out;
}

}  // namespace

std::string_view query_component(std::string_view url) {
    // A missing query and an empty one look the same to the caller.
    return split_url(url).query.value_or(std::string_view{});
}

std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!text.empty()) {
        const auto amp = text.find('&');
        const auto piece = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        if (piece.empty()) {
            continue;
        }
        const auto eq = piece.find('=');
        const auto name = piece.substr(0, eq);
        // Only the first "=" splits: "a=b=c" gives "a" and "b=c", while "a" alone gets an empty
        // value.
        const auto value = eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1);
        pairs.emplace_back(utf8_decode_with_replacement(decode_bytes(name)),
                           utf8_decode_with_replacement(decode_bytes(value)));
    }
    return pairs;
}

}  // namespace platform
