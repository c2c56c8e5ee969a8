#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Free of platform::Result (parse_url.hpp adds it): the fuzz targets include this header, and
// clang 14 cannot use libstdc++ 12's std::expected.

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
constexpr bool is_scheme(std::string_view text) {
    if (text.empty() || !is_alpha(text[0])) {
        return false;
    }
    for (char c : text) {
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

}  // namespace url_detail

// The components of a URL or a relative reference (RFC 3986, section 3), read without judging
// them: what each caller then requires of them (a scheme, a host, a port's digits) is its own.
// This is the program's one reader of addresses; the parts view into the text.
struct UrlSplit {
    std::string_view scheme;  // as written; empty for a relative reference
    // After "//", up to the path; none when the address has no "//".
    std::optional<std::string_view> authority;
    std::optional<std::string_view> userinfo;  // before the authority's last "@"
    std::string_view host_and_port;            // the authority without its user-info
    std::string_view host;                     // "[...]" kept for an IPv6 literal
    std::optional<std::string_view> port;      // after the host's ":", as written
    std::string_view after_authority;          // path, query and fragment
    std::string_view before_query;             // the address up to its query or fragment
    std::string_view path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

constexpr UrlSplit split_url(std::string_view text) {
    UrlSplit parts;
    const std::string_view whole = text;
    const auto colon = text.find(':');
    if (colon != std::string_view::npos && colon < text.find_first_of("/?#") &&
        url_detail::is_scheme(text.substr(0, colon))) {
        parts.scheme = text.substr(0, colon);
        text.remove_prefix(colon + 1);
    }
    if (text.starts_with("//")) {
        text.remove_prefix(2);
        const auto end = text.find_first_of("/?#");
        const auto authority = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end);
        parts.authority = authority;
        parts.host_and_port = authority;
        if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
            parts.userinfo = authority.substr(0, at);
            parts.host_and_port = authority.substr(at + 1);
        }
        const auto host_and_port = parts.host_and_port;
        const auto close =
            host_and_port.starts_with('[') ? host_and_port.find(']') : std::string_view::npos;
        const auto port_colon =
            close != std::string_view::npos
                ? (host_and_port.substr(close + 1).starts_with(':') ? close + 1
                                                                    : std::string_view::npos)
                : host_and_port.rfind(':');
        parts.host = host_and_port.substr(0, port_colon);
        if (port_colon != std::string_view::npos) {
            parts.port = host_and_port.substr(port_colon + 1);
        }
    }
    parts.after_authority = text;
    if (const auto hash = text.find('#'); hash != std::string_view::npos) {
        parts.fragment = text.substr(hash + 1);
        text = text.substr(0, hash);
    }
    if (const auto mark = text.find('?'); mark != std::string_view::npos) {
        parts.query = text.substr(mark + 1);
        text = text.substr(0, mark);
    }
    parts.path = text;
    parts.before_query = whole.substr(0, whole.size() - parts.after_authority.size() + text.size());
    return parts;
}

// Whether the address's scheme is `name` (given in lower case), in any case.
constexpr bool scheme_is(const UrlSplit& address, std::string_view name) {
    if (address.scheme.size() != name.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = address.scheme[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != name[i]) {
            return false;
        }
    }
    return true;
}

// An http or https address with a host.
constexpr bool is_web_address(const UrlSplit& address) {
    return (scheme_is(address, "http") || scheme_is(address, "https")) && address.authority &&
           !address.authority->empty();
}

// Returns the reason the text is not a valid absolute http(s) URL, or an empty view when it is.
constexpr std::string_view url_parse_error(std::string_view text, UrlParts* out = nullptr) {
    using namespace url_detail;
    const UrlSplit split = split_url(text);
    if (split.scheme.empty()) {
        return "missing scheme";
    }
    if (split.scheme != "http" && split.scheme != "https") {
        return "scheme must be http or https";
    }
    if (!split.authority) {
        return "missing \"//\" after the scheme";
    }
    if (split.userinfo) {
        return "credentials are not allowed";
    }
    UrlParts parts;
    parts.scheme = split.scheme;
    if (split.port) {
        const auto digits = *split.port;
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
    }
    if (split.host.empty()) {
        return "empty host";
    }
    for (char c : split.host) {
        if (is_forbidden_host_char(c)) {
            return "invalid character in host";
        }
    }
    parts.host = split.host;
    parts.query = split.query;
    parts.fragment = split.fragment;
    for (char c : split.path) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
            return "invalid character in path";
        }
    }
    parts.path = split.path.empty() ? std::string_view{"/"} : split.path;
    if (out != nullptr) {
        *out = parts;
    }
    return {};
}

constexpr bool is_valid_url(std::string_view text) {
    return url_parse_error(text).empty();
}

}  // namespace platform
