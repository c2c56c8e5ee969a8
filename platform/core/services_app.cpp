// Application information: the name, the version and the platform's version.
#include "service_handlers.hpp"

namespace platform::core {

namespace {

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

constexpr CommandSpec rows[] = {
    {"app:name",
     "Read the application's name",
     granted,
     app_name,
     {},
     "string",
     "the application's name"},
    {"app:version",
     "Read the application's version",
     granted,
     app_version,
     {},
     "string",
     "the application's version, such as \"1.2.5\""},
    {"app:platform_version",
     "Read the version of the application platform",
     granted,
     app_platform_version,
     {},
     "string",
     "the version of the web engine the pages run in"},
};

}  // namespace

std::span<const CommandSpec> app_commands() {
    return rows;
}

}  // namespace platform::core
