// Images: made from raw pixels, from encoded bytes or from a file the page may read, and read
// back. Each is a resource of the document that made it.
#include <fstream>
#include <iterator>

#include "platform/core/fixed_text.hpp"
#include "platform/core/path_rules.hpp"
#include "platform/page_message.hpp"
#include "service_handlers.hpp"

namespace platform::core {

namespace {

constexpr ArgSpec bytes_arg{"bytes", "string", required,
                            "a PNG, JPEG or ICO file in standard Base64, at most 16 MiB",
                            R"("iVBORw0KGgo=")"};
constexpr ArgSpec path_arg{"path",
                           "string",
                           required,
                           "an absolute path to a file the player chose in a file-open dialog of "
                           "the dialog service during this run, or to one in the application's "
                           "own data folder",
                           R"("/home/player/picture.png")",
                           path_bytes};
constexpr ArgSpec width_arg{"width", "number", required, "whole pixels, 1 to 16384", "2"};
constexpr ArgSpec height_arg{"height", "number", required, "whole pixels, 1 to 16384", "1"};
// The example fits those of width and height: twelve Base64 characters with one pad hold 8 bytes,
// which is 2 x 1 x 4.
constexpr ArgSpec rgba_arg{"rgba", "string", required,
                           "width x height x 4 bytes in standard Base64: red, green, blue and "
                           "alpha (not premultiplied) of each pixel, rows from the top",
                           R"("/wAA/wD/AP8=")"};
constexpr ArgSpec rid_arg{"rid", "number", required, "an image handle this page holds", "1"};

// Why the commands refuse their bytes.
constexpr auto too_many_bytes =
    text("larger than ") + number<max_encoded_image_bytes> + text(" bytes");
constexpr auto not_base64 = text("expected standard Base64");
// N and M are placeholders that image_from_pixels fills in; the unfilled text also serves as the
// documented error.
constexpr std::string_view wrong_size = "expected width x height x 4 = N bytes, got M";

// Bytes a page sends as standard Base64 under `key`.
std::optional<std::vector<std::uint8_t>> read_bytes(const Args& args, const ArgSpec& key) {
    const auto text = args.text(key);
    if (!text) {
        return std::nullopt;
    }
    // The decoded size is worked out from the text's length, so a text that is far too long is
    // refused before any memory goes into decoding it. Eight characters count as 8 / 4 * 3 = 6
    // bytes.
    if (text->size() / 4 * 3 > max_encoded_image_bytes) {
        return args.invalid(key, too_many_bytes);
    }
    auto bytes = decode_base64(*text);
    if (!bytes) {
        return args.invalid(key, not_base64);
    }
    return bytes;
}

// Hands the image to the calling document as a resource and answers with its handle.
void keep(ServiceState& state, const Call& call, const std::string& frame, ImagePixels pixels) {
    // The result of add is passed on whole: the handle when the image is kept, or the reason when
    // the document may hold no more.
    answer(call, state.resources.add(frame, call->caller(),
                                     std::make_unique<Image>(std::move(pixels)), state.deliveries));
}

// The image is decoded off the UI thread; the document may have gone when it is done, and then
// holds nothing.
void keep_decoded(ServiceState& state, const Call& call, const std::string& frame,
                  std::vector<std::uint8_t> bytes) {
    // Only the header is read at this point, so the size the file claims can be judged before the
    // costly decoding starts.
    const auto header = read_image_header(bytes);
    if (!header) {
        call->reject(header.error().message);
        return;
    }
    // This has to come before the weight is computed: the product of width, height and 4 is
    // meaningful only for sizes within the limits.
    if (auto size = check_image_size(header->width, header->height); !size) {
        call->reject(size.error().message);
        return;
    }
    // The pixels to come count against the document while they are decoded.
    const auto weight = static_cast<std::size_t>(header->width * header->height * 4);
    // Reserving first keeps several decodes that run at once from together passing what the
    // document may hold. An image of 2 x 1 pixels reserves 8 bytes.
    const auto document = state.resources.reserve(frame, weight, state.deliveries);
    if (!document) {
        call->reject(document.error().message);
        return;
    }
    // The callback runs after this function has returned, so it holds copies of the call, the
    // frame and the weight. The state is held by reference and must outlive the decoding.
    state.host.decode_image(
        header->format, std::move(bytes),
        [&state, call, frame, weight, held_for = *document](Result<ImagePixels> pixels) {
            // The reservation is given back first, on each outcome. Left until after keep, the
            // same pixels would count twice; left out on a failure, they would count on with no
            // image to show for it.
            state.resources.settle(held_for, weight);
            // This test comes before the result is looked at, so a document that has gone gets the
            // same answer whether or not the decoding worked.
            if (!state.deliveries.knows(frame)) {
                call->reject("the document has gone");
            } else if (!pixels) {
                call->reject(pixels.error().message);
            } else {
                keep(state, call, frame, std::move(*pixels));
            }
        });
}

// The program's own data folders, where a page may read any file.
std::vector<std::filesystem::path> own_folders(ServiceHost& host) {
    // The application's identifier is joined to each base folder, which limits the page to the
    // program's own subfolder. A base the host cannot name is left out, so the list may be empty.
    std::vector<std::filesystem::path> folders;
    for (const auto which : {SystemDirectory::data, SystemDirectory::local_data}) {
        if (const auto base = host.system_directory(which)) {
            folders.push_back(
                utf8_path(join_paths(native_path_style, {*base, host.config().identifier})));
        }
    }
    return folders;
}

Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) {
    std::error_code error;
    // The size is taken before the file is opened, so a file over the limit is refused without a
    // buffer being allocated for it.
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        return fail("the file cannot be read");
    }
    if (size > max_encoded_image_bytes) {
        return fail("the file is larger than " + std::to_string(max_encoded_image_bytes) +
                    " bytes");
    }
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // The read must fill the whole buffer. A file that could not be opened, or that has shrunk
    // since its size was taken, fails here too, so no separate test for opening is needed.
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        return fail("the file cannot be read");
    }
    return bytes;
}

