// Application information: the name, the version and the platform's version.
#include "service_handlers.hpp"

namespace platform::core {

void app_name(ServiceState& state, const Call& call) {
    call->resolve(state.host.config().product_name);
}

void app_version(ServiceState& state, const Call& call) {
    call->resolve(state.host.config().version);
}

void app_platform_version(ServiceState& state, const Call& call) {
    // The platform the application runs on is the web engine.
    call->resolve(state.host.engine_version());
}

}  // namespace platform::core
