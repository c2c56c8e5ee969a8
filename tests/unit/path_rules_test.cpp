// Path text for both systems, checked on Linux.
#include "platform/core/path_rules.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace platform::core;
using enum PathStyle;

TEST(PathRules, NormalizeJoinAndResolve) {
    // Current directory per device, with "" for paths that name none. `std::less<>` lets `find`
    // take a `string_view` without building a string. Lookup is case-sensitive, so "z:" is found
    // only as it is spelled here.
    const std::map<std::string, std::string, std::less<>> current = {
        {"", "/srv/game"}, {"C:", "C:\\work"}, {"z:", "Z:\\home"}};
    // A device without an entry falls back to its root: "D:" gives "D:\", which is how "D:rel"
    // resolves to "D:\rel".
    const auto cwd = [&](std::string_view device) {
        const auto found = current.find(device);
        return found != current.end() ? found->second : std::string(device) + "\\";
    };
    struct Case {
        PathStyle style;
        std::string_view what;  // normalize, join or resolve
        std::vector<std::string> paths;
        std::string result;
    };
    // `..` never climbs above a root, be it "/", a drive or a share, but it is kept at the start
    // of a relative path. When resolving, a later absolute path discards the earlier ones. For
    // "D:\a", "c:\x", "d:rel" the last path fixes the device d:, the one on c: is skipped, and
    // "D:\a" matches regardless of case; the result "d:\a\rel" keeps the later spelling. Joining
    // "\", "server", "share" must not turn into a share path.
    const Case cases[] = {
        {posix, "normalize", {"a//b/./c/.."}, "a/b"},
        {posix, "normalize", {"../../x/.."}, "../.."},
        {posix, "normalize", {"/../x"}, "/x"},
        {posix, "normalize", {""}, "."},
        {posix, "join", {"/a/b", "../c", "", "d/"}, "/a/c/d"},
        {posix, "join", {}, "."},
        {posix, "resolve", {"/srv", "a", "/b", "c"}, "/b/c"},
        {posix, "resolve", {"rel", "./x"}, "/srv/game/rel/x"},
        {posix, "resolve", {}, "/srv/game"},
        {windows, "normalize", {"Dir/SUB\\file.TXT"}, "Dir\\SUB\\file.TXT"},
        {windows, "normalize", {"C:\\a\\..\\..\\end"}, "C:\\end"},
        {windows, "normalize", {"\\\\srv\\share\\..\\x"}, "\\\\srv\\share\\x"},
        {windows, "join", {"C:\\a", "b/c", "..", "d"}, "C:\\a\\b\\d"},
        {windows, "join", {"C:", "x"}, "C:\\x"},
        {windows, "join", {"\\", "server", "share"}, "\\server\\share"},
        {windows, "join", {"..", "..", "x"}, "..\\..\\x"},
        {windows, "resolve", {"C:\\a", "b", "..\\c"}, "C:\\a\\c"},
        {windows, "resolve", {"C:\\a", "D:\\b", "c"}, "D:\\b\\c"},
        {windows, "resolve", {"C:\\a", "\\\\srv\\share\\x"}, "\\\\srv\\share\\x"},
        {windows, "resolve", {"D:\\a", "c:\\x", "d:rel"}, "d:\\a\\rel"},
        {windows, "resolve", {"C:\\a", "D:rel"}, "D:\\rel"},
        {windows, "resolve", {"C:rel"}, "C:\\work\\rel"},
        {windows, "resolve", {"z:sub"}, "z:\\home\\sub"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + testing::PrintToString(c.paths));
        // Normalizing takes a single path, so those cases list exactly one; the other two
        // functions also accept an empty list.
        if (c.what == "normalize") {
            EXPECT_EQ(normalize_path(c.style, c.paths.front()), c.result);
        } else if (c.what == "join") {
            EXPECT_EQ(join_paths(c.style, c.paths), c.result);
        } else {
            EXPECT_EQ(resolve_paths(c.style, c.paths, cwd), c.result);
        }
    }
}

TEST(PathRules, PartsOfAPath) {
    struct Case {
        PathStyle style;
        std::string path;
        std::string base_name;
        std::string dir_name;
        // Only what follows the last dot, without the dot. A leading dot as in ".bashrc" or a
        // final one as in "name." gives none.
        std::string extension;
        bool absolute;
        // Weaker than `absolute`: "C:a" names a drive and so has a root, yet still depends on that
        // drive's current directory.
        bool rooted;
    };
    // Trailing separators are ignored, and the directory part keeps the spelling of the input, so
    // "C:/x//y//" splits into "C:/x" and "y". A bare share is its own base name and directory and
    // has no extension, despite the dot in "share.x". "1:" is no drive because a drive needs a
    // letter, and under posix rules "C:\a" is one plain file name.
    const Case cases[] = {
        {posix, "/x/y.txt", "y.txt", "/x", "txt", true, true},
        {posix, "/x/y/", "y", "/x", "", true, true},
        {posix, "file", "file", ".", "", false, false},
        {posix, "/x/archive.tar.gz", "archive.tar.gz", "/x", "gz", true, true},
        {posix, "/x/.bashrc", ".bashrc", "/x", "", true, true},
        {posix, "/", "/", "/", "", true, true},
        {posix, "", "", ".", "", false, false},
        {posix, "C:\\a", "C:\\a", ".", "", false, false},
        {windows, "C:\\a\\b.tar.gz", "b.tar.gz", "C:\\a", "gz", true, true},
        {windows, "C:\\a", "a", "C:\\", "", true, true},
        {windows, "C:\\", "C:\\", "C:\\", "", true, true},
        {windows, "C:a", "a", "C:", "", false, true},
        {windows, "C:", "", "C:", "", false, true},
        {windows, "C:/x//y//", "y", "C:/x", "", true, true},
        {windows, "\\\\srv\\share\\x", "x", "\\\\srv\\share\\", "", true, true},
        {windows, "\\\\srv\\share.x", "\\\\srv\\share.x", "\\\\srv\\share.x", "", true, true},
        {windows, "\\a", "a", "\\", "", true, true},
        {windows, "/a", "a", "/", "", true, true},
        {windows, "1:\\a", "a", "1:", "", false, false},
        {windows, "C:\\a\\b.TXT\\", "b.TXT", "C:\\a", "TXT", true, true},
        {windows, "name.", "name.", ".", "", false, false},
        {windows, "", "", ".", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.style == posix ? "posix " : "windows ") + c.path);
        EXPECT_EQ(path_base_name(c.style, c.path), c.base_name);
        EXPECT_EQ(path_dir_name(c.style, c.path), c.dir_name);
        EXPECT_EQ(path_extension(c.style, c.path), c.extension);
        EXPECT_EQ(path_is_absolute(c.style, c.path), c.absolute);
        EXPECT_EQ(path_has_root(c.style, c.path), c.rooted);
    }
}

TEST(PathRules, APathClimbsOnlyWhenOneOfItsNamesIsDotDot) {
    struct Case {
        PathStyle style;
        std::string_view path;
        bool climbs;
    };
    const Case cases[] = {
        {posix, "..", true},         {posix, "a/../b", true},    {posix, "a/..", true},
        {posix, "a/b/", false},      {posix, "a..b/...", false}, {posix, "a\\..\\b", false},
        {windows, "a\\..\\b", true}, {windows, "a/..\\b", true}, {windows, "..b\\c..", false},
        {posix, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(path_climbs(c.style, c.path), c.climbs);
    }
}

}  // namespace
