// Images that pages make and read, and which files a page may have read.
#include "platform/core/images.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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

// Takes a const vector reference, so the case tables can pass a braced byte list such as {1, 2, 3,
// 4} directly.
std::string base64(const std::vector<std::uint8_t>& bytes) {
    return platform::encode_base64(bytes);
}

// The fake decoder's format (see FakeServiceHost::decode_image).
std::vector<std::uint8_t> fake_encoded(int width, int height, std::uint8_t fill) {
    // Four header bytes come first, width then height, each with its high byte before its low one.
    // A 2 by 1 image starts 0, 2, 0, 1.
    std::vector<std::uint8_t> bytes{
        static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width),
        static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height)};
    // The 4 stands for the header, the rest for four bytes per pixel: 2 by 1 gives 4 + 8 = 12
    // bytes in all. The cast comes first so that the whole product is worked out in size_t rather
    // than int. resize keeps the header and writes fill only into the bytes it adds.
    bytes.resize(4 + static_cast<std::size_t>(width) * height * 4, fill);
    return bytes;
}

// Each test gets its own app, host and services, so no image or handle carries over from one test
// to another. Tests speak to the services as a page would, by command name and JSON arguments, and
// compare whole replies, refusals included.
class ImageTest : public testing::Test {
  protected:
    json call(std::string command, json args, const Caller& caller = built_in_page) {
        return dispatched(services, std::move(command), std::move(args), caller);
    }

    // The order of these members matters: host is built from app and deliveries, and services from
    // host and deliveries. They are destroyed in reverse, so services goes before what it refers
    // to.
    platform::fake::FakeApp app{platform::fake::test_context({})};
    TestDeliveries deliveries;
    platform::fake::FakeServiceHost host{app, deliveries};
    core::Services services{host, deliveries};
};

TEST_F(ImageTest, PixelsComeBackByteForByteAndTheSizeAsMade) {
    std::vector<std::uint8_t> rgba;
    // The 24 bytes run from 0 to 23 * 11 = 253, so the cast cuts nothing off and no two are equal.
    // A swapped, lost or repeated byte therefore shows in the comparison.
    for (int i = 0; i < 3 * 2 * 4; ++i) {
        rgba.push_back(static_cast<std::uint8_t>(i * 11));
    }
    const json made =
        call("image:from_pixels",
             {{"width", 3}, {"height", 2}, {"rgba", base64(rgba)}, {"frame", frame_a}});
    // Stops here on a refusal, because made is const and reading a key that a const json lacks is
    // undefined.
    ASSERT_TRUE(made.contains("ok")) << made;
    const json rid = made["ok"];
    EXPECT_EQ(call("image:pixels", {{"rid", rid}}), ok(base64(rgba)));
    EXPECT_EQ(call("image:size", {{"rid", rid}}), ok({{"width", 3}, {"height", 2}}));

    // Same window as the first page but another origin. The reply is the one a handle that does
    // not exist would get, so it does not tell this page that the image is there.
    const Caller other{"main", "main", PageOrigin::remote, "https://www.korvessa.example/"};
    EXPECT_EQ(call("image:size", {{"rid", rid}}, other), error("no image with id " + rid.dump()));
    // The other page's failed request has left the image in place; its own page can still release
    // it, after which the handle is unknown to that page too.
    EXPECT_EQ(call("resource:release", {{"rid", rid}}), ok(nullptr));
    EXPECT_EQ(call("image:pixels", {{"rid", rid}}), error("no image with id " + rid.dump()));
}

