/*
 * Parses and compares three-part versions. parse_version_into takes each number off the front of
 * the text through take_number and checks the dots between them; parse_version wraps it and turns
 * a refusal into an error that quotes the text.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace platform {

// A three-part version, major.minor.patch, each a decimal number without leading zeros.
struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;

    friend constexpr bool operator==(const Version&, const Version&) = default;
};

namespace version_detail {

// On failure both arguments stay as they were. The limit is checked after every digit, so the
// 64-bit sum cannot wrap however long the text is.
constexpr bool take_number(std::string_view& text, std::uint32_t& value) {
    std::size_t digits = 0;
    std::uint64_t number = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        number = number * 10 + static_cast<std::uint64_t>(text[digits] - '0');
        if (number > 0xffffffffu) {
            return false;
        }
        ++digits;
    }
    // "0" passes, but "01" and a missing number do not.
    if (digits == 0 || (digits > 1 && text[0] == '0')) {
        return false;
    }
    value = static_cast<std::uint32_t>(number);
    text.remove_prefix(digits);
    return true;
}

}  // namespace version_detail

constexpr bool parse_version_into(std::string_view text, Version& out) {
    using version_detail::take_number;
    Version v;
    if (!take_number(text, v.major) || !text.starts_with('.')) {
        return false;
    }
    text.remove_prefix(1);
    if (!take_number(text, v.minor) || !text.starts_with('.')) {
        return false;
    }
    text.remove_prefix(1);
    if (!take_number(text, v.patch) || !text.empty()) {
        return false;
    }
    // Written only once the whole text has matched, so "1.2" or "1.2.3-beta" leaves `out`
    // untouched.
    out = v;
    return true;
}

inline Result<Version> parse_version(std::string_view text) {
    Version v;
    if (!parse_version_into(text, v)) {
        return fail("invalid version \"" + std::string(text) + "\": expected major.minor.patch");
    }
    return v;
}

}  // namespace platform
