/*
 * Builds a Windows icon from RGBA pixels by joining a colour bitmap with a one-bit mask. Both
 * bitmaps are temporary, and the caller owns just the resulting icon. The 32-bit bitmap maker can
 * also be called by itself, and its caller then has to delete the bitmap.
 */
#include "icon.hpp"

#include <span>
#include <vector>

namespace platform::win32 {

HBITMAP bgra_bitmap(LONG width, LONG height, std::uint8_t*& bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first; a positive one would turn the picture upside down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    bits = static_cast<std::uint8_t*>(pixels);
    return bitmap;
}

namespace {

// The pixels in a bitmap of their own, as they are.
HBITMAP colour_bitmap(std::span<const std::uint8_t> rgba, LONG width, LONG height) {
    std::uint8_t* out = nullptr;
    HBITMAP bitmap = bgra_bitmap(width, height, out);
    if (bitmap == nullptr) {
        return nullptr;
    }
    // Rows of 32-bit pixels need no padding, so one index serves both buffers. The bytes 10, 20,
    // 30, 255 are stored as 30, 20, 10, 255.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        out[i] = rgba[i + 2];
        out[i + 1] = rgba[i + 1];
        out[i + 2] = rgba[i];
        out[i + 3] = rgba[i + 3];
    }
    return bitmap;
}

}  // namespace

UniqueIcon make_icon(const ImagePixels& image) {
    const int width = image.width;
    const int height = image.height;
    if (width <= 0 || height <= 0 ||
        image.rgba.size() != std::size_t(width) * std::size_t(height) * 4) {
        return nullptr;
    }
    const auto w = static_cast<LONG>(width);
    const auto h = static_cast<LONG>(height);
    HBITMAP colour = colour_bitmap(image.rgba, w, h);
    // The alpha channel decides transparency; the mask only has to exist. Its rows are padded
    // to whole 16-bit words.
    const std::vector<std::uint8_t> clear(std::size_t((width + 15) / 16) * 2 * std::size_t(height),
                                          0);
    // A row 17 pixels wide takes (17 + 15) / 16 = 2 words, which is 4 bytes.
    HBITMAP mask = CreateBitmap(w, h, 1, 1, clear.data());
    UniqueIcon icon;
    if (colour != nullptr && mask != nullptr) {
        ICONINFO parts{TRUE, 0, 0, mask, colour};
        icon.reset(CreateIconIndirect(&parts));
    }
    // The icon holds copies of both bitmaps, so they go whether or not it was made.
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

}  // namespace platform::win32
