// Paths: string operations on the system's paths (path_rules.hpp) and the well-known
// directories.
#include <algorithm>
#include <array>

#include "platform/core/path_rules.hpp"
#include "service_handlers.hpp"

namespace platform::core {

namespace {

constexpr PathStyle style = native_path_style;

// A directory a page may name: a system folder, or the application's own folder below one.
struct NamedDirectory {
    std::string_view name;
    SystemDirectory base;
    bool application = false;
    std::string_view below;  // a folder below the application's
};

constexpr std::array<NamedDirectory, 20> named_directories{{
    {"home", SystemDirectory::home},
    {"config", SystemDirectory::config},
    {"data", SystemDirectory::data},
    {"local_data", SystemDirectory::local_data},
    {"cache", SystemDirectory::cache},
    {"runtime", SystemDirectory::runtime},
    {"temp", SystemDirectory::temp},
    {"app_config", SystemDirectory::config, true},
    {"app_data", SystemDirectory::data, true},
    {"app_local_data", SystemDirectory::local_data, true},
    {"app_cache", SystemDirectory::cache, true},
    {"app_log", SystemDirectory::local_data, true, "logs"},
    {"desktop", SystemDirectory::desktop},
    {"document", SystemDirectory::document},
    {"download", SystemDirectory::download},
    {"audio", SystemDirectory::audio},
    {"picture", SystemDirectory::picture},
    {"public", SystemDirectory::public_share},
    {"template", SystemDirectory::templates},
    {"video", SystemDirectory::video},
}};

std::optional<std::string> directory(ServiceHost& host, std::string_view name) {
    const auto named = std::ranges::find(named_directories, name, &NamedDirectory::name);
    if (named == named_directories.end()) {
        return std::nullopt;
    }
    auto base = host.system_directory(named->base);
    if (!base || !named->application) {
        return base;
    }
    std::vector<std::string> parts{*base, host.config().identifier};
    if (!named->below.empty()) {
        parts.emplace_back(named->below);
    }
    return join_paths(style, parts);
}

// Answers with `read` of the call's "path".
template <class Read>
void about_path(const Call& call, Read read) {
    if (const auto path = Args(call).text("path")) {
        call->resolve(read(*path));
    }
}

}  // namespace

void path_base_name(ServiceState&, const Call& call) {
    const Args args(call);
    const auto path = args.text("path");
    if (!path) {
        return;
    }
    const auto ext = args.text_or("ext", "");
    if (!ext) {
        return;
    }
    std::string name = path_base_name(style, *path);
    if (!ext->empty() && name.size() > ext->size() && name.ends_with(*ext)) {
        name.resize(name.size() - ext->size());
    }
    call->resolve(name);
}

void path_dir_name(ServiceState&, const Call& call) {
    about_path(call, [](const std::string& path) { return path_dir_name(style, path); });
}

void path_extension(ServiceState&, const Call& call) {
    about_path(call, [](const std::string& path) { return path_extension(style, path); });
}

void path_is_absolute(ServiceState&, const Call& call) {
    about_path(call, [](const std::string& path) { return path_is_absolute(style, path); });
}

void path_normalize(ServiceState&, const Call& call) {
    about_path(call, [](const std::string& path) { return normalize_path(style, path); });
}

void path_join(ServiceState&, const Call& call) {
    if (const auto paths = Args(call).texts("paths")) {
        call->resolve(join_paths(style, *paths));
    }
}

void path_resolve(ServiceState& state, const Call& call) {
    if (const auto paths = Args(call).texts("paths")) {
        call->resolve(resolve_paths(style, *paths, [&](std::string_view device) {
            return state.host.current_directory(device);
        }));
    }
}

void path_resolve_directory(ServiceState& state, const Call& call) {
    const Args args(call);
    const auto name = args.text("directory");
    if (!name) {
        return;
    }
    const auto relative = args.text_or("path", "");
    if (!relative) {
        return;
    }
    const auto base = directory(state.host, *name);
    if (!base) {
        args.invalid("directory", "no directory called \"" + *name + "\" on this system");
        return;
    }
    if (path_has_root(style, *relative)) {
        args.invalid("path", "expected a path relative to the directory");
        return;
    }
    if (path_climbs(style, *relative)) {
        args.invalid("path", "the path may not contain \"..\"");
        return;
    }
    call->resolve(join_paths(style, {*base, *relative}));
}

}  // namespace platform::core
