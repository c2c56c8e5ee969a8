// Images: made from raw pixels, from encoded bytes or from a file the page may read, and read
// back. Each is a resource of the document that made it.
#include <fstream>
#include <iterator>

#include "platform/core/path_rules.hpp"
#include "platform/page_message.hpp"
#include "service_handlers.hpp"

namespace platform::core {

namespace {

// Bytes a page sends as standard Base64 under `key`.
std::optional<std::vector<std::uint8_t>> read_bytes(const Args& args, std::string_view key) {
    const auto text = args.text(key);
    if (!text) {
        return std::nullopt;
    }
    if (text->size() / 4 * 3 > max_encoded_image_bytes) {
        return args.invalid(key,
                            "larger than " + std::to_string(max_encoded_image_bytes) + " bytes");
    }
    auto bytes = decode_base64(*text);
    if (!bytes) {
        return args.invalid(key, "expected standard Base64");
    }
    return bytes;
}

// Hands the image to the calling document as a resource and answers with its handle.
void keep(ServiceState& state, const Call& call, const std::string& frame, ImagePixels pixels) {
    answer(call, state.resources.add(frame, call->caller(),
                                     std::make_unique<Image>(std::move(pixels)), state.deliveries));
}

// The image is decoded off the UI thread; the document may have gone when it is done, and then
// holds nothing.
void keep_decoded(ServiceState& state, const Call& call, const std::string& frame,
                  std::vector<std::uint8_t> bytes) {
    const auto header = read_image_header(bytes);
    if (!header) {
        call->reject(header.error().message);
        return;
    }
    if (auto size = check_image_size(header->width, header->height); !size) {
        call->reject(size.error().message);
        return;
    }
    // The pixels to come count against the document while they are decoded.
    const auto weight = static_cast<std::size_t>(header->width * header->height * 4);
    const auto document = state.resources.reserve(frame, weight, state.deliveries);
    if (!document) {
        call->reject(document.error().message);
        return;
    }
    state.host.decode_image(header->format, std::move(bytes),
                            [&state, call, frame, weight,
                             held_for = *document](Result<ImagePixels> pixels) {
                                state.resources.settle(held_for, weight);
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
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        return fail("the file cannot be read");
    }
    return bytes;
}

// The calling page's image named by "rid"; rejects the call when it holds none.
const Image* read_image(ServiceState& state, const Call& call) {
    const auto rid = Args(call).integer("rid");
    if (!rid) {
        return nullptr;
    }
    const Image* image = state.resources.find<Image>(*rid, call->caller());
    if (image == nullptr) {
        call->reject("no image with id " + std::to_string(*rid));
    }
    return image;
}

}  // namespace

void image_from_pixels(ServiceState& state, const Call& call) {
    const Args args(call);
    const auto width = args.integer("width");
    if (!width) {
        return;
    }
    const auto height = args.integer("height");
    if (!height) {
        return;
    }
    if (auto size = check_image_size(*width, *height); !size) {
        call->reject(size.error().message);
        return;
    }
    auto rgba = read_bytes(args, "rgba");
    if (!rgba) {
        return;
    }
    const auto frame = read_document(call, state.deliveries);
    if (!frame) {
        return;
    }
    const auto expected = static_cast<std::size_t>(*width * *height * 4);
    if (rgba->size() != expected) {
        args.invalid("rgba", "expected width x height x 4 = " + std::to_string(expected) +
                                 " bytes, got " + std::to_string(rgba->size()));
        return;
    }
    keep(state, call, *frame,
         {static_cast<int>(*width), static_cast<int>(*height), std::move(*rgba)});
}

void image_from_encoded(ServiceState& state, const Call& call) {
    auto bytes = read_bytes(Args(call), "bytes");
    if (!bytes) {
        return;
    }
    if (const auto frame = read_document(call, state.deliveries)) {
        keep_decoded(state, call, *frame, std::move(*bytes));
    }
}

void image_from_file(ServiceState& state, const Call& call) {
    const Args args(call);
    const auto path = args.text("path");
    if (!path) {
        return;
    }
    const auto frame = read_document(call, state.deliveries);
    if (!frame) {
        return;
    }
    const auto file = page_readable_file(*path, state.chosen_files, own_folders(state.host));
    if (!file) {
        args.invalid("path", file.error().message);
        return;
    }
    auto bytes = read_file(*file);
    if (!bytes) {
        call->reject(bytes.error().message);
        return;
    }
    keep_decoded(state, call, *frame, std::move(*bytes));
}

void image_pixels(ServiceState& state, const Call& call) {
    if (const Image* image = read_image(state, call)) {
        call->resolve(encode_base64(image->pixels.rgba));
    }
}

void image_size(ServiceState& state, const Call& call) {
    if (const Image* image = read_image(state, call)) {
        call->resolve(size_json(image->pixels.width, image->pixels.height));
    }
}

}  // namespace platform::core
