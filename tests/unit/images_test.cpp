// Images that pages make and read, and which files a page may have read.
#include "platform/core/images.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/services.hpp"
#include "platform/fake/fake_services.hpp"
#include "platform/page_message.hpp"
#include "service_calls.hpp"

namespace {

using namespace service_calls;
namespace core = platform::core;
namespace fs = std::filesystem;

std::string base64(const std::vector<std::uint8_t>& bytes) {
    return platform::encode_base64(bytes);
}

// High byte first, as PNG stores its numbers: 0x01020304 gives 1, 2, 3, 4.
std::vector<std::uint8_t> big_endian(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

std::vector<std::uint8_t> joined(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> bytes;
    for (const auto& part : parts) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// A PNG file's first 24 bytes: signature, and the header chunk's length, name, width and height.
std::vector<std::uint8_t> png_start(std::uint32_t width, std::uint32_t height) {
    return joined({{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'},
                   big_endian(13),
                   {'I', 'H', 'D', 'R'},
                   big_endian(width),
                   big_endian(height)});
}

// The fake decoder's format (see FakeServiceHost::decode_image): a PNG start, then the pixels.
std::vector<std::uint8_t> fake_encoded(int width, int height, std::uint8_t fill) {
    auto bytes = png_start(width, height);
    // Casting width first makes the whole product a size_t. A 2 x 1 image adds 8 bytes to the 24
    // of the start, each equal to `fill`.
    bytes.resize(bytes.size() + static_cast<std::size_t>(width) * height * 4, fill);
    return bytes;
}

// Runs page commands through the real core::Services on top of a fake host, so a test sees the
// same JSON replies that a page would get.
class ImageTest : public testing::Test {
  protected:
    // Speaks for the built-in page unless a test names another caller, which is how ownership
    // between pages is tried out.
    json call(std::string command, json args, const Caller& caller = built_in_page) {
        return dispatched(services, std::move(command), std::move(args), caller);
    }

    // Each member below is built from those declared before it, so the order of these declarations
    // matters.
    platform::fake::FakeApp app{platform::fake::test_context({})};
    TestDeliveries deliveries;
    platform::fake::FakeServiceHost host{app, deliveries};
    core::Services services{host, deliveries};
};

TEST_F(ImageTest, PixelsComeBackByteForByteAndTheSizeAsMade) {
    std::vector<std::uint8_t> rgba;
    // Gives the 24 values 0, 11, 22 up to 253, all different, so that swapped channels, pixels or
    // rows would show.
    for (int i = 0; i < 3 * 2 * 4; ++i) {
        rgba.push_back(static_cast<std::uint8_t>(i * 11));
    }
    const json made =
        call("image:from_pixels",
             {{"width", 3}, {"height", 2}, {"rgba", base64(rgba)}, {"frame", frame_a}});
    ASSERT_TRUE(made.contains("ok")) << made;
    const json rid = made["ok"];
    EXPECT_EQ(call("image:pixels", {{"rid", rid}}), ok(base64(rgba)));
    EXPECT_EQ(call("image:size", {{"rid", rid}}), ok({{"width", 3}, {"height", 2}}));

    // A caller from another origin gets the same words as for a released image, so the reply does
    // not tell it that the id is in use.
    const Caller other{"main", "main", PageOrigin::remote, "https://www.korvessa.example/"};
    EXPECT_EQ(call("image:size", {{"rid", rid}}, other), error("no image with id " + rid.dump()));
    EXPECT_EQ(call("resource:release", {{"rid", rid}}), ok(nullptr));
    EXPECT_EQ(call("image:pixels", {{"rid", rid}}), error("no image with id " + rid.dump()));
}

TEST_F(ImageTest, BadPixelsAndSizesAreRefusedWithTheirReason) {
    // Takes the number of bytes apart from the two sides so that they can disagree, and the sides
    // as json so that a fraction such as 1.5 can be sent.
    const auto pixels = [](json width, json height, std::size_t bytes) {
        return json{{"width", width},
                    {"height", height},
                    {"rgba", base64(std::vector<std::uint8_t>(bytes, 7))},
                    {"frame", frame_a}};
    };
    const std::string too_large =
        "the image is too large: at most 16384 pixels a side and 16777216 pixels in all";
    struct Case {
        std::string_view what;
        json args;
        json reply;
    };
    // The size limits are tried just past their edge: 16385 is one pixel over a side, and 4097 x
    // 4096 is 16781312, 4096 pixels too many although both sides are allowed. These two cases send
    // no pixel bytes and still get the size refusal, so the limits are checked ahead of the byte
    // count.
    const Case cases[] = {
        {"a byte short", pixels(2, 2, 15),
         invalid("image:from_pixels", "rgba", "expected width x height x 4 = 16 bytes, got 15")},
        {"a byte over", pixels(2, 2, 17),
         invalid("image:from_pixels", "rgba", "expected width x height x 4 = 16 bytes, got 17")},
        {"no width", pixels(0, 2, 0), error("an image needs a width and a height of at least 1")},
        {"a negative height", pixels(2, -1, 0),
         error("an image needs a width and a height of at least 1")},
        {"too wide", pixels(16385, 1, 0), error(too_large)},
        {"too many pixels", pixels(4097, 4096, 0), error(too_large)},
        {"a fractional width", pixels(1.5, 1, 4),
         invalid("image:from_pixels", "width", "expected an integer, got number")},
        {"not Base64",
         {{"width", 1}, {"height", 1}, {"rgba", "!!!!"}, {"frame", frame_a}},
         invalid("image:from_pixels", "rgba", "expected standard Base64")},
        {"no document",
         {{"width", 1}, {"height", 1}, {"rgba", base64({1, 2, 3, 4})}},
         invalid("image:from_pixels", "frame", "missing required key frame")},
        {"damaged encoded bytes",
         {{"bytes", base64(joined({png_start(2, 2), {1, 2, 3}}))}, {"frame", frame_a}},
         error("the image cannot be decoded")},
        {"an encoded image too large",
         {{"bytes", base64(png_start(16385, 1))}, {"frame", frame_a}},
         error(too_large)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only arguments with "bytes" are meant for the encoded command, so one table can serve
        // both.
        const std::string command =
            c.args.contains("bytes") ? "image:from_encoded" : "image:from_pixels";
        EXPECT_EQ(call(command, c.args), c.reply);
    }
    // The id 1 shows that a refused image uses up no id.
    EXPECT_EQ(
        call("image:from_encoded", {{"bytes", base64(fake_encoded(2, 1, 9))}, {"frame", frame_a}}),
        ok(1))
        << "the first image made after all those refusals";
    EXPECT_EQ(call("image:pixels", {{"rid", 1}}), ok(base64(std::vector<std::uint8_t>(8, 9))));
}

// Low byte first, `count` bytes long: 22 in 4 bytes gives 22, 0, 0, 0. count may be at most 4,
// because shifting a 32-bit value by 32 or more is undefined.
std::vector<std::uint8_t> little_endian(std::uint32_t value, std::size_t count) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    return bytes;
}

// An icon of one picture: its directory entry says `listed` pixels a side, the picture is
// `picture`.
std::vector<std::uint8_t> icon(std::uint8_t listed, const std::vector<std::uint8_t>& picture) {
    // The file header takes 6 bytes (reserved 0, type 1, one picture) and the directory entry 16:
    // both sides, no palette, a reserved 0, 1 plane, 32 bits, then length and offset. The picture
    // therefore starts at 6 + 16 = 22, the offset written here.
    return joined({{0, 0, 1, 0, 1, 0, listed, listed, 0, 0, 1, 0, 32, 0},
                   little_endian(static_cast<std::uint32_t>(picture.size()), 4),
                   little_endian(22, 4),
                   picture});
}

// A bitmap's header as an icon holds it: its own width and its height twice (with the mask).
std::vector<std::uint8_t> bitmap_start(std::uint32_t width, std::uint32_t height) {
    // 40 is the header's own length, made up of three fields of 4 bytes and 28 zeros. The stored
    // height is doubled for the mask, so a 256 x 256 picture says 512 and the reader has to halve
    // it.
    return joined({little_endian(40, 4), little_endian(width, 4), little_endian(height * 2, 4),
                   std::vector<std::uint8_t>(28, 0)});
}

// A JPEG file's start: an application segment, then the frame header with its size.
std::vector<std::uint8_t> jpeg_start(std::uint16_t width, std::uint16_t height) {
    // A segment's length counts its own two bytes: the 4 after 0xe0 covers two letters, and a
    // reader must skip them to reach the frame header. 0xc2 marks a progressive frame. Its length
    // of 11 covers precision, height, width, the number of components and 3 bytes for the single
    // component. Height comes before width.
    return {0xff,
            0xd8,
            0xff,
            0xe0,
            0,
            4,
            'J',
            'F',
            0xff,
            0xc2,
            0,
            11,
            8,
            static_cast<std::uint8_t>(height >> 8),
            static_cast<std::uint8_t>(height),
            static_cast<std::uint8_t>(width >> 8),
            static_cast<std::uint8_t>(width),
            1,
            1,
            0x11,
            0};
}

std::vector<std::uint8_t> text_bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// The format comes from the signature and the size from the header alone; other formats, and a
// header that hides its size, never reach a decoder.
TEST_F(ImageTest, OnlyPngJpegAndIconFilesReachTheDecoderAndOnlyWithinTheLimits) {
    const std::string not_an_image = "the image is not a PNG, JPEG or ICO file";
    const std::string too_large =
        "the image is too large: at most 16384 pixels a side and 16777216 pixels in all";
    const std::string cut_short = "the image cannot be decoded: its header is cut short";
    struct Case {
        std::string_view what;
        std::vector<std::uint8_t> bytes;
        std::string refusal;
    };
    // The sides can be within bounds while the area is not: 16384 x 16384 is 268435456 pixels. The
    // two oversized icons list only 16 pixels a side, so their refusal shows that the picture's
    // own header is read and the directory is not believed. In the last icon the picture would
    // begin at byte 22, exactly where the file ends.
    const Case cases[] = {
        {"an SVG file", text_bytes("<svg xmlns='http://www.w3.org/2000/svg'/>"), not_an_image},
        {"a TIFF file", {'I', 'I', 42, 0, 8, 0, 0, 0}, not_an_image},
        {"a GIF file", text_bytes("GIF89a\x01\x00\x01\x00"), not_an_image},
        {"a BMP file", text_bytes("BM\x3a\x00\x00\x00"), not_an_image},
        {"an XPM file", text_bytes("/* XPM */"), not_an_image},
        {"nothing", {}, not_an_image},
        {"a PNG too wide", png_start(16385, 1), too_large},
        {"a PNG of too many pixels", png_start(4097, 4096), too_large},
        {"a PNG cut inside its header",
         {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0},
         cut_short},
        {"a JPEG of 16384 x 16384", jpeg_start(16384, 16384), too_large},
        {"a JPEG without a frame header",
         {0xff, 0xd8, 0xff, 0xda, 0, 2},
         "the image cannot be "
         "decoded: a JPEG file "
         "without a frame header"},
        {"an icon whose PNG is larger than its directory says", icon(16, png_start(8192, 8192)),
         too_large},
        {"an icon whose bitmap is larger than its directory says",
         icon(16, bitmap_start(16384, 4096)), too_large},
        {"an icon whose picture lies beyond the file", icon(16, {}), cut_short},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call("image:from_encoded", {{"bytes", base64(c.bytes)}, {"frame", frame_a}}),
                  error(c.refusal));
    }
    // The host counts its decodes, so 0 proves that each refusal above came before any decoder
    // ran.
    EXPECT_EQ(host.images_decoded, 0);

    const std::vector<std::uint8_t> pixel(4, 1);
    struct Size {
        std::string_view what;
        std::vector<std::uint8_t> bytes;
        core::ImageFormat format;
        std::int64_t width, height;
    };
    // read_image_header is called directly, so a bare header is enough. 4096 x 4096 is 16777216
    // pixels, exactly the limit, and passes. The last icon lists 32 a side but holds a PNG of 48 x
    // 40, and the PNG's size is the one reported.
    const Size sizes[] = {
        {"a PNG", png_start(4096, 4096), core::ImageFormat::png, 4096, 4096},
        {"a JPEG", jpeg_start(640, 480), core::ImageFormat::jpeg, 640, 480},
        {"an icon of 256 (listed as 0)", icon(0, bitmap_start(256, 256)), core::ImageFormat::ico,
         256, 256},
        {"an icon of a PNG", icon(32, joined({png_start(48, 40), pixel})), core::ImageFormat::ico,
         48, 40},
    };
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.what);
        const auto header = core::read_image_header(c.bytes);
        // Must be an ASSERT, since the checks below dereference the header.
        ASSERT_TRUE(header) << header.error().message;
        EXPECT_EQ(header->format, c.format);
        EXPECT_EQ(header->width, c.width);
        EXPECT_EQ(header->height, c.height);
    }
}

// Each pixel of a smaller image is the alpha-weighted average of those it covers.
TEST(FitWithin, ALargerImageIsAveragedDownKeepingItsShape) {
    // Builds an image row by row from the top, asking `pixel` for the colour at each x and y.
    const auto image = [](int width, int height, auto pixel) {
        platform::ImagePixels out{width, height, {}};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::array<std::uint8_t, 4> rgba = pixel(x, y);
                out.rgba.insert(out.rgba.end(), rgba.begin(), rgba.end());
            }
        }
        return out;
    };
    using Pixel = std::array<std::uint8_t, 4>;
    // Left half opaque red, right half clear black.
    const auto halves = image(256, 128, [](int x, int) {
        return x < 128 ? Pixel{255, 0, 0, 255} : Pixel{0, 0, 0, 0};
    });
    // Fitting 256 x 128 into 64 shrinks it by 4, to 64 x 32. Each new pixel covers a 4 x 4 block,
    // and the colour edge at 128 falls on a block's border at 32, so the result has no mixed
    // column.
    const auto fitted = core::fit_within(halves, 64);
    EXPECT_EQ(fitted, image(64, 32, [](int x, int) {
                  return x < 32 ? Pixel{255, 0, 0, 255} : Pixel{0, 0, 0, 0};
              }));
    // A white pixel beside a clear one: the clear one's colour does not darken it.
    const auto pair = image(2, 1, [](int x, int) {
        return x == 0 ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 0};
    });
    // Alpha averages to (255 + 0) / 2, cut down to 127. Colour is weighted by alpha, (255 x 255 +
    // 0 x 0) / 255 = 255, so it stays white; a plain average would give a grey of 127.
    EXPECT_EQ(core::fit_within(pair, 1), image(1, 1, [](int, int) {
                  return Pixel{255, 255, 255, 127};
              }));
    const auto tall = image(3, 4096, [](int, int y) {
        return Pixel{static_cast<std::uint8_t>(y), 0, 0, 255};
    });
    // 4096 down to 64 is a factor of 64, and 3 / 64 would come to 0 pixels, so the width must be
    // held at 1 or more.
    EXPECT_EQ(core::fit_within(tall, 64).width, 1);
    EXPECT_EQ(core::fit_within(tall, 64).height, 64);
    EXPECT_EQ(core::fit_within(pair, 2), pair) << "an image that fits stays as it is";
}