TEST_F(ImageTest, BadPixelsAndSizesAreRefusedWithTheirReason) {
    // The byte count is given apart from the size so that the two can disagree. Width and height
    // are json rather than int so that a case can pass 1.5.
    const auto pixels = [](json width, json height, std::size_t bytes) {
        return json{{"width", width},
                    {"height", height},
                    {"rgba", base64(std::vector<std::uint8_t>(bytes, 7))},
                    {"frame", frame_a}};
    };
    // The second limit is 4096 * 4096. An image of 4097 by 4096 has 16781312 pixels and is refused
    // although both of its sides are well below 16384.
    const std::string too_large =
        "the image is too large: at most 16384 pixels a side and 16777216 pixels in all";
    struct Case {
        std::string_view what;
        json args;
        json reply;
    };
    // The oversized cases send no pixel bytes yet expect the size error, so the size has to be
    // judged before the byte count. The damaged image has a header for 2 by 2, which needs 16
    // bytes, and brings 3. In the last case 0x40, 0x01 is a width of 16385, one over the limit,
    // and that reason must win over the missing pixels.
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
         {{"bytes", base64({0, 2, 0, 2, 1, 2, 3})}, {"frame", frame_a}},
         error("the image cannot be decoded")},
        {"an encoded image too large",
         {{"bytes", base64({0x40, 0x01, 0, 1})}, {"frame", frame_a}},
         error(too_large)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The arguments decide the command: encoded images come under the key bytes, raw pixels
        // under rgba.
        const std::string command =
            c.args.contains("bytes") ? "image:from_encoded" : "image:from_pixels";
        EXPECT_EQ(call(command, c.args), c.reply);
    }
    // Handles start at 1 in a fresh fixture, so getting 1 here shows that none of the refused
    // calls used one up.
    EXPECT_EQ(
        call("image:from_encoded", {{"bytes", base64(fake_encoded(2, 1, 9))}, {"frame", frame_a}}),
        ok(1))
        << "the first image made after all those refusals";
    // The decoded image is 2 * 1 * 4 = 8 bytes of the fill value, without the four header bytes.
    EXPECT_EQ(call("image:pixels", {{"rid", 1}}), ok(base64(std::vector<std::uint8_t>(8, 9))));
}

// A folder of files for the file rule, removed afterwards.
class PageFileTest : public ImageTest {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() / ("velmoria-images-" + std::to_string(getpid()));
        // Clears what a run that ended early under the same process id may have left.
        fs::remove_all(root);
        fs::create_directories(root / "data" / "qelt.korvessa.example" / "art");
        fs::create_directories(root / "home");
        write(root / "data" / "qelt.korvessa.example" / "art" / "badge.img");
        write(root / "home" / "chosen.img");
        write(root / "home" / "secret.img");
        // The link lies inside the data folder and its target outside, so a rule that looked at
        // the path as written would let it through.
        fs::create_symlink(root / "home" / "secret.img",
                           root / "data" / "qelt.korvessa.example" / "link-out.img");
        // Both directories lead to the same place. The application's own folder is the one below
        // it that SetUp filled, not data itself.
        host.folders = {{core::SystemDirectory::data, (root / "data").string()},
                        {core::SystemDirectory::local_data, (root / "data").string()}};
    }
    void TearDown() override { fs::remove_all(root); }

    static void write(const fs::path& path) {
        // A complete 1 by 1 image, so a refusal in these tests comes from the file rule and not
        // from the decoder.
        const auto bytes = fake_encoded(1, 1, 5);
        // The stream is a temporary, closed at the end of the statement, so the bytes are in the
        // file before a test reads it.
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
    // Queues the fake dialog's answer, which has to be there before dialog:open runs. That call is
    // what makes chosen.img readable.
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
    // A way out with .. would resolve to secret.img but is refused for its spelling alone, while a
    // single dot is accepted. The device is neither chosen nor in the data folder, yet the reply
    // is about its type, so the type is checked before the place.
    const Case cases[] = {
        {"a chosen file", root / "home" / "chosen.img", ""},
        {"a file in the data folder", own / "art" / "badge.img", ""},
        {"the data folder by another way",
         root / "data" / "." / "qelt.korvessa.example" / "art" / "badge.img", ""},
        {"a file beside the chosen one", root / "home" / "secret.img", not_ours},
        {"a link out of the data folder", own / "link-out.img", not_ours},
        {"a way out with ..", own / ".." / ".." / "home" / "secret.img",
         "the path may not contain \"..\""},
        {"a folder", own / "art", (own / "art").string() + " is not a regular file"},
        {"a device", "/dev/zero", "/dev/zero is not a regular file"},
        {"a missing file", own / "gone.img", "no file at " + (own / "gone.img").string()},
        {"a relative path", "art/badge.img", "expected an absolute path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const json reply = from_file(c.path);
        // A read gives a new handle, whose number does not matter here; a refusal must match word
        // for word.
        if (c.refusal.empty()) {
            EXPECT_TRUE(reply.contains("ok")) << reply;
        } else {
            EXPECT_EQ(reply, invalid("image:from_file", "path", c.refusal));
        }
    }
}

TEST_F(PageFileTest, AFileChosenToSaveOrAFolderChosenIsNotReadable) {
    // The answers are used in order: the file for the save dialog, then its folder for the open
    // dialog. Both lead to secret.img, and neither may count as choosing it for reading.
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
