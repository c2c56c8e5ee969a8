// The built-in content as the Windows build serves it, with the Brotli decoder compiled from
// third_party/brotli:
//
//   content_check.exe FOLDER
//
// Writes the body served for every key of the table into FOLDER + key, in binary, and prints
// "served KEY" for each, for test_content.sh to compare with ui/ byte for byte. Checks itself
// that paths which are not keys answer 404 and that damaged streams answer 500. Prints
// "ok - ..." or "not ok - ..." for each check; the exit status is 1 when one failed.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content.hpp"
#include "velmoria/builtin_content.hpp"

namespace {

int failures = 0;

void check(bool passed, const std::string& description) {
    std::printf("%s - %s\n", passed ? "ok" : "not ok", description.c_str());
    failures += passed ? 0 : 1;
}

bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

void serve_every_file(const std::filesystem::path& folder) {
    const auto& table = config::builtin_content();
    check(!table.files.empty(), "the table has files");
    for (const auto& file : table.files) {
        const std::string key(file.key);
        const auto response = platform::serve_content(table, key);
        check(response.status == 200, key + " answers 200");
        check(write_file(folder / std::filesystem::path(key).relative_path(), response.body),
              key + " is written");
        std::printf("served %s\n", key.c_str());
    }
}

void unknown_paths_are_not_found() {
    const auto& table = config::builtin_content();
    for (const std::string_view path :
         {"", "/", "/index.htm", "/INDEX.HTML", "/assets/", "\\index.html", "/assets\\shell.svg"}) {
        const auto response = platform::serve_content(table, path);
        std::string description = "'";
        description.append(path).append("' answers 404");
        check(response.status == 404, description);
    }
}

void damaged_streams_are_server_errors() {
    const auto& good = config::builtin_content().files[0];
    const std::vector<std::uint8_t> garbage = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x11};
    const platform::ContentFile damaged[] = {
        {"/garbage.html", garbage, 6},
        {"/cut-short.html", good.compressed.first(good.compressed.size() / 2), good.size},
        {"/decodes-longer.html", good.compressed, good.size - 1},
        {"/decodes-shorter.html", good.compressed, good.size + 1},
    };
    const platform::ContentTable table{damaged, {}, {}};
    for (const auto& file : damaged) {
        const auto response = platform::serve_content(table, file.key);
        check(response.status == 500, std::string(file.key) + " answers 500");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: content_check.exe FOLDER\n");
        return 2;
    }
    serve_every_file(argv[1]);
    unknown_paths_are_not_found();
    damaged_streams_are_server_errors();
    return failures == 0 ? 0 : 1;
}
