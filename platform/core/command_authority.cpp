/*
 * Decides whether a caller may run a command, by matching its window or web view and its page
 * against the grants stored for that command. Site patterns and caller addresses go through the
 * same strict parser, site_of(), so both are compared in one normal form: lower-case scheme and
 * host, with a missing port read as the scheme's default. An address the parser refuses matches no
 * pattern. CommandAuthority keeps the permissions it was built with and only reads them
 * afterwards.
 */
#include "platform/command_authority.hpp"

#include <algorithm>
#include <utility>

#include "platform/url.hpp"

namespace platform {

namespace {

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lowered(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), ascii_lower);
    return out;
}

bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Host names as the engine writes them: ASCII (IDNs in their xn-- form), no escapes.
bool is_host_name(std::string_view host) {
    return !host.empty() && std::ranges::all_of(host, [](char c) {
        return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_';
    });
}

bool is_ipv6_literal(std::string_view host) {
    return host.size() > 2 && host.front() == '[' && host.back() == ']' &&
           std::ranges::all_of(host.substr(1, host.size() - 2), [](char c) {
               return is_digit(c) || (ascii_lower(c) >= 'a' && ascii_lower(c) <= 'f') || c == ':' ||
                      c == '.';
           });
}

// Other schemes have no default, so two such addresses without a port still compare equal, as
// nullopt to nullopt.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http") {
        return 80;
    }
    if (scheme == "https") {
        return 443;
    }
    return std::nullopt;
}

struct Site {
    std::string scheme;  // lower case
    std::string host;    // lower case
    std::optional<std::uint16_t> port;
    // A view, not a copy: read it only while the text it points into is alive.
    std::string_view after;  // path, query and fragment, as given

    std::optional<std::uint16_t> effective_port() const {
        return port ? port : default_port(scheme);
    }
};

// The site of an absolute "scheme://authority..." address. Anything that is not plainly one site
// (user-info, a backslash, whitespace or control characters, escapes or odd characters in the
// host, a malformed port) gives nullopt, so that no reading of the address other than ours can
// put it on another host.
std::optional<Site> site_of(std::string_view url) {
    for (char c : url) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // count as control characters.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '\\') {
            return std::nullopt;
        }
    }
    const UrlSplit parts = split_url(url);
    if (parts.scheme.empty() || !parts.authority || parts.userinfo) {
        return std::nullopt;
    }
    Site site;
    site.scheme = ascii_lowered(parts.scheme);
    site.after = parts.after_authority;
    const std::string_view host = parts.host;
    // A leading bracket selects the IPv6 rule, the only one that lets colons into a host.
    if (host.starts_with('[') ? !is_ipv6_literal(host) : !is_host_name(host)) {
        return std::nullopt;
    }
    site.host = ascii_lowered(host);
    if (const auto port_text = parts.port) {
        // Five digits at most keep the sum below within 99999, so it cannot overflow; "65536"
        // passes here and fails the range check.
        if (port_text->empty() || port_text->size() > 5 ||
            !std::ranges::all_of(*port_text, is_digit)) {
            return std::nullopt;
        }
        std::uint32_t port = 0;
        for (char c : *port_text) {
            port = port * 10 + static_cast<std::uint32_t>(c - '0');
        }
        if (port > 65535) {
            return std::nullopt;
        }
        site.port = static_cast<std::uint16_t>(port);
    }
    return site;
}

}  // namespace

std::optional<UrlPattern> site_pattern(std::string_view origin) {
    auto site = site_of(origin);
    // A pattern names a whole site, so a path, query or fragment is refused; a lone "/" is
    // accepted as equal to nothing.
    if (!site || (site->scheme != "http" && site->scheme != "https") ||
        (!site->after.empty() && site->after != "/")) {
        return std::nullopt;
    }
    UrlPattern pattern{std::move(site->scheme), std::move(site->host), site->port};
    if (pattern.port == default_port(pattern.scheme)) {
        pattern.port.reset();
    }
    return pattern;
}

bool url_matches(const UrlPattern& pattern, std::string_view url) {
    const auto site = site_of(url);
    if (!site) {
        return false;
    }
    // A pattern need not come from site_pattern() and may spell out its default port, so both
    // sides are resolved before comparing.
    const auto pattern_port = pattern.port ? pattern.port : default_port(pattern.scheme);
    return site->scheme == pattern.scheme && site->host == pattern.host &&
           site->effective_port() == pattern_port;
}

bool glob_matches(std::string_view pattern, std::string_view text) {
    // Greedy with one backtracking point (the last "*"): linear in practice, never exponential.
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::string_view::npos;
    std::size_t star_text = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // The star first matches nothing; its place and the text position are noted for a
            // later retry.
            star = p++;
            star_text = t;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // Lets the last star take one more character and retries after it. For "ma*n" on
            // "mann", the star first takes nothing and the pattern ends at the first "n"; the
            // retry gives it that "n" and the second one completes the match.
            p = star + 1;
            t = ++star_text;
        } else {
            return false;
        }
    }
    // Stars left over match the empty rest, so "main*" matches "main"; an empty pattern matches
    // only empty text.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool grant_matches(const Grant& grant, const Caller& caller) {
    // One matching window or web view pattern is enough; a grant with both lists empty matches no
    // caller.
    const bool place =
        std::ranges::any_of(grant.windows,
                            [&](const auto& p) { return glob_matches(p, caller.window); }) ||
        std::ranges::any_of(grant.webviews,
                            [&](const auto& p) { return glob_matches(p, caller.webview); });
    if (!place) {
        return false;
    }
    switch (grant.origin) {
        case PageOrigin::local:
            return caller.origin == PageOrigin::local;
        case PageOrigin::remote:
            // A remote grant without a site pattern matches nothing, rather than every remote
            // page.
            return caller.origin == PageOrigin::remote && grant.remote.has_value() &&
                   url_matches(*grant.remote, caller.url);
    }
    // Refuses if the origin holds a value outside the two cases.
    return false;
}

CommandAuthority::CommandAuthority(Permissions permissions)
    : permissions_(std::move(permissions)) {}

// One matching grant allows the call, whatever the order of grants. A command with an entry but no
// match is not_allowed without a look at the catalogue; unknown is kept for keys found in neither
// place.
Verdict CommandAuthority::check(std::string_view key, const Caller& caller) const {
    const auto entry = permissions_.table.find(key);
    if (entry != permissions_.table.end()) {
        for (const Grant& grant : entry->second) {
            if (grant_matches(grant, caller)) {
                return Verdict::allowed;
            }
        }
        return Verdict::not_allowed;
    }
    return permissions_.catalogue.contains(key) ? Verdict::not_allowed : Verdict::unknown;
}

// Tells whether the caller could run at least one command; an empty table, or entries without
// grants, gives false.
bool CommandAuthority::grants_any(const Caller& caller) const {
    return std::ranges::any_of(permissions_.table, [&](const auto& entry) {
        return std::ranges::any_of(entry.second,
                                   [&](const Grant& grant) { return grant_matches(grant, caller); });
    });
}

}  // namespace platform
