#pragma once

// Kept apart from url.hpp, which stays free of platform::Result: the fuzz targets include it,
// and clang 14 (libFuzzer's compiler here) cannot use libstdc++ 12's std::expected.

#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "platform/url.hpp"

namespace platform {

// Parses an absolute http(s) URL; the parts view into `text`, which must outlive them.
inline Result<UrlParts> parse_url(std::string_view text) {
    UrlParts parts;
    if (const auto reason = url_parse_error(text, &parts); !reason.empty()) {
        return fail("invalid URL \"" + std::string(text) + "\": " + std::string(reason));
    }
    return parts;
}

}  // namespace platform
