// Checks the icon files in resources/icons/ against what the program relies on: the layout of
// icon.ico (Windows picks images by its directory), the PNG format of every image, and that the
// window icon compiled into the program is exactly the first image of icon.ico.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velmoria/config.hpp"

#ifndef VELMORIA_ICONS_DIR
#error "VELMORIA_ICONS_DIR must name the resources/icons directory"
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened records a failure and yields no bytes. ADD_FAILURE does not stop
// the calling test, so the parsers must cope with empty input, which their size checks do.
Bytes read_icon_file(std::string_view name) {
    const auto path = std::filesystem::path{VELMORIA_ICONS_DIR} / name;
    std::ifstream in{path, std::ios::binary};
    if (!in) {
        ADD_FAILURE() << "cannot open " << path;
        return {};
    }
    // istreambuf_iterator reads unformatted, so bytes that happen to be white space are kept.
    return Bytes{std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
}

// Makes no bounds check: the caller must know that at + 1 lies inside b. The bytes 0x20 0x01 give
// 0x0120, which is 288.
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(le16(b, at)) |
           (static_cast<std::uint32_t>(le16(b, at + 2)) << 16);
}

// PNG and ICNS store numbers high byte first. Each byte is widened to unsigned before its shift,
// because a plain b[at] becomes a signed int and a shift by 24 could reach its sign bit.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
    return (static_cast<std::uint32_t>(b[at]) << 24) |
           (static_cast<std::uint32_t>(b[at + 1]) << 16) |
           (static_cast<std::uint32_t>(b[at + 2]) << 8) | static_cast<std::uint32_t>(b[at + 3]);
}

// Returns a view into b, not a copy, so the bytes must outlive it.
std::string_view tag(std::span<const std::uint8_t> b, std::size_t at) {
    return {reinterpret_cast<const char*>(b.data() + at), 4};
}

// The IHDR values as stored; png_header passes them on without judging them, and expect_rgba_png
// does the comparing.
struct PngHeader {
    std::uint32_t width;
    std::uint32_t height;
    unsigned bit_depth;
    unsigned colour_type;
    unsigned interlace;
};

// The PNG signature followed by IHDR, which must be the first chunk.
std::optional<PngHeader> png_header(std::span<const std::uint8_t> png) {
    constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes are the 8 of the signature, then length 4, type 4, IHDR data 13 and checksum 4. The
    // size is tested first so that the reads after it stay inside the data. The checksum itself is
    // not compared.
    if (png.size() < 33 || !std::ranges::equal(png.first(8), signature) || be32(png, 8) != 13 ||
        tag(png, 12) != "IHDR") {
        return std::nullopt;
    }
    // IHDR's data begins at 16: width there, height at 20, bit depth at 24 and colour type at 25.
    // The compression and filter bytes at 26 and 27 are passed over, and interlace is at 28.
    return PngHeader{be32(png, 16), be32(png, 20), png[24], png[25], png[28]};
}

// Asserts an 8-bit RGBA (colour type 6), non-interlaced PNG of size x size.
void expect_rgba_png(std::span<const std::uint8_t> png, std::uint32_t size) {
    const auto header = png_header(png);
    // An ASSERT in a helper leaves only the helper, so the calling test carries on with its next
    // image.
    ASSERT_TRUE(header.has_value()) << "not a PNG starting with IHDR";
    EXPECT_EQ(header->width, size);
    EXPECT_EQ(header->height, size);
    EXPECT_EQ(header->bit_depth, 8);
    EXPECT_EQ(header->colour_type, 6);
    EXPECT_EQ(header->interlace, 0);
}

// One directory entry, with its length and offset already turned into a view of the picture. The
// view owns nothing, so the file's Bytes must outlive the entries.
struct IcoEntry {
    unsigned width;
    unsigned height;
    unsigned colour_count;
    unsigned reserved;
    std::uint16_t planes;
    std::uint16_t bit_count;
    std::span<const std::uint8_t> image;
};

