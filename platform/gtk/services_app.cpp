// Application information: the name, the version and the platform's version.
#include "services.hpp"

namespace platform::gtk {

void Services::app_info(const Call& call, std::string_view command) {
    const Config& config = app_.context().config;
    if (command == "name") {
        call->resolve(config.product_name);
    } else if (command == "version") {
        call->resolve(config.version);
    } else if (command == "platform_version") {
        // The platform the application runs on is the web engine; this is its version.
        call->resolve(std::to_string(webkit_get_major_version()) + "." +
                      std::to_string(webkit_get_minor_version()) + "." +
                      std::to_string(webkit_get_micro_version()));
    } else {
        not_available(call);
    }
}

}  // namespace platform::gtk
