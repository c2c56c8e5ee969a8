#pragma once

// Images that pages make and read (platform/image.hpp), within fixed limits; and which files a
// page may have an image read from.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/resources.hpp"
#include "platform/error.hpp"
#include "platform/image.hpp"

namespace platform::core {

inline constexpr std::int64_t max_image_side = 16384;
inline constexpr std::int64_t max_image_pixels = std::int64_t{4096} * 4096;
// Encoded images and image files; a page message cannot carry more anyway.
inline constexpr std::size_t max_encoded_image_bytes = std::size_t{16} * 1024 * 1024;

// An image resource.
class Image final : public HostObject {
  public:
    explicit Image(ImagePixels decoded) : pixels(std::move(decoded)) {}
    std::size_t kept_bytes() const override { return pixels.rgba.size(); }
    ImagePixels pixels;
};

// Fails, saying why, when an image of that size may not be made.
Result<void> check_image_size(std::int64_t width, std::int64_t height);

// The image made smaller, each pixel the average of those it covers (alpha-weighted), so that
// neither side exceeds `side`; as it is when it fits already. For icons, scaled once when they
// are set rather than each time a menu that shows them is built.
ImagePixels fit_within(const ImagePixels& image, int side);

// The encoded formats pages may hand the host.
enum class ImageFormat { png, jpeg, ico };

struct ImageHeader {
    ImageFormat format;
    std::int64_t width;
    std::int64_t height;
};

// The format, told by the file's signature, and the size its header gives, read before any
// decoder sees the bytes (a decoder may allocate the whole image before it says how large it
// is). Fails for any other format and for a header that is cut short or names no size. An icon's
// size is its largest picture's, as its directory and each picture's own header give it.
Result<ImageHeader> read_image_header(std::span<const std::uint8_t> bytes);

// The file a page names for an image, when it may be read: an absolute path without "..",
// naming (as written, and again after every link is followed) a file that the player chose in a
// file dialog during this run or that lies inside one of the program's own folders, and then a
// regular file. Every other path gets one refusal, decided before the file system is asked;
// only about a path the page may read does the error say more (missing, not a regular file).
Result<std::filesystem::path> page_readable_file(
    std::string_view text, std::span<const std::filesystem::path> chosen,
    std::span<const std::filesystem::path> own_folders);

// A path from UTF-8 text, whatever the system's code page.
std::filesystem::path utf8_path(std::string_view text);

}  // namespace platform::core