// Parses the ICONDIR and its entries; nullopt if the header or any entry is out of bounds.
std::optional<std::vector<IcoEntry>> ico_entries(std::span<const std::uint8_t> ico) {
    // An icon file starts with a reserved 0 and then type 1; type 2 would be a cursor.
    if (ico.size() < 6 || le16(ico, 0) != 0 || le16(ico, 2) != 1) return std::nullopt;
    const std::size_t count = le16(ico, 4);
    if (ico.size() < 6 + 16 * count) return std::nullopt;
    std::vector<IcoEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * i;
        const std::size_t length = le32(ico, at + 8);
        const std::size_t offset = le32(ico, at + 12);
        // Subtracting avoids forming offset + length, which could wrap where size_t has 32 bits.
        // In a file of 100 bytes with offset 90, a length of 10 passes and 11 does not. The offset
        // is tested first, or the subtraction itself would wrap.
        if (offset > ico.size() || length > ico.size() - offset) return std::nullopt;
        entries.push_back({ico[at], ico[at + 1], ico[at + 2], ico[at + 3], le16(ico, at + 4),
                           le16(ico, at + 6), ico.subspan(offset, length)});
    }
    return entries;
}

struct DecodedPng {
    std::uint32_t width;
    std::uint32_t height;
    Bytes rgba;
};

// Decodes with libpng into straight (not premultiplied) 8-bit RGBA, top row first.
std::optional<DecodedPng> decode_png(std::span<const std::uint8_t> png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) return std::nullopt;
    // Has to be set between begin and finish: it tells libpng which layout to convert to, and
    // PNG_IMAGE_SIZE below computes the buffer's size from it.
    image.format = PNG_FORMAT_RGBA;
    DecodedPng out{image.width, image.height, Bytes(PNG_IMAGE_SIZE(image))};
    // finish_read releases libpng's state whether it succeeds or not.
    if (png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) == 0) {
        return std::nullopt;
    }
    return out;
}

// Pixel sizes of the icon.ico images, in directory order; the first is the window icon.
constexpr std::array<std::uint32_t, 6> kIcoSizes{32, 16, 24, 48, 64, 256};

TEST(IconIco, DirectoryListsPngImagesInFixedOrder) {
    // Kept in a named variable because the entries view its bytes until the test ends.
    const Bytes ico = read_icon_file("icon.ico");
    const auto entries = ico_entries(ico);
    ASSERT_TRUE(entries.has_value()) << "icon.ico header or directory is malformed";
    ASSERT_EQ(entries->size(), kIcoSizes.size());

    for (std::size_t i = 0; i < kIcoSizes.size(); ++i) {
        const std::uint32_t size = kIcoSizes[i];
        const IcoEntry& entry = (*entries)[i];
        SCOPED_TRACE("entry " + std::to_string(i) + " (" + std::to_string(size) + " px)");
        // A width or height of 256 does not fit the byte and is stored as 0.
        EXPECT_EQ(entry.width, size % 256);
        EXPECT_EQ(entry.height, size % 256);
        EXPECT_EQ(entry.colour_count, 0);
        EXPECT_EQ(entry.reserved, 0);
        EXPECT_EQ(entry.planes, 1);
        EXPECT_EQ(entry.bit_count, 32);
        expect_rgba_png(entry.image, size);
    }
}

