#include "platform/core/images.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

namespace platform::core {

namespace fs = std::filesystem;

Result<void> check_image_size(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) {
        return fail("an image needs a width and a height of at least 1");
    }
    // The sides are tested first, so the product is at most 16384 * 16384 and cannot overflow.
    // 16384 by 1024 just meets the pixel limit; one more row is refused.
    if (width > max_image_side || height > max_image_side || width * height > max_image_pixels) {
        return fail("the image is too large: at most " + std::to_string(max_image_side) +
                    " pixels a side and " + std::to_string(max_image_pixels) + " pixels in all");
    }
    return {};
}

namespace {

constexpr std::string_view not_an_image = "the image is not a PNG, JPEG or ICO file";
constexpr std::string_view cut_short = "the image cannot be decoded: its header is cut short";

std::uint32_t big_endian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = value << 8U | bytes[at + i];
    }
    return value;
}

std::uint32_t little_endian(std::span<const std::uint8_t> bytes, std::size_t at,
                            std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = count; i > 0; --i) {
        value = value << 8U | bytes[at + i - 1];
    }
    return value;
}

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature) {
    return bytes.size() >= signature.size() &&
           std::ranges::equal(bytes.first(signature.size()), signature);
}

constexpr std::uint8_t png_signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint8_t jpeg_signature[] = {0xff, 0xd8, 0xff};
constexpr std::uint8_t ico_signature[] = {0, 0, 1, 0};

// The first chunk of a PNG file is its header: width and height, 4 bytes each.
Result<ImageHeader> png_header(std::span<const std::uint8_t> bytes) {
    constexpr std::uint8_t ihdr[] = {'I', 'H', 'D', 'R'};
    if (bytes.size() < 24) {
        return fail(std::string(cut_short));
    }
    if (!std::ranges::equal(bytes.subspan(12, 4), ihdr)) {
        return fail("the image cannot be decoded: a PNG file must begin with its header");
    }
    return ImageHeader{ImageFormat::png, big_endian(bytes, 16, 4), big_endian(bytes, 20, 4)};
}

// The frame header (any SOFn marker) holds the size; segments before it are skipped by length.
Result<ImageHeader> jpeg_header(std::span<const std::uint8_t> bytes) {
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xff) {
            break;
        }
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xff) {
            ++at;  // fill byte
            continue;
        }
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (at + 9 > bytes.size()) {
                break;
            }
            return ImageHeader{ImageFormat::jpeg, big_endian(bytes, at + 7, 2),
                               big_endian(bytes, at + 5, 2)};
        }
        if (marker == 0xda || marker == 0xd9) {
            return fail("the image cannot be decoded: a JPEG file without a frame header");
        }
        at += 2 + big_endian(bytes, at + 2, 2);
    }
    return fail(std::string(cut_short));
}

// Each entry of the directory names a picture's size (0 for 256) and where it is; the picture
// is a PNG file or a bitmap whose own header holds its size (the height twice, with the mask).
Result<ImageHeader> ico_header(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 6) {
        return fail(std::string(cut_short));
    }
    const std::size_t count = little_endian(bytes, 4, 2);
    if (count == 0 || bytes.size() < 6 + count * 16) {
        return fail(count == 0 ? "the image cannot be decoded: an icon without pictures"
                               : std::string(cut_short));
    }
    ImageHeader largest{ImageFormat::ico, 0, 0};
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + i * 16;
        std::int64_t width = bytes[entry] == 0 ? 256 : bytes[entry];
        std::int64_t height = bytes[entry + 1] == 0 ? 256 : bytes[entry + 1];
        const std::size_t size = little_endian(bytes, entry + 8, 4);
        const std::size_t offset = little_endian(bytes, entry + 12, 4);
        if (offset > bytes.size() || size > bytes.size() - offset) {
            return fail(std::string(cut_short));
        }
        const auto picture = bytes.subspan(offset, size);
        if (starts_with(picture, png_signature)) {
            const auto png = png_header(picture);
            if (!png) {
                return png;
            }
            width = std::max(width, png->width);
            height = std::max(height, png->height);
        } else if (picture.size() >= 12) {
            const auto own_width = static_cast<std::int32_t>(little_endian(picture, 4, 4));
            const auto own_height = static_cast<std::int32_t>(little_endian(picture, 8, 4));
            width = std::max<std::int64_t>(width, std::abs(std::int64_t{own_width}));
            height = std::max<std::int64_t>(height, std::abs(std::int64_t{own_height}) / 2);
        } else {
            return fail(std::string(cut_short));
        }
        largest.width = std::max(largest.width, width);
        largest.height = std::max(largest.height, height);
    }
    return largest;
}

}  // namespace

