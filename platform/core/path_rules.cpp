// Path text for POSIX and Windows paths (see path_rules.hpp).
#include "platform/core/path_rules.hpp"

#include <algorithm>
#include <optional>
#include <ranges>

namespace platform::core {

namespace {

namespace posix {

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto part = path.substr(0, slash);
        if (!part.empty()) {
            parts.push_back(part);
        }
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return parts;
}

// "." and empty parts dropped, ".." taking back the part before it ("/.." is "/"); an empty
// relative path is ".".
std::string normalize(std::string_view path) {
    const bool absolute = path.starts_with('/');
    std::vector<std::string_view> kept;
    for (const auto part : components(path)) {
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
                continue;
            }
            if (absolute) {
                continue;
            }
        }
        kept.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        out += (i == 0 ? "" : "/");
        out += kept[i];
    }
    return out.empty() ? "." : out;
}

std::string join(const std::vector<std::string>& paths) {
    std::string joined;
    for (const auto& path : paths) {
        if (path.empty()) {
            continue;
        }
        joined += joined.empty() ? path : "/" + path;
    }
    return normalize(joined);
}

std::string resolve(const std::vector<std::string>& paths, const CurrentDirectory& current) {
    std::vector<std::string> used;
    for (const std::string& path : std::views::reverse(paths)) {
        used.insert(used.begin(), path);
        if (path.starts_with('/')) {
            return join(used);
        }
    }
    used.insert(used.begin(), current(""));
    return join(used);
}

std::string base_name(std::string_view path) {
    const auto parts = components(path);
    return parts.empty() ? (path.starts_with('/') ? "/" : "") : std::string(parts.back());
}

std::string dir_name(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) {
        path.remove_suffix(1);
    }
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return ".";
    }
    auto dir = path.substr(0, slash);
    while (dir.size() > 1 && dir.ends_with('/')) {
        dir.remove_suffix(1);
    }
    return dir.empty() ? "/" : std::string(dir);
}

// The text after the base name's last dot; none for ".bashrc" or "name".
std::string extension(std::string_view path) {
    const std::string name = base_name(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
}

}  // namespace posix

namespace windows {

constexpr char separator = '\\';

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

struct Root {
    std::string_view device;  // "C:" or "\\server\share" as given; empty when there is none
    bool rooted = false;      // whether it ends in a separator (a share's always does)
    std::size_t length = 0;   // how much of the path it takes
};

std::size_t next_separator(std::string_view path, std::size_t from) {
    while (from < path.size() && !is_separator(path[from])) {
        ++from;
    }
    return from;
}

// "\\server\share" and the separator after it; nothing when a part is missing.
std::optional<Root> share_root(std::string_view path) {
    if (path.size() < 5 || !is_separator(path[0]) || !is_separator(path[1]) ||
        is_separator(path[2])) {
        return std::nullopt;
    }
    const std::size_t server_end = next_separator(path, 2);
    if (server_end + 1 >= path.size() || is_separator(path[server_end + 1])) {
        return std::nullopt;
    }
    const std::size_t share_end = next_separator(path, server_end + 1);
    return Root{path.substr(0, share_end), true, std::min(share_end + 1, path.size())};
}

Root root_of(std::string_view path) {
    if (const auto share = share_root(path)) {
        return *share;
    }
    if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') {
        const bool rooted = path.size() > 2 && is_separator(path[2]);
        return {path.substr(0, 2), rooted, rooted ? 3u : 2u};
    }
    if (!path.empty() && is_separator(path[0])) {
        return {{}, true, 1};
    }
    return {};
}

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t end = next_separator(path, start);
        if (end > start) {
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

std::string with_backslashes(std::string_view text) {
    std::string out(text);
    std::ranges::replace(out, '/', separator);
    return out;
}

// The root in backslashes, then the parts with "." and empty ones dropped and ".." taking back
// the part before it (never above a root); an empty relative path is ".".
std::string normalize(std::string_view path) {
    const Root root = root_of(path);
    std::vector<std::string_view> kept;
    for (const auto part : components(path.substr(root.length))) {
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
                continue;
            }
            if (root.rooted) {
                continue;
            }
        }
        kept.push_back(part);
    }
    std::string out = with_backslashes(root.device);
    if (root.rooted) {
        out += separator;
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += kept[i];
    }
    return out.empty() ? "." : out;
}

// The parts one after the other. The root is the first part's: separators that only meet a
// later part's name ("\" then "server\share") make no share.
std::string join(const std::vector<std::string>& paths) {
    std::string joined;
    std::string_view first;
    for (const auto& path : paths) {
        if (path.empty()) {
            continue;
        }
        if (joined.empty()) {
            first = path;
            joined = path;
        } else {
            joined += separator;
            joined += path;
        }
    }
    if (!share_root(first) && share_root(joined)) {
        joined.erase(0, joined.find_first_not_of("\\/") - 1);
    }
    return normalize(joined);
}