// A folder of files for the file rule, removed afterwards.
class PageFileTest : public ImageTest {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders, and remove_all clears whatever an earlier run with the same id left behind.
        root = fs::temp_directory_path() / ("velmoria-images-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "data" / "qelt.korvessa.example" / "art");
        fs::create_directories(root / "home");
        write(root / "data" / "qelt.korvessa.example" / "art" / "badge.img");
        write(root / "home" / "chosen.img");
        write(root / "home" / "secret.img");
        // The link lies inside the application's folder but leads to a file in home, so a check of
        // the path's text alone would let it through.
        fs::create_symlink(root / "home" / "secret.img",
                           root / "data" / "qelt.korvessa.example" / "link-out.img");
        // Both system folders lead into the test's own tree. They name the parent `data`; the
        // application's part is the folder below it.
        host.folders = {{core::SystemDirectory::data, (root / "data").string()},
                        {core::SystemDirectory::local_data, (root / "data").string()}};
    }
    void TearDown() override { fs::remove_all(root); }

    static void write(const fs::path& path) {
        // Each file holds the same valid 1 x 1 image of 28 bytes, so a refusal must come from
        // where the path leads and not from the contents.
        const auto bytes = fake_encoded(1, 1, 5);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    json from_file(const fs::path& path) {
        return call("image:from_file", {{"path", path.string()}, {"frame", frame_a}});
    }

    fs::path root;
};

TEST_F(PageFileTest, OnlyAChosenFileOrOneInTheProgramsDataFolderIsRead) {
    // The fake dialog gives back this answer, so it has to be set before the call. That
    // dialog:open is what makes chosen.img readable, and it is asserted because the first case
    // rests on it.
    host.file_answers = {std::vector<std::string>{(root / "home" / "chosen.img").string()}};
    ASSERT_EQ(call("dialog:open", json::object()), ok((root / "home" / "chosen.img").string()));

    const std::string not_ours =
        "a page may read only a file the player chose in a file dialog, or one in the "
        "application's data folder";
    const fs::path own = root / "data" / "qelt.korvessa.example";
    struct Case {
        std::string_view what;
        fs::path path;
        std::string refusal;  // empty: read
    };
    // Paths outside get one and the same refusal whether they name a file, a folder or nothing, so
    // a page cannot probe the disk; only inside the data folder does the reply give details. The
    // first path with .. climbs from `own` through data to the root and down into home. The second
    // ends at data / nothing, which shows that lying in the shared parent is not enough.
    const Case cases[] = {
        {"a chosen file", root / "home" / "chosen.img", ""},
        {"a file in the data folder", own / "art" / "badge.img", ""},
        {"the data folder by another way",
         root / "data" / "." / "qelt.korvessa.example" / "art" / "badge.img", ""},
        {"a file beside the chosen one", root / "home" / "secret.img", not_ours},
        {"a link out of the data folder", own / "link-out.img", not_ours},
        {"a way out with ..", own / ".." / ".." / "home" / "secret.img", not_ours},
        {"a way out with .. to nothing", own / ".." / "nothing", not_ours},
        {"a folder in the data folder", own / "art",
         (own / "art").string() + " is not a regular file"},
        {"a missing file in the data folder", own / "gone.img",
         "no file at " + (own / "gone.img").string()},
        {"a folder elsewhere", root / "home", not_ours},
        {"a missing file elsewhere", root / "home" / "gone.img", not_ours},
        {"a device", "/dev/zero", not_ours},
        {"a relative path", "art/badge.img", not_ours},
        {"a relative path to nothing", "nothing/at/all", not_ours},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const json reply = from_file(c.path);
        // An accepted file only has to give an image; the id is left open because it grows with
        // each one read.
        if (c.refusal.empty()) {
            EXPECT_TRUE(reply.contains("ok")) << reply;
        } else {
            EXPECT_EQ(reply, invalid("image:from_file", "path", c.refusal));
        }
    }
}

TEST_F(PageFileTest, AFileChosenToSaveOrAFolderChosenIsNotReadable) {
    // The answers are used in order: the save dialog gets secret.img and the folder dialog gets
    // home. Neither opens the file for reading, since a name chosen for saving gives no right to
    // read and a chosen folder does not cover the files in it.
    host.file_answers = {std::vector<std::string>{(root / "home" / "secret.img").string()},
                         std::vector<std::string>{(root / "home").string()}};
    call("dialog:save", json::object());
    call("dialog:open", {{"directory", true}});
    EXPECT_EQ(from_file(root / "home" / "secret.img"),
              invalid("image:from_file", "path",
                      "a page may read only a file the player chose in a file dialog, or one in "
                      "the application's data folder"));
}

}  // namespace
