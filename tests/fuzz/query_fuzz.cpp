// Feeds arbitrary page addresses to the query helpers: they must never crash, and every name
// and value they produce must be valid UTF-8 no longer than three bytes per input byte.
// (clang 14 cannot compile libstdc++ 12's std::expected, so only the expected-free helpers are
// built here.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/query.hpp"

namespace {

bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = byte < 0x80 ? 1 : byte < 0xC2 ? 0 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3
                                                                              : byte < 0xF5 ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view url(reinterpret_cast<const char*>(data), size);
    const std::string_view query = platform::query_component(url);
    check(query.size() <= url.size());
    for (const auto& [name, value] : platform::parse_form_urlencoded(query)) {
        check(valid_utf8(name) && valid_utf8(value));
        check(name.size() + value.size() <= 3 * query.size());
    }
    return 0;
}
