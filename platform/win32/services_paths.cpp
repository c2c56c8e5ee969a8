// Paths: string operations on Windows paths (nothing here touches the file system, except that
// "resolve" starts from the current directory) and the well-known directories.
//
// A path may start with a root: a drive ("C:", which alone is relative to that drive's current
// directory), a drive and a separator ("C:\"), a share ("\\server\share\") or a separator alone
// ("\", the root of the current drive). Both separators are read; the paths this service makes
// use backslashes. Names keep the case they were given in.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services.hpp"
#include "text.hpp"

// The shell's folder declarations need <windows.h> first.
// clang-format off
#include "win.hpp"
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

namespace platform::win32 {

namespace {

using core::Args;
using core::Call;

// --- Path text --------------------------------------------------------------------------------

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
std::string resolve(const std::vector<std::string>& paths,
                    const std::function<std::string(std::string_view device)>& current) {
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

// --- The system's directories -------------------------------------------------------------

std::optional<std::string> known_folder(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    const HRESULT found = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    std::optional<std::string> folder;
    if (SUCCEEDED(found) && path != nullptr) {
        folder = narrow(path);
    }
    CoTaskMemFree(path);
    return folder;
}

std::optional<std::string> temp_folder() {
    std::wstring path(MAX_PATH + 1, L'\0');
    const DWORD length = GetTempPathW(static_cast<DWORD>(path.size()), path.data());
    if (length == 0 || length > path.size()) {
        return std::nullopt;
    }
    path.resize(length);
    return narrow(path);
}

// The current directory of a drive ("C:"), or the process's (no device).
std::string current_directory(std::string_view device) {
    const std::wstring of = device.empty() ? L"." : widen(device);
    std::wstring path(GetFullPathNameW(of.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD length =
        GetFullPathNameW(of.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
    path.resize(length < path.size() ? length : 0);
    return narrow(path);
}

// The directories by the names the page API gives them. Settings roam with the user's profile;
// caches and logs stay on the machine.
std::optional<std::string> directory(std::string_view name, const std::string& identifier) {
    const auto app = [&](const KNOWNFOLDERID& id) -> std::optional<std::string> {
        const auto base = known_folder(id);
        return base ? std::optional(*base + separator + identifier) : std::nullopt;
    };
    if (name == "home") return known_folder(FOLDERID_Profile);
    if (name == "config" || name == "data") return known_folder(FOLDERID_RoamingAppData);
    if (name == "local_data" || name == "cache") return known_folder(FOLDERID_LocalAppData);
    if (name == "temp") return temp_folder();
    if (name == "app_config" || name == "app_data") return app(FOLDERID_RoamingAppData);
    if (name == "app_local_data" || name == "app_cache") return app(FOLDERID_LocalAppData);
    if (name == "app_log") {
        const auto base = app(FOLDERID_LocalAppData);
        return base ? std::optional(*base + separator + "logs") : std::nullopt;
    }
    if (name == "desktop") return known_folder(FOLDERID_Desktop);
    if (name == "document") return known_folder(FOLDERID_Documents);
    if (name == "download") return known_folder(FOLDERID_Downloads);
    if (name == "audio") return known_folder(FOLDERID_Music);
    if (name == "picture") return known_folder(FOLDERID_Pictures);
    if (name == "public") return known_folder(FOLDERID_Public);
    if (name == "template") return known_folder(FOLDERID_Templates);
    if (name == "video") return known_folder(FOLDERID_Videos);
    return std::nullopt;  // "runtime" too: Windows keeps no per-session folder for it
}

void resolve_directory(const Call& call, const std::string& identifier) {
    const Args args(call);
    const auto name = args.text("directory");
    const auto relative = name ? args.text_or("path", "") : std::nullopt;
    if (!relative) {
        return;
    }
    const auto base = directory(*name, identifier);
    if (!base) {
        args.invalid("directory", "no directory called \"" + *name + "\" on this system");
        return;
    }
    if (root_of(*relative).length > 0) {
        args.invalid("path", "expected a path relative to the directory");
        return;
    }
    call->resolve(join({*base, *relative}));
}

void base_name_without(const Call& call, std::string_view path) {
    const auto ext = Args(call).text_or("ext", "");
    if (!ext) {
        return;
    }
    std::string name = base_name(path);
    if (!ext->empty() && name.size() > ext->size() && name.ends_with(*ext)) {
        name.resize(name.size() - ext->size());
    }
    call->resolve(name);
}

}  // namespace

void WinServiceHost::paths(const Call& call, std::string_view command) {
    const Args args(call);
    if (command == "join" || command == "resolve") {
        if (const auto paths = args.texts("paths")) {
            call->resolve(command == "join" ? join(*paths) : resolve(*paths, current_directory));
        }
        return;
    }
    if (command == "resolve_directory") {
        resolve_directory(call, config().identifier);
        return;
    }
    const auto path = args.text("path");
    if (!path) {
        return;
    }
    if (command == "base_name") {
        base_name_without(call, *path);
    } else if (command == "dir_name") {
        call->resolve(dir_name(*path));
    } else if (command == "extension") {
        call->resolve(extension(*path));
    } else if (command == "is_absolute") {
        call->resolve(root_of(*path).rooted);
    } else if (command == "normalize") {
        call->resolve(normalize(*path));
    } else {
        core::not_available(call);
    }
}

}  // namespace platform::win32
