// Build-time tool: compresses the built-in content with Brotli and writes it as a C++ source
// defining a platform::ContentTable.
//
//   embed_content OUTPUT.cpp NAMESPACE SYMBOL ROOT_DIR [--script-hash KEY]... KEY...
//
// Each KEY ("/index.html") names the file ROOT_DIR + KEY. Each --script-hash KEY adds the
// content-security-policy source "'sha256-<Base64 of SHA-256 of the file>'" to the table's
// script hashes. The per-page inline-script table stays empty: an HTML file with an inline
// script is refused, so that the empty table never lies.
//
// Runs on the build host, also when the program is cross-built, so it depends on nothing of the
// project but its own source (and the host's Brotli and nettle libraries).
#include <brotli/encode.h>
#include <nettle/base64.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The script hash: the Base64 (with padding) of the file's SHA-256.
std::string script_hash(const Bytes& data) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, data.size(), data.data());
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
    sha256_digest(&context, digest.size(), digest.data());
    std::string out(BASE64_ENCODE_RAW_LENGTH(digest.size()), '\0');
    base64_encode_raw(out.data(), digest.size(), digest.data());
    return out;
}

std::optional<Bytes> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool is_text(std::string_view key) {
    for (std::string_view extension : {".html", ".css", ".js", ".svg", ".json"}) {
        if (key.ends_with(extension)) {
            return true;
        }
    }
    return false;
}

std::optional<Bytes> compress(const Bytes& data, bool text) {
    Bytes out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW,
                               text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC, data.size(),
                               data.data(), &size, out.data())) {
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

// Keys become string literals and file names: plain absolute paths only.
bool is_plain_key(std::string_view key) {
    if (!key.starts_with('/') || key.size() < 2 || key.find("//") != std::string_view::npos ||
        key.find("/.") != std::string_view::npos) {
        return false;
    }
    return std::ranges::all_of(key, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '/' || c == '.' || c == '-' || c == '_';
    });
}

bool has_inline_script(const Bytes& html) {
    std::string text(html.begin(), html.end());
    std::ranges::transform(text, text.begin(), [](char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    for (std::size_t at = text.find("<script"); at != std::string::npos;
         at = text.find("<script", at + 1)) {
        const std::size_t end = text.find('>', at);
        if (text.substr(at, end - at).find(" src=") == std::string::npos) {
            return true;
        }
    }
    return false;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "embed_content: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        return fail(
            "usage: embed_content OUTPUT NAMESPACE SYMBOL ROOT [--script-hash KEY]... KEY...");
    }
    const std::string output = argv[1];
    const std::string name_space = argv[2];
    const std::string symbol = argv[3];
    const std::string root = argv[4];
    std::vector<std::string> keys;
    std::vector<std::string> hashed_keys;
    for (int i = 5; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--script-hash" && i + 1 < argc) {
            hashed_keys.emplace_back(argv[++i]);
        } else {
            keys.emplace_back(arg);
        }
    }

    std::ostringstream files;
    std::ostringstream entries;
    std::ostringstream hashes;
    for (std::size_t index = 0; index < keys.size(); ++index) {
        const std::string& key = keys[index];
        if (!is_plain_key(key)) {
            return fail("not a plain absolute path: " + key);
        }
        const std::string path = root + key;
        const auto data = read_file(path);
        if (!data) {
            return fail("cannot read " + path);
        }
        if (key.ends_with(".html") && has_inline_script(*data)) {
            return fail(key + " has an inline script; the page's scripts must be files");
        }
        const auto compressed = compress(*data, is_text(key));
        if (!compressed) {
            return fail("cannot compress " + key);
        }
        files << "\n// " << key << ": " << data->size() << " bytes, " << compressed->size()
              << " compressed\nconstexpr std::uint8_t file_" << index << "[] = {";
        for (std::size_t i = 0; i < compressed->size(); ++i) {
            if (i % 16 == 0) {
                files << "\n   ";
            }
            char byte[8];
            std::snprintf(byte, sizeof byte, " 0x%02x,", (*compressed)[i]);
            files << byte;
        }
        files << "\n};\n";
        entries << "    {\"" << key << "\", file_" << index << ", " << data->size() << "},\n";
        if (std::ranges::find(hashed_keys, key) != hashed_keys.end()) {
            hashes << "    \"'sha256-" << script_hash(*data) << "'\",\n";
        }
    }
    for (const auto& key : hashed_keys) {
        if (std::ranges::find(keys, key) == keys.end()) {
            return fail("--script-hash " + key + " names no embedded file");
        }
    }

    std::ostringstream source;
    source << "// Generated by tools/embed_content; do not edit.\n"
           << "#include <cstdint>\n#include <string_view>\n\n#include \"platform/content.hpp\"\n\n"
           << "namespace {\n"
           << files.str() << "\nconstexpr platform::ContentFile files[] = {\n"
           << entries.str() << "};\n\n";
    if (hashed_keys.empty()) {
        source << "constexpr std::span<const std::string_view> script_hashes;\n";
    } else {
        source << "constexpr std::string_view script_hashes[] = {\n" << hashes.str() << "};\n";
    }
    source << "\n}  // namespace\n\nnamespace " << name_space << " {\n"
           << "extern const platform::ContentTable " << symbol << ";\n"
           << "const platform::ContentTable " << symbol << "{files, script_hashes, {}};\n"
           << "}  // namespace " << name_space << "\n";

    const std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << source.str();
        if (!out) {
            return fail("cannot write " + temporary);
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        return fail("cannot write " + output);
    }
    return 0;
}
