// The Win32 host of the services: the application's configuration, plug-ins and default
// handler.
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

}  // namespace platform::win32
