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
    // The name a page passes, compared exactly and with case.
    std::string_view name;
    SystemDirectory base;
    // Whether the application's identifier is added as a folder below the base.
    bool application = false;
    // Used only when application is set; directory returns before it looks at this otherwise.
    std::string_view below;  // a folder below the application's
};

// Each name must be unique, since the search takes the first match. "app_log" becomes the local
// data folder, then the identifier, then "logs".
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

// Nullopt covers both an unknown name and a folder the host cannot give, so callers cannot tell
// the two apart.
std::optional<std::string> directory(ServiceHost& host, std::string_view name) {
    const auto named = std::ranges::find(named_directories, name, &NamedDirectory::name);
    if (named == named_directories.end()) {
        return std::nullopt;
    }
    auto base = host.system_directory(named->base);
    // Plain system folders are returned just as the host gives them, without passing through
    // join_paths.
    if (!base || !named->application) {
        return base;
    }
    std::vector<std::string> parts{*base, host.config().identifier};
    if (!named->below.empty()) {
        parts.emplace_back(named->below);
    }
    return join_paths(style, parts);
}

constexpr ArgSpec path_arg{"path", "string", required, "a path of this system", R"("/a/b.txt")"};
constexpr ArgSpec paths_arg{"paths", "string[]", required, "paths of this system, in order",
                            R"(["/a", "b"])"};
constexpr ArgSpec ext_arg{"ext", "string", may_omit,
                          "an ending to take off the name, such as \".txt\"", R"(".txt")"};
constexpr ArgSpec directory_arg{
    "directory", "string", required,
    "home, config, data, local_data, cache, runtime, temp, app_config, app_data, app_local_data, "
    "app_cache, app_log, desktop, document, download, audio, picture, public, template or video",
    R"("app_data")"};
constexpr ArgSpec below_arg{"path", "string", may_omit,
                            "a relative path below the folder, without \"..\"",
                            R"("saves/1.json")"};

// Answers with `read` of the call's "path".
template <class Read>
void about_path(const Call& call, Read read) {
    if (const auto path = Args(call).text(path_arg)) {
        call->resolve(read(*path));
    }
}

void path_base_name(ServiceState&, const Call& call) {
    const Args args(call);
    const auto path = args.text(path_arg);
    if (!path) {
        return;
    }
    const auto ext = args.text_or(ext_arg, "");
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
    // The call with a style picks the string function of the same name, not this handler.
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
    if (const auto paths = Args(call).texts(paths_arg)) {
        call->resolve(join_paths(style, *paths));
    }
}

void path_resolve(ServiceState& state, const Call& call) {
    if (const auto paths = Args(call).texts(paths_arg)) {
        call->resolve(resolve_paths(style, *paths, [&](std::string_view device) {
            return state.host.current_directory(device);
        }));
    }
}

// Why path:resolve_directory refuses its arguments.
constexpr std::string_view no_directory = "no directory called \"NAME\" on this system";
constexpr std::string_view rooted = "expected a path relative to the directory";
constexpr std::string_view climbing = "the path may not contain \"..\"";

void path_resolve_directory(ServiceState& state, const Call& call) {
    const Args args(call);
    const auto name = args.text(directory_arg);
    if (!name) {
        return;
    }
    const auto relative = args.text_or(below_arg, "");
    if (!relative) {
        return;
    }
    const auto base = directory(state.host, *name);
    if (!base) {
        args.invalid(directory_arg, filled(no_directory, "NAME", *name));
        return;
    }
    if (path_has_root(style, *relative)) {
        args.invalid(below_arg, rooted);
        return;
    }
    if (path_climbs(style, *relative)) {
        args.invalid(below_arg, climbing);
        return;
    }
    call->resolve(join_paths(style, {*base, *relative}));
}

constexpr const ArgSpec* path_args[] = {&path_arg};
constexpr const ArgSpec* base_name_args[] = {&path_arg, &ext_arg};
constexpr const ArgSpec* paths_args[] = {&paths_arg};
constexpr const ArgSpec* directory_args[] = {&directory_arg, &below_arg};
constexpr CommandError directory_errors[] = {
    {directory_arg, no_directory}, {below_arg, rooted}, {below_arg, climbing}};

// Text alone, which reaches nothing but the answer.
constexpr CommandSpec rows[] = {
    {"path:base_name", "Base name of a path", granted, path_base_name, base_name_args, "string",
     "the last part of the path"},
    {"path:dir_name", "Directory name of a path", granted, path_dir_name, path_args, "string",
     "the path without its last part"},
    {"path:extension", "Extension of a path", granted, path_extension, path_args, "string",
     "the last part's extension, without the dot"},
    {"path:is_absolute", "Ask whether a path is absolute", granted, path_is_absolute, path_args,
     "boolean", "whether the path starts at a root"},
    {"path:join", "Join paths", granted, path_join, paths_args, "string",
     "the paths joined with this system's separator"},
    {"path:normalize", "Normalize a path", granted, path_normalize, path_args, "string",
     "the path with \".\", \"..\" and repeated separators resolved"},
    {"path:resolve", "Resolve a path", granted, path_resolve, paths_args, "string",
     "an absolute path: the paths joined from the current folder and normalized"},
    {"path:resolve_directory", "Resolve a well-known directory", granted, path_resolve_directory,
     directory_args, "string", "the folder's path, the relative path joined to it",
     directory_errors},
};

}  // namespace

std::span<const CommandSpec> path_commands() {
    return rows;
}

}  // namespace platform::core
