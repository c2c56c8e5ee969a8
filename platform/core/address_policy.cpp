#include "platform/address_policy.hpp"

#include <algorithm>
#include <string>

namespace platform {

namespace {

bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The scheme in lower case, or empty when the address does not start with one. A Windows
// path such as "C:\x" would give "c", which no list below holds.
std::string scheme_of(std::string_view address) {
    const auto colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0 || !is_alpha(address[0])) {
        return {};
    }
    std::string scheme;
    for (char c : address.substr(0, colon)) {
        if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return {};
        }
        scheme.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
    return scheme;
}

bool has_control_characters(std::string_view address) {
    return std::ranges::any_of(
        address, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// http or https with "//" and a host before the path.
bool is_web_address(std::string_view scheme, std::string_view address) {
    if (scheme != "http" && scheme != "https") {
        return false;
    }
    const auto rest = address.substr(scheme.size() + 1);
    return rest.starts_with("//") && rest.size() > 2 && rest[2] != '/' && rest[2] != '?' &&
           rest[2] != '#';
}

}  // namespace

bool shell_may_open(std::string_view address) {
    if (has_control_characters(address)) {
        return false;
    }
    const std::string scheme = scheme_of(address);
    if (scheme == "mailto" || scheme == "tel") {
        return address.size() > scheme.size() + 1;
    }
    return is_web_address(scheme, address);
}

bool opens_as_browser_tab(std::string_view address) {
    return !has_control_characters(address) && is_web_address(scheme_of(address), address);
}

}  // namespace platform
