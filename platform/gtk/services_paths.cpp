// Paths: string operations on POSIX paths (nothing here touches the file system, except that
// "resolve" starts from the working directory) and the well-known directories.
#include <glib.h>

#include <array>
#include <utility>
#include <vector>

#include "services.hpp"

namespace platform::gtk {

namespace {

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

std::string resolve(const std::vector<std::string>& paths) {
    std::vector<std::string> used;
    for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
        used.insert(used.begin(), *path);
        if (path->starts_with('/')) {
            return join(used);
        }
    }
    gchar* cwd = g_get_current_dir();
    used.insert(used.begin(), cwd);
    g_free(cwd);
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

std::optional<std::string> directory(std::string_view name, const std::string& identifier) {
    const auto special = [](GUserDirectory which) -> std::optional<std::string> {
        const char* dir = g_get_user_special_dir(which);
        return dir != nullptr ? std::optional<std::string>(dir) : std::nullopt;
    };
    const auto app = [&](const char* base) { return std::string(base) + "/" + identifier; };
    if (name == "home") return g_get_home_dir();
    if (name == "config") return g_get_user_config_dir();
    if (name == "data" || name == "local_data") return g_get_user_data_dir();
    if (name == "cache") return g_get_user_cache_dir();
    if (name == "runtime") return g_get_user_runtime_dir();
    if (name == "temp") return g_get_tmp_dir();
    if (name == "app_config") return app(g_get_user_config_dir());
    if (name == "app_data" || name == "app_local_data") return app(g_get_user_data_dir());
    if (name == "app_cache") return app(g_get_user_cache_dir());
    if (name == "app_log") return app(g_get_user_data_dir()) + "/logs";
    if (name == "desktop") return special(G_USER_DIRECTORY_DESKTOP);
    if (name == "document") return special(G_USER_DIRECTORY_DOCUMENTS);
    if (name == "download") return special(G_USER_DIRECTORY_DOWNLOAD);
    if (name == "audio") return special(G_USER_DIRECTORY_MUSIC);
    if (name == "picture") return special(G_USER_DIRECTORY_PICTURES);
    if (name == "public") return special(G_USER_DIRECTORY_PUBLIC_SHARE);
    if (name == "template") return special(G_USER_DIRECTORY_TEMPLATES);
    if (name == "video") return special(G_USER_DIRECTORY_VIDEOS);
    return std::nullopt;
}

}  // namespace

void GtkServices::paths(const Call& call, std::string_view command) {
    const Args args(call);
    if (command == "join" || command == "resolve") {
        if (const auto paths = args.texts("paths")) {
            call->resolve(command == "join" ? join(*paths) : resolve(*paths));
        }
        return;
    }
    if (command == "resolve_directory") {
        const auto name = args.text("directory");
        const auto relative = name ? args.text_or("path", "") : std::nullopt;
        if (!relative) {
            return;
        }
        const auto base = directory(*name, app_.context().config.identifier);
        if (!base) {
            args.invalid("directory", "no directory called \"" + *name + "\" on this system");
            return;
        }
        if (relative->starts_with('/')) {
            args.invalid("path", "expected a path relative to the directory");
            return;
        }
        call->resolve(join({*base, *relative}));
        return;
    }
    const auto path = args.text("path");
    if (!path) {
        return;
    }
    if (command == "base_name") {
        const auto ext = args.text_or("ext", "");
        if (!ext) {
            return;
        }
        std::string name = base_name(*path);
        if (!ext->empty() && name.size() > ext->size() && name.ends_with(*ext)) {
            name.resize(name.size() - ext->size());
        }
        call->resolve(name);
    } else if (command == "dir_name") {
        call->resolve(dir_name(*path));
    } else if (command == "extension") {
        call->resolve(extension(*path));
    } else if (command == "is_absolute") {
        call->resolve(path->starts_with('/'));
    } else if (command == "normalize") {
        call->resolve(normalize(*path));
    } else {
        not_available(call);
    }
}

}  // namespace platform::gtk
