#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "platform/image.hpp"
#include "win.hpp"

namespace platform::win32 {

struct IconDeleter {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// A 32-bit top-down bitmap; `bits` points at its pixels, in blue-green-red-alpha order. Null
// when it cannot be made.
HBITMAP bgra_bitmap(LONG width, LONG height, std::uint8_t*& bits);

// An icon from straight (not premultiplied) RGBA pixels, rows from the top; null on failure.
UniqueIcon make_icon(const ImagePixels& image);

}  // namespace platform::win32
