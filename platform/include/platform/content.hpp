#pragma once

// The built-in content: the application's own files, compressed with Brotli when the program
// is built (tools/embed_content) and served from the application's own origin. Nothing here
// touches the file system.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ContentFile {
    std::string_view key;                      // absolute path, "/index.html"
    std::span<const std::uint8_t> compressed;  // Brotli stream
    std::size_t size = 0;                      // bytes once decompressed
};

struct InlineScriptHashes {
    std::string_view page;  // key of an HTML file
    std::span<const std::string_view> hashes;
};

struct ContentTable {
    std::span<const ContentFile> files;
    // Content-security-policy sources for scripts on every HTML page of the table, such as
    // "'sha256-...'" for each module script.
    std::span<const std::string_view> script_hashes;
    // Hashes of the inline scripts of each HTML page.
    std::span<const InlineScriptHashes> inline_script_hashes;
};

// The entry whose key is exactly `key`, or null.
const ContentFile* find_content(const ContentTable& table, std::string_view key);

// The MIME type a key is served with, from its extension.
std::string_view content_type_for(std::string_view key);

struct ContentResponse {
    int status = 404;               // 200, 404 (no such key) or 500 (data that does not decode)
    std::string_view content_type;  // of the body
    std::vector<std::uint8_t> body;
};

// Answers a request for `path` (the request URI's path; a query or fragment is ignored) with
// the decompressed file. A path that is not a key, exactly, is not found: no "/" to
// "/index.html", no decoding of escapes, no "..". Every build has it: Linux links the system's
// Brotli decoder, Windows compiles it from third_party/brotli.
ContentResponse serve_content(const ContentTable& table, std::string_view path);

}  // namespace platform