constexpr std::string_view no_image = "no image with id RID";

// The calling page's image named by "rid"; rejects the call when it holds none.
const Image* read_image(ServiceState& state, const Call& call) {
    const auto rid = Args(call).integer(rid_arg);
    if (!rid) {
        return nullptr;
    }
    // The pointer is borrowed from the resources; callers use it at once and do not keep it beyond
    // the call.
    const Image* image = state.resources.find<Image>(*rid, call->caller());
    if (image == nullptr) {
        call->reject(filled(no_image, "RID", std::to_string(*rid)));
    }
    return image;
}

void image_from_pixels(ServiceState& state, const Call& call) {
    const Args args(call);
    const auto width = args.integer(width_arg);
    if (!width) {
        return;
    }
    const auto height = args.integer(height_arg);
    if (!height) {
        return;
    }
    // The limits are checked before the pixels are read, and they keep the later product and the
    // casts to int in range.
    if (auto size = check_image_size(*width, *height); !size) {
        call->reject(size.error().message);
        return;
    }
    auto rgba = read_bytes(args, rgba_arg);
    if (!rgba) {
        return;
    }
    const auto frame = read_document(call, state.deliveries);
    if (!frame) {
        return;
    }
    const auto expected = static_cast<std::size_t>(*width * *height * 4);
    // The buffer has to match the size exactly, since nothing else ties the two together: 2 x 1
    // pixels need 8 bytes, and 7 or 9 are refused.
    if (rgba->size() != expected) {
        args.invalid(rgba_arg, filled(filled(wrong_size, "N", std::to_string(expected)), "M",
                                      std::to_string(rgba->size())));
        return;
    }
    keep(state, call, *frame,
         {static_cast<int>(*width), static_cast<int>(*height), std::move(*rgba)});
}

void image_from_encoded(ServiceState& state, const Call& call) {
    auto bytes = read_bytes(Args(call), bytes_arg);
    if (!bytes) {
        return;
    }
    // These bytes are still encoded, so they go through keep_decoded; the raw pixels of
    // image_from_pixels go straight to keep.
    if (const auto frame = read_document(call, state.deliveries)) {
        keep_decoded(state, call, *frame, std::move(*bytes));
    }
}

