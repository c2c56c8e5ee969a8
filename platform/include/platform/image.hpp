#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// An image, as the program, the pages and every backend hand it on: 4 bytes a pixel (red,
// green, blue, alpha, straight alpha), rows from the top. Whoever holds one owns its pixels.
struct ImagePixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    friend bool operator==(const ImagePixels&, const ImagePixels&) = default;
};

}  // namespace platform