bool same_device(std::string_view a, std::string_view b) {
    const auto fold = [](char c) {
        return is_separator(c) ? separator : (c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    };
    return a.size() == b.size() &&
           std::ranges::equal(a, b, [&](char x, char y) { return fold(x) == fold(y); });
}

// From the last path back to the first that makes the result absolute on a device, skipping
// paths on other devices than the one found; then the current directory of that device (or the
// process's) when the paths do not get that far.
std::string resolve(const std::vector<std::string>& paths, const CurrentDirectory& current) {
    std::string device;
    std::string tail;
    bool absolute = false;
    const auto take = [&](std::string_view path) {
        const Root root = root_of(path);
        if (!root.device.empty()) {
            if (device.empty()) {
                device = root.device;
            } else if (!same_device(root.device, device)) {
                return false;
            }
        }
        if (!absolute) {
            tail = std::string(path.substr(root.length)) + separator + tail;
            absolute = root.rooted;
        }
        return absolute && !device.empty();
    };
    bool done = false;
    for (auto path = paths.rbegin(); path != paths.rend() && !done; ++path) {
        done = !path->empty() && take(*path);
    }
    if (!done) {
        take(current(device));
    }
    return normalize(device + (absolute ? std::string(1, separator) : std::string()) + tail);
}

// The last name; a root alone is its own name, a drive alone has none.
std::string base_name(std::string_view path) {
    const Root root = root_of(path);
    const auto parts = components(path.substr(root.length));
    if (!parts.empty()) {
        return std::string(parts.back());
    }
    return root.rooted ? std::string(path.substr(0, root.length)) : "";
}

// The path without its last name, as given; the root stays.
std::string dir_name(std::string_view path) {
    const Root root = root_of(path);
    const std::string_view prefix = path.substr(0, root.length);
    std::string_view rest = path.substr(root.length);
    while (!rest.empty() && is_separator(rest.back())) {
        rest.remove_suffix(1);
    }
    std::size_t last = rest.size();
    while (last > 0 && !is_separator(rest[last - 1])) {
        --last;
    }
    if (last == 0) {
        return prefix.empty() ? "." : std::string(prefix);
    }
    rest = rest.substr(0, last);
    while (!rest.empty() && is_separator(rest.back())) {
        rest.remove_suffix(1);
    }
    return std::string(prefix) + std::string(rest);
}

// The text after the last name's last dot; none for ".profile", "name" or a root.
std::string extension(std::string_view path) {
    const auto parts = components(path.substr(root_of(path).length));
    if (parts.empty()) {
        return "";
    }
    const std::string_view name = parts.back();
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? "" : std::string(name.substr(dot + 1));
}

}  // namespace windows

}  // namespace

std::string normalize_path(PathStyle style, std::string_view path) {
    return style == PathStyle::posix ? posix::normalize(path) : windows::normalize(path);
}

std::string join_paths(PathStyle style, const std::vector<std::string>& paths) {
    return style == PathStyle::posix ? posix::join(paths) : windows::join(paths);
}

std::string resolve_paths(PathStyle style, const std::vector<std::string>& paths,
                          const CurrentDirectory& current) {
    return style == PathStyle::posix ? posix::resolve(paths, current)
                                     : windows::resolve(paths, current);
}

std::string path_base_name(PathStyle style, std::string_view path) {
    return style == PathStyle::posix ? posix::base_name(path) : windows::base_name(path);
}

std::string path_dir_name(PathStyle style, std::string_view path) {
    return style == PathStyle::posix ? posix::dir_name(path) : windows::dir_name(path);
}

std::string path_extension(PathStyle style, std::string_view path) {
    return style == PathStyle::posix ? posix::extension(path) : windows::extension(path);
}

bool path_is_absolute(PathStyle style, std::string_view path) {
    return style == PathStyle::posix ? path.starts_with('/') : windows::root_of(path).rooted;
}

bool path_has_root(PathStyle style, std::string_view path) {
    return style == PathStyle::posix ? path.starts_with('/') : windows::root_of(path).length > 0;
}

bool path_climbs(PathStyle style, std::string_view path) {
    const auto separates = [style](char c) {
        return c == '/' || (style == PathStyle::windows && c == '\\');
    };
    std::size_t start = 0;
    for (std::size_t at = 0; at <= path.size(); ++at) {
        if (at == path.size() || separates(path[at])) {
            if (path.substr(start, at - start) == "..") {
                return true;
            }
            start = at + 1;
        }
    }
    return false;
}

}  // namespace platform::core