Result<ImageHeader> read_image_header(std::span<const std::uint8_t> bytes) {
    if (starts_with(bytes, png_signature)) {
        return png_header(bytes);
    }
    if (starts_with(bytes, jpeg_signature)) {
        return jpeg_header(bytes);
    }
    if (starts_with(bytes, ico_signature)) {
        return ico_header(bytes);
    }
    return fail(std::string(not_an_image));
}

ImagePixels fit_within(const ImagePixels& image, int side) {
    if (image.width <= side && image.height <= side) {
        return image;
    }
    const int longer = std::max(image.width, image.height);
    const int width = std::max(1, image.width * side / longer);
    const int height = std::max(1, image.height * side / longer);
    ImagePixels out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        const int top = y * image.height / height;
        const int bottom = std::max(top + 1, (y + 1) * image.height / height);
        for (int x = 0; x < width; ++x) {
            const int left = x * image.width / width;
            const int right = std::max(left + 1, (x + 1) * image.width / width);
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (int sy = top; sy < bottom; ++sy) {
                const std::uint8_t* pixel = &image.rgba[(std::size_t(sy) * image.width + left) * 4];
                for (int sx = left; sx < right; ++sx, pixel += 4) {
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += std::uint64_t{pixel[c]} * pixel[3];
                    }
                    sum[3] += pixel[3];
                }
            }
            const std::uint64_t count = std::uint64_t(bottom - top) * (right - left);
            std::uint8_t* target = &out.rgba[(std::size_t(y) * width + x) * 4];
            for (int c = 0; c < 3; ++c) {
                target[c] = static_cast<std::uint8_t>(sum[3] == 0 ? 0 : sum[c] / sum[3]);
            }
            target[3] = static_cast<std::uint8_t>(sum[3] / count);
        }
    }
    return out;
}

fs::path utf8_path(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

namespace {

// Whether `path` is `folder` or lies below it; both canonical.
bool inside(const fs::path& path, const fs::path& folder) {
    // Compares whole path components: for the folder /data/app, the path /data/app2/x differs at
    // app2 and is outside, though its text begins the same.
    const auto [end, _] = std::ranges::mismatch(folder, path);
    return end == folder.end();
}

}  // namespace

Result<fs::path> page_readable_file(std::string_view text, std::span<const fs::path> chosen,
                                    std::span<const fs::path> own_folders) {
    // One answer for every path the page may not read, decided from the text alone: the file
    // system is asked nothing about it, so a page learns nothing of what lies there.
    const auto refused = [] {
        return fail(
            "a page may read only a file the player chose in a file dialog, or one in the "
            "application's data folder");
    };
    const fs::path path = utf8_path(text);
    if (!path.is_absolute() ||
        std::ranges::any_of(path, [](const fs::path& part) { return part == ".."; })) {
        return refused();
    }
    const auto may_read = [&](const fs::path& file, auto folder_of) {
        return std::ranges::find(chosen, file) != chosen.end() ||
               std::ranges::any_of(own_folders, [&](const fs::path& folder) {
                   const auto seen = folder_of(folder);
                   return seen && inside(file, *seen);
               });
    };
    const auto as_written = [](const fs::path& folder) {
        return std::optional(folder.lexically_normal());
    };
    if (!may_read(path.lexically_normal(), as_written)) {
        return refused();
    }
    // Then with every link followed: a link may not lead out.
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    if (error) {
        return fail("no file at " + std::string(text));
    }
    const auto real_folder = [](const fs::path& folder) {
        std::error_code missing;
        auto found = fs::canonical(folder, missing);
        return missing ? std::nullopt : std::optional(std::move(found));
    };
    if (!may_read(real, real_folder)) {
        return refused();
    }
    if (!fs::is_regular_file(real, error)) {
        return fail(std::string(text) + " is not a regular file");
    }
    return real;
}

}  // namespace platform::core