TEST(IconIco, FirstImageIsTheCompiledInWindowIcon) {
    const Bytes ico = read_icon_file("icon.ico");
    const auto entries = ico_entries(ico);
    // front() below needs at least one entry, and a directory with a count of 0 still parses.
    ASSERT_TRUE(entries.has_value() && !entries->empty());
    const auto decoded = decode_png(entries->front().image);
    ASSERT_TRUE(decoded.has_value()) << "libpng cannot decode the first image of icon.ico";

    const platform::ImagePixels& icon = config::default_window_icon();
    // The icon's sides are signed and libpng's are unsigned, hence the casts.
    ASSERT_EQ(static_cast<std::uint32_t>(icon.width), decoded->width);
    ASSERT_EQ(static_cast<std::uint32_t>(icon.height), decoded->height);
    ASSERT_EQ(icon.rgba.size(), decoded->rgba.size());
    const auto [ours, theirs] = std::ranges::mismatch(icon.rgba, decoded->rgba);
    // The streamed part is evaluated only when the check fails, which means `ours` points at a
    // real byte and may be dereferenced. The sizes were asserted equal, so `theirs` does too.
    EXPECT_TRUE(ours == icon.rgba.end())
        << "compiled-in window icon differs from icon.ico at byte "
        << std::distance(icon.rgba.begin(), ours) << ": " << static_cast<int>(*ours) << " vs "
        << static_cast<int>(*theirs) << " (re-run tools/make_icons.sh and rebuild)";
}

TEST(IconFiles, LoosePngsAreRgbaOfTheirNamedSize) {
    struct Case {
        std::string_view file;
        std::uint32_t size;
    };
    // @2x marks a picture at double density, so the file named 128x128@2x holds 256 pixels a side.
    constexpr std::array<Case, 3> cases{{
        {"32x32.png", 32},
        {"128x128.png", 128},
        {"128x128@2x.png", 256},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string{c.file});
        expect_rgba_png(read_icon_file(c.file), c.size);
    }
}

// Compares the encoded bytes, not the pixels: the same picture compressed in another way fails
// here.
TEST(IconFiles, Loose32PngIsTheSameFileAsTheFirstIcoImage) {
    const Bytes ico = read_icon_file("icon.ico");
    const auto entries = ico_entries(ico);
    ASSERT_TRUE(entries.has_value() && !entries->empty());
    EXPECT_TRUE(std::ranges::equal(read_icon_file("32x32.png"), entries->front().image));
}

TEST(IconIcns, ContainerHoldsPngsOfTheSizeEachTypeDeclares) {
    struct Kind {
        std::string_view type;
        std::uint32_t size;
    };
    constexpr std::array<Kind, 5> kinds{{
        {"ic11", 32},  // 16 px @2x
        {"ic12", 64},  // 32 px @2x
        {"ic07", 128},
        {"ic08", 256},
        {"ic13", 256},  // 128 px @2x
    }};

    const Bytes icns = read_icon_file("icon.icns");
    ASSERT_GE(icns.size(), 8u);
    ASSERT_EQ(tag(icns, 0), "icns");
    // The stored total includes the file's own 8-byte header, so it must equal the whole size.
    ASSERT_EQ(be32(icns, 4), icns.size()) << "stored total length";

    std::vector<std::string> seen;
    std::size_t at = 8;
    while (at < icns.size()) {
        ASSERT_LE(at + 8, icns.size()) << "truncated entry header at " << at;
        const std::string type{tag(icns, at)};
        const std::size_t length = be32(icns, at + 4);
        // An entry's length includes its 8-byte header. A length of 0 would keep `at` in place and
        // loop for ever, and any value below 8 would make length - 8 wrap.
        ASSERT_GE(length, 8u) << type;
        ASSERT_LE(length, icns.size() - at) << type << " runs past the end";
        // A type outside the table is no error: its length is still checked, and the entry is
        // noted and stepped over.
        const auto kind = std::ranges::find(kinds, type, &Kind::type);
        if (kind != kinds.end()) {
            SCOPED_TRACE(type);
            expect_rgba_png(std::span{icns}.subspan(at + 8, length - 8), kind->size);
        }
        seen.push_back(type);
        at += length;
    }
    // Catches both an absent type, counted 0 times, and a repeated one, counted twice.
    for (const Kind& kind : kinds) {
        EXPECT_EQ(std::ranges::count(seen, kind.type), 1) << kind.type;
    }
}

}  // namespace
