/*
 * Answers requests for built-in pages from a table of Brotli-compressed files held in memory.
 * serve_content finds the file with find_content, decompresses it into a fresh buffer and labels
 * it through content_type_for. Failures come back as ordinary responses too, with status 404 or
 * 500 and a plain-text body.
 */
#include "platform/content.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace platform {

const ContentFile* find_content(const ContentTable& table, std::string_view key) {
    const auto file = std::ranges::find(table.files, key, &ContentFile::key);
    return file == table.files.end() ? nullptr : &*file;
}

std::string_view content_type_for(std::string_view key) {
    struct Type {
        std::string_view extension;
        std::string_view mime;
    };
    static constexpr Type types[] = {
        {".html", "text/html"},        {".css", "text/css"},  {".js", "text/javascript"},
        {".svg", "image/svg+xml"},     {".png", "image/png"}, {".ico", "image/x-icon"},
        {".json", "application/json"},
    };
    // The whole ending must match, case included: "/data.json" passes over ".js" and reaches
    // ".json", while "/A.PNG" gets the fallback.
    for (const auto& type : types) {
        if (key.ends_with(type.extension)) {
            return type.mime;
        }
    }
    return "application/octet-stream";
}

ContentResponse serve_content(const ContentTable& table, std::string_view path) {
    // "/app.js?v=2" looks up "/app.js"; with neither mark, find_first_of gives npos and the path
    // stays whole.
    path = path.substr(0, path.find_first_of("?#"));
    ContentResponse response;
    response.content_type = "text/plain";
    const ContentFile* file = find_content(table, path);
    if (file == nullptr) {
        response.status = 404;
        const std::string_view text = "not found";
        response.body.assign(text.begin(), text.end());
        return response;
    }
    // The table records each file's size, so one call decodes it into a buffer of that size;
    // a stream that decodes to anything else is refused.
    std::vector<std::uint8_t> body(std::max<std::size_t>(file->size, 1));
    // Goes in as the room the decoder may fill and comes back as the bytes written, so a short
    // result fails the comparison below. For an empty file it is 0, although the buffer has one
    // byte.
    std::size_t decoded_size = file->size;
    const auto result = BrotliDecoderDecompress(file->compressed.size(), file->compressed.data(),
                                                &decoded_size, body.data());
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != file->size) {
        response.status = 500;
        const std::string_view text = "built-in content is damaged";
        response.body.assign(text.begin(), text.end());
        return response;
    }
    body.resize(file->size);
    response.status = 200;
    response.content_type = content_type_for(file->key);
    response.body = std::move(body);
    return response;
}

}  // namespace platform
