#include "services.hpp"

#include "app.hpp"

namespace platform::win32 {

const Config& WinServiceHost::config() const {
    return app_.context().config;
}

bool WinServiceHost::has_plugin(PluginKind kind) const {
    return app_.has_plugin(kind);
}

Result<void> WinServiceHost::open_address(std::string_view address) {
    return app_.open_address(address);
}

Result<void> WinServiceHost::place_window(std::string_view window_label, Position position) {
    WindowImpl* window = app_.win_window(window_label);
    if (window == nullptr) {
        return fail("the calling window has gone");
    }
    return move_to(*window, position);
}

}  // namespace platform::win32
