#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>

#include "win.hpp"

namespace platform::win32 {

struct IconDeleter {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// An icon from straight (not premultiplied) RGBA pixels, rows from the top; null on failure.
UniqueIcon make_icon(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

}  // namespace platform::win32
