// The system's folders for the paths service: the XDG folders and the user's special folders.
#include <glib.h>

#include "services.hpp"

namespace platform::gtk {

namespace {

// GLib returns null for a folder that the user has not configured, and a std::string must not be
// built from null. The text belongs to GLib, so it is copied and not freed.
std::optional<std::string> special(GUserDirectory which) {
    const char* dir = g_get_user_special_dir(which);
    return dir != nullptr ? std::optional<std::string>(dir) : std::nullopt;
}

}  // namespace

std::optional<std::string> GtkServices::system_directory(core::SystemDirectory which) {
    using enum core::SystemDirectory;
    switch (which) {
        case home:
            return g_get_home_dir();
        case config:
            return g_get_user_config_dir();
        // XDG has no separate folder for data that stays on one machine, so both kinds share one.
        case data:
        case local_data:
            return g_get_user_data_dir();
        case cache:
            return g_get_user_cache_dir();
        // GLib falls back to the cache folder when XDG_RUNTIME_DIR is not set.
        case runtime:
            return g_get_user_runtime_dir();
        case temp:
            return g_get_tmp_dir();
        case desktop:
            return special(G_USER_DIRECTORY_DESKTOP);
        case document:
            return special(G_USER_DIRECTORY_DOCUMENTS);
        case download:
            return special(G_USER_DIRECTORY_DOWNLOAD);
        case audio:
            return special(G_USER_DIRECTORY_MUSIC);
        case picture:
            return special(G_USER_DIRECTORY_PICTURES);
        case public_share:
            return special(G_USER_DIRECTORY_PUBLIC_SHARE);
        case templates:
            return special(G_USER_DIRECTORY_TEMPLATES);
        case video:
            return special(G_USER_DIRECTORY_VIDEOS);
    }
    // Reached only by a value outside the cases above.
    return std::nullopt;
}

std::string GtkServices::current_directory(std::string_view) {
    const GCharsPtr current(g_get_current_dir());
    return current.get();
}

}  // namespace platform::gtk
