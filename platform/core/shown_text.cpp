/*
 * Copies a title one UTF-8 character at a time and leaves out control and bidirectional formatting
 * characters. The lead byte gives the length, and that length picks which ranges are tested, so a
 * character is kept or dropped whole.
 */
#include "platform/core/shown_text.hpp"

#include <algorithm>

namespace platform::core {

namespace {

// The length of the UTF-8 sequence that starts with `lead`.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xf0) {
        return 4;
    }
    return lead >= 0xe0 ? 3 : 2;
}

bool dropped(std::string_view character) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(character[i]); };
    switch (character.size()) {
        case 1:
            return byte(0) < 0x20 || byte(0) == 0x7f;
        case 2:
            return byte(0) == 0xc2 && byte(1) <= 0x9f;  // U+0080 to U+009F
        case 3:
            // U+202A to U+202E (embeddings, overrides), U+2066 to U+2069 (isolates)
            return byte(0) == 0xe2 && ((byte(1) == 0x80 && byte(2) >= 0xaa && byte(2) <= 0xae) ||
                                       (byte(1) == 0x81 && byte(2) >= 0xa6 && byte(2) <= 0xa9));
        default:
            return false;
    }
}

}  // namespace

std::string title_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        // A sequence cut off by the end of the text is shortened to the bytes left, which keeps
        // the view inside the text.
        const std::size_t length =
            std::min(sequence_length(static_cast<unsigned char>(text[at])), text.size() - at);
        const std::string_view character = text.substr(at, length);
        if (!dropped(character)) {
            out.append(character);
        }
        at += length;
    }
    return out;
}

}  // namespace platform::core