void image_from_file(ServiceState& state, const Call& call) {
    const Args args(call);
    const auto path = args.text(path_arg);
    if (!path) {
        return;
    }
    // The document is settled before the path is looked at, so a call without a valid one causes
    // no file access.
    const auto frame = read_document(call, state.deliveries);
    if (!frame) {
        return;
    }
    // What is read below is the path this check returns, not the text the page sent, so the file
    // that was judged is the file that is opened.
    const auto file = page_readable_file(*path, state.chosen_files, own_folders(state.host));
    if (!file) {
        args.invalid(path_arg, file.error().message);
        return;
    }
    // The file is read right here, before the handler returns; only the decoding that follows is
    // handed away.
    auto bytes = read_file(*file);
    if (!bytes) {
        call->reject(bytes.error().message);
        return;
    }
    keep_decoded(state, call, *frame, std::move(*bytes));
}

void image_pixels(ServiceState& state, const Call& call) {
    if (const Image* image = read_image(state, call)) {
        // The answer holds the bytes without the dimensions; a page needs image:size as well to
        // lay them out in rows.
        call->resolve(encode_base64(image->pixels.rgba));
    }
}

void image_size(ServiceState& state, const Call& call) {
    if (const Image* image = read_image(state, call)) {
        call->resolve(size_json(image->pixels.width, image->pixels.height));
    }
}

constexpr const ArgSpec* from_encoded_args[] = {&bytes_arg, &frame_arg};
constexpr const ArgSpec* from_file_args[] = {&path_arg, &frame_arg};
constexpr const ArgSpec* from_pixels_args[] = {&width_arg, &height_arg, &rgba_arg, &frame_arg};
constexpr const ArgSpec* image_args[] = {&rid_arg};

// Both limits apply: 16384 x 1024 is exactly 16777216 pixels and fits, while 16384 x 1025 is
// refused although neither side is too long.
constexpr std::string_view too_large =
    "the image is too large: at most 16384 pixels a side and 16777216 pixels in all";
constexpr std::string_view cannot_decode = "the image cannot be decoded (and why)";
constexpr std::string_view too_many = too_many_resources;
// Images weigh 4 bytes a pixel.
constexpr std::string_view too_heavy = too_heavy_resources;
// Either of the reasons a text of bytes is refused.
constexpr auto bytes_refusal = too_many_bytes + text(" / ") + not_base64;
constexpr CommandError from_encoded_errors[] = {
    {bytes_arg, bytes_refusal},
    "the image is not a PNG, JPEG or ICO file",
    cannot_decode,
    too_large,
    too_many,
    too_heavy};
// Every other path, whether or not anything is there.
constexpr std::string_view not_readable =
    "invalid args `path` for command `image:from_file`: a page may read only a file the player "
    "chose in a file dialog, or one in the application's data folder";
// The first text covers paths outside what the page may read and gives no hint whether a file is
// there; the more exact reasons are for permitted paths.
constexpr CommandError from_file_errors[] = {
    not_readable,
    // Only about a path the page may read.
    R"(invalid args `path` ...: no file at PATH / PATH is not a regular file)",
    "the file is larger than 16777216 bytes", cannot_decode, too_many, too_heavy};
constexpr CommandError from_pixels_errors[] = {
    {rgba_arg, bytes_refusal},
    "an image needs a width and a height of at least 1",
    too_large,
    {rgba_arg, wrong_size},
    too_many,
    too_heavy};
constexpr CommandError image_errors[] = {no_image};

constexpr std::string_view new_image = "the new image's handle, held by the calling document";

constexpr CommandSpec rows[] = {
    {"image:from_encoded", "Make an image from encoded bytes", granted, image_from_encoded,
     from_encoded_args, "number", new_image, from_encoded_errors},
    {"image:from_file", "Make an image from a file path", granted, image_from_file, from_file_args,
     "number", new_image, from_file_errors},
    {"image:from_pixels", "Make an image from raw pixels", granted, image_from_pixels,
     from_pixels_args, "number", new_image, from_pixels_errors},
    {"image:pixels", "Read an image's pixels", granted, image_pixels, image_args, "string",
     "the image's pixels in standard Base64, as `image:from_pixels` takes them", image_errors},
    {"image:size", "Read an image's size", granted, image_size, image_args, "VelmoriaSize",
     "the image's size in pixels", image_errors},
};

}  // namespace

// The rows have static storage, so the span may be kept for as long as the program runs.
std::span<const CommandSpec> image_commands() {
    return rows;
}

}  // namespace platform::core
