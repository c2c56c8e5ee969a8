#include "platform/address_policy.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "platform/url.hpp"

namespace platform {

namespace {


bool has_control_characters(std::string_view address) {
    return std::ranges::any_of(
        address, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}


int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A field name as a mail program reads it: percent escapes decoded, in lower case.
std::string field_name(std::string_view encoded) {
    std::string name;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        char c = encoded[i];
        if (c == '%' && i + 2 < encoded.size() && hex_value(encoded[i + 1]) >= 0 &&
            hex_value(encoded[i + 2]) >= 0) {
            c = static_cast<char>(hex_value(encoded[i + 1]) * 16 + hex_value(encoded[i + 2]));
            i += 2;
        }
        name.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
    return name;
}

// A field's value with each ";" as %3B: some mail programs also split fields at ";", which would
// let "body=x;attach=..." carry a field past the ones kept.
std::string semicolons_escaped(std::string_view value) {
    std::string out;
    for (const char c : value) {
        if (c == ';') {
            out += "%3B";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The recipients and the subject, body, cc and bcc fields; every other field (attachments,
// headers a mail program may honour) goes, and so does a fragment.
std::optional<std::string> reduce_mail(const UrlSplit& address) {
    std::string reduced = "mailto:";
    if (address.authority) {
        reduced += "//" + std::string(*address.authority);
    }
    reduced += address.path;
    constexpr std::array<std::string_view, 4> kept{"subject", "body", "cc", "bcc"};
    char separator = '?';
    std::string_view query = address.query.value_or(std::string_view{});
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view field = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        const auto equals = field.find('=');
        const std::string name = field_name(field.substr(0, equals));
        if (equals == std::string_view::npos || std::ranges::find(kept, name) == kept.end()) {
            continue;
        }
        reduced += separator + name + semicolons_escaped(field.substr(equals));
        separator = '&';
    }
    if (reduced.size() == std::string_view("mailto:").size() && separator == '?') {
        return std::nullopt;  // neither a recipient nor anything to write
    }
    return reduced;
}

// The number alone: digits and the signs a number is written with, no parameters.
std::optional<std::string> reduce_phone(const UrlSplit& address) {
    if (address.authority) {
        return std::nullopt;  // "tel://" names no number
    }
    const std::string_view number = address.path.substr(0, address.path.find(';'));
    const bool plain = std::ranges::all_of(number, [](char c) {
        return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == '(' ||
               c == ')' || c == '*' || c == '#';
    });
    if (!plain || std::ranges::none_of(number, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return "tel:" + std::string(number);
}

}  // namespace

std::optional<std::string> address_to_open(std::string_view address) {
    if (has_control_characters(address)) {
        return std::nullopt;
    }
    // A Windows path such as "C:\x" reads as the scheme "c", which is none of these.
    const UrlSplit parts = split_url(address);
    if (scheme_is(parts, "mailto")) {
        return reduce_mail(parts);
    }
    if (scheme_is(parts, "tel")) {
        return reduce_phone(parts);
    }
    if (!is_web_address(parts)) {
        return std::nullopt;
    }
    return std::string(address);
}

bool opens_as_browser_tab(std::string_view address) {
    return !has_control_characters(address) && is_web_address(split_url(address));
}

}  // namespace platform
