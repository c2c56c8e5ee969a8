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
// project but its own source.
#include <brotli/encode.h>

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

// SHA-256 (FIPS 180-4).
std::array<std::uint8_t, 32> sha256(const Bytes& data) {
    static constexpr std::uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto rotr = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };

    Bytes message = data;
    const std::uint64_t bit_length = static_cast<std::uint64_t>(data.size()) * 8;
    message.push_back(0x80);
    while (message.size() % 64 != 56) {
        message.push_back(0);
    }
    for (int shift = 56; shift >= 0; shift -= 8) {
        message.push_back(static_cast<std::uint8_t>(bit_length >> shift));
    }

    for (std::size_t block = 0; block < message.size(); block += 64) {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            const auto* p = &message[block + static_cast<std::size_t>(i) * 4];
            w[i] = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                   (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
        }
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6],
                      hh = h[7];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
            const std::uint32_t choice = (e & f) ^ (~e & g);
            const std::uint32_t t1 = hh + s1 + choice + k[i] + w[i];
            const std::uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
            const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            const std::uint32_t t2 = s0 + majority;
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        h[5] += f;
        h[6] += g;
        h[7] += hh;
    }
    std::array<std::uint8_t, 32> digest{};
    for (std::size_t i = 0; i < 8; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            digest[i * 4 + j] = static_cast<std::uint8_t>(h[i] >> (24 - 8 * j));
        }
    }
    return digest;
}

// Standard Base64 with padding (RFC 4648, section 4).
template <class Range>
std::string base64(const Range& bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    const std::size_t size = std::size(bytes);
    for (std::size_t i = 0; i < size; i += 3) {
        const std::size_t left = std::min<std::size_t>(3, size - i);
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (left > 1) {
            group |= std::uint32_t{bytes[i + 1]} << 8;
        }
        if (left > 2) {
            group |= bytes[i + 2];
        }
        out.push_back(alphabet[(group >> 18) & 63]);
        out.push_back(alphabet[(group >> 12) & 63]);
        out.push_back(left > 1 ? alphabet[(group >> 6) & 63] : '=');
        out.push_back(left > 2 ? alphabet[group & 63] : '=');
    }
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
            hashes << "    \"'sha256-" << base64(sha256(*data)) << "'\",\n";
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
