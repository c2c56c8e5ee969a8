#pragma once

// Path text as the paths service reads and writes it, for POSIX and for Windows paths. Nothing
// here touches the file system; "resolve" asks the caller for a current directory.
//
// A Windows path may start with a root: a drive ("C:", which alone is relative to that drive's
// current directory), a drive and a separator ("C:\"), a share ("\\server\share\") or a
// separator alone ("\", the root of the current drive). Both separators are read; the paths made
// use backslashes. Names keep the case they were given in.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::core {

enum class PathStyle { posix, windows };

#ifdef _WIN32
inline constexpr PathStyle native_path_style = PathStyle::windows;
#else
inline constexpr PathStyle native_path_style = PathStyle::posix;
#endif

// The current directory of a device ("C:"), or with none the process's.
using CurrentDirectory = std::function<std::string(std::string_view device)>;

// "." and empty parts dropped, ".." taking back the part before it (never above a root); an
// empty relative path is ".".
std::string normalize_path(PathStyle style, std::string_view path);
// The parts one after the other, normalized.
std::string join_paths(PathStyle style, const std::vector<std::string>& paths);
// From the last path back to the first that makes the result absolute, then the current
// directory when the paths do not get that far; normalized. On Windows, paths on other drives
// than the one found are skipped.
std::string resolve_paths(PathStyle style, const std::vector<std::string>& paths,
                          const CurrentDirectory& current);
// The last name; a root alone is its own name, a Windows drive alone has none.
std::string path_base_name(PathStyle style, std::string_view path);
// The path without its last name; the root stays, and a bare name's directory is ".".
std::string path_dir_name(PathStyle style, std::string_view path);
// The text after the last name's last dot; none for ".profile", "name" or a root.
std::string path_extension(PathStyle style, std::string_view path);
// Whether the path starts at a root ("/", or on Windows "\", "C:\" or a share).
bool path_is_absolute(PathStyle style, std::string_view path);
// Whether the path names any root, a bare Windows drive ("C:") included.
bool path_has_root(PathStyle style, std::string_view path);
// Whether one of the path's names is "..", which would lead out of the folder it is joined to.
bool path_climbs(PathStyle style, std::string_view path);

}  // namespace platform::core
