// Application information: the name, the version and the platform's version.
#include "platform/core/services.hpp"

namespace platform::core {

void Services::app_info(const Call& call, std::string_view command) {
    const Config& config = host_.config();
    if (command == "name") {
        call->resolve(config.product_name);
    } else if (command == "version") {
        call->resolve(config.version);
    } else if (command == "platform_version") {
        // The platform the application runs on is the web engine.
        call->resolve(host_.engine_version());
    } else {
        not_available(call);
    }
}

}  // namespace platform::core
