#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace platform {

// An absolute URL of a special scheme (http, https, file), split into its components.
// Parsing checks the form strictly enough to reject anything a web view would refuse to load;
// the check is constexpr so that build settings can be validated at compile time.
struct UrlParts {
    std::string_view scheme;
    std::string_view host;
    std::optional<std::uint16_t> port;
    std::string_view path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

namespace url_detail {

constexpr bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_forbidden_host_char(char c) {
    constexpr std::string_view forbidden = " #%/:<>?@[\\]^|\t\r\n";
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f ||
           forbidden.find(c) != std::string_view::npos;
}

}  // namespace url_detail

// Returns the reason the text is not a valid absolute http(s) URL, or an empty view when it is.
constexpr std::string_view url_parse_error(std::string_view text, UrlParts* out = nullptr) {
    using namespace url_detail;
    UrlParts parts;
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !is_alpha(text[0])) {
        return "missing scheme";
    }
    parts.scheme = text.substr(0, colon);
    if (parts.scheme != "http" && parts.scheme != "https") {
        return "scheme must be http or https";
    }
    auto rest = text.substr(colon + 1);
    if (!rest.starts_with("//")) {
        return "missing \"//\" after the scheme";
    }
    rest.remove_prefix(2);
    const auto authority_end = rest.find_first_of("/?#");
    auto authority = rest.substr(0, authority_end);
    rest =
        authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);
    if (authority.find('@') != std::string_view::npos) {
        return "credentials are not allowed";
    }
    if (const auto port_colon = authority.rfind(':'); port_colon != std::string_view::npos) {
        const auto digits = authority.substr(port_colon + 1);
        if (digits.empty() || digits.size() > 5) {
            return "invalid port";
        }
        std::uint32_t port = 0;
        for (char c : digits) {
            if (!is_digit(c)) {
                return "invalid port";
            }
            port = port * 10 + static_cast<std::uint32_t>(c - '0');
        }
        if (port > 65535) {
            return "invalid port";
        }
        parts.port = static_cast<std::uint16_t>(port);
        authority = authority.substr(0, port_colon);
    }
    if (authority.empty()) {
        return "empty host";
    }
    for (char c : authority) {
        if (is_forbidden_host_char(c)) {
            return "invalid character in host";
        }
    }
    parts.host = authority;
    const auto fragment_at = rest.find('#');
    if (fragment_at != std::string_view::npos) {
        parts.fragment = rest.substr(fragment_at + 1);
        rest = rest.substr(0, fragment_at);
    }
    const auto query_at = rest.find('?');
    if (query_at != std::string_view::npos) {
        parts.query = rest.substr(query_at + 1);
        rest = rest.substr(0, query_at);
    }
    for (char c : rest) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
            return "invalid character in path";
        }
    }
    parts.path = rest.empty() ? std::string_view{"/"} : rest;
    if (out != nullptr) {
        *out = parts;
    }
    return {};
}

constexpr bool is_valid_url(std::string_view text) {
    return url_parse_error(text).empty();
}

// Parses an absolute http(s) URL; the parts view into `text`, which must outlive them.
inline Result<UrlParts> parse_url(std::string_view text) {
    UrlParts parts;
    if (const auto reason = url_parse_error(text, &parts); !reason.empty()) {
        return fail("invalid URL \"" + std::string(text) + "\": " + std::string(reason));
    }
    return parts;
}

}  // namespace platform
