/*
 * Tests the start page files that are compressed into the program and served from a table by key.
 * Served bodies and the script hash are compared with the sources in the ui directory, so a build
 * that embedded stale files fails. Other tests ask for near misses of a key and serve a hand-made
 * table of damaged entries.
 */
#include "platform/content.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "velmoria/builtin_content.hpp"

namespace {

// Three steps up from this source file (unit, tests, then the root) lead to ui. A relative
// __FILE__ would be resolved against the working directory.
const std::filesystem::path ui_dir =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "ui";

// relative_path() drops the key's leading slash; joined as it stands, "/main.js" would count as an
// absolute path and replace ui_dir. A missing file is reported and then read as empty.
std::vector<std::uint8_t> read_ui_file(std::string_view key) {
    std::ifstream in(ui_dir / std::filesystem::path(key).relative_path(), std::ios::binary);
    EXPECT_TRUE(in) << key;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(BuiltInContent, ServesTheFiveFilesOfTheStartPage) {
    const auto& table = config::builtin_content();
    struct Case {
        std::string_view key, content_type;
    };
    const Case cases[] = {
        {"/index.html", "text/html"},
        {"/styles.css", "text/css"},
        {"/main.js", "text/javascript"},
        {"/assets/shell.svg", "image/svg+xml"},
        {"/assets/javascript.svg", "image/svg+xml"},
    };
    std::set<std::string_view> keys;
    for (const auto& file : table.files) {
        keys.insert(file.key);
        EXPECT_LT(file.compressed.size(), file.size) << file.key;  // really compressed
    }
    // The set drops repeats, so equal sizes mean that no key occurs twice. With the count and the
    // lookups below, the table holds exactly these five keys.
    EXPECT_EQ(keys.size(), table.files.size());
    ASSERT_EQ(keys.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(keys.contains(c.key));
        const auto response = platform::serve_content(table, c.key);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.content_type, c.content_type);
        EXPECT_EQ(response.body, read_ui_file(c.key));
    }
}

TEST(BuiltInContent, CarriesTheScriptHashOfMainJsAndNoInlineHashes) {
    const auto script = read_ui_file("/main.js");
    // GLib's SHA-256 and Base64, not the build tool's.
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, script.data(), static_cast<gssize>(script.size()));
    guint8 digest[32];
    // In and out: it goes in as the buffer's size and comes back as the number of bytes written,
    // which the encoding below uses.
    gsize digest_size = sizeof digest;
    g_checksum_get_digest(checksum, digest, &digest_size);
    g_checksum_free(checksum);
    gchar* encoded = g_base64_encode(digest, digest_size);
    // The single quotes belong to the form a content security policy expects for a hash source.
    const std::string expected = "'sha256-" + std::string(encoded) + "'";
    g_free(encoded);

    const auto& table = config::builtin_content();
    ASSERT_EQ(table.script_hashes.size(), 1u);
    EXPECT_EQ(table.script_hashes[0], expected);
    EXPECT_TRUE(table.inline_script_hashes.empty());
}

TEST(BuiltInContent, AnythingButAKeyIsNotFound) {
    const auto& table = config::builtin_content();
    // Keys match byte for byte, with no case folding, path clean-up or percent-decoding. The last
    // path gives its length, 9, so that the zero byte is part of it; without the length it would
    // end as the valid key "/main.js".
    for (std::string_view path : std::initializer_list<std::string_view>{
             "", "/", "index.html", "/index.htm", "/INDEX.HTML", "/index.html/", "//index.html",
             "/./index.html", "/assets", "/assets/", "/../ui/index.html", "/%69ndex.html",
             "/ui/index.html", "/etc/passwd", std::string_view("/main.js\0", 9)}) {
        const auto response = platform::serve_content(table, path);
        EXPECT_EQ(response.status, 404) << path;
        EXPECT_EQ(std::string(response.body.begin(), response.body.end()), "not found");
    }
    // A query or fragment does not change which file is served.
    EXPECT_EQ(platform::serve_content(table, "/main.js?v=2#x").body, read_ui_file("/main.js"));
}

TEST(BuiltInContent, DamagedDataIsAServerErrorNotAShortFile) {
    const auto& good = config::builtin_content().files[0];
    const std::vector<std::uint8_t> garbage = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x11};
    // The entries only view their bytes, so garbage and the real table must outlive them. The last
    // two hold intact data with a declared size one too small and one too large: the unpacked
    // length must match exactly.
    const platform::ContentFile damaged[] = {
        {"/garbage.html", garbage, 6},
        {"/truncated.html", good.compressed.first(good.compressed.size() / 2), good.size},
        {"/longer.html", good.compressed, good.size - 1},
        {"/shorter.html", good.compressed, good.size + 1},
    };
    const platform::ContentTable table{damaged, {}, {}};
    for (const auto& file : damaged) {
        const auto response = platform::serve_content(table, file.key);
        EXPECT_EQ(response.status, 500) << file.key;
        EXPECT_EQ(response.content_type, "text/plain");
    }
}

}  // namespace
