// The shell service's page command: an address opened with the system's default handler.
#include "platform/address_policy.hpp"
#include "service_handlers.hpp"

namespace platform::core {

void shell_open(ServiceState& state, const Call& call) {
    const Args args(call);
    const auto path = args.text("path");
    if (!path) {
        return;
    }
    // A page must never start a local file or program through the default handler.
    const auto address = address_to_open(*path);
    if (!address) {
        args.invalid("path", "only http, https, mailto and tel addresses can be opened");
        return;
    }
    answer(call, state.host.open_address(*address));
}

}  // namespace platform::core
