/*
 * Decides whether an image's size is allowed and which file a page's path may lead to.
 * page_readable_file resolves the path first, then accepts it as a chosen file or as one inside an
 * own folder.
 */
#include "platform/core/images.hpp"

#include <algorithm>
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
    const fs::path path = utf8_path(text);
    if (!path.is_absolute()) {
        return fail("expected an absolute path");
    }
    if (std::ranges::any_of(path, [](const fs::path& part) { return part == ".."; })) {
        return fail("the path may not contain \"..\"");
    }
    std::error_code error;
    // Follows links, so the checks below judge the file a link leads to, not where the link lies.
    const fs::path real = fs::canonical(path, error);
    if (error) {
        return fail("no file at " + std::string(text));
    }
    if (!fs::is_regular_file(real, error)) {
        return fail(std::string(text) + " is not a regular file");
    }
    // An exact comparison with the resolved path, so an entry of `chosen` matches only in its
    // canonical form.
    const bool was_chosen = std::ranges::find(chosen, real) != chosen.end();
    const bool own = std::ranges::any_of(own_folders, [&](const fs::path& folder) {
        std::error_code missing;
        // A folder that cannot be resolved matches nothing, and the remaining folders are still
        // tried.
        const fs::path real_folder = fs::canonical(folder, missing);
        return !missing && inside(real, real_folder);
    });
    if (!was_chosen && !own) {
        return fail(
            "a page may read only a file the player chose in a file dialog, or one in "
            "the application's data folder");
    }
    return real;
}

}  // namespace platform::core
