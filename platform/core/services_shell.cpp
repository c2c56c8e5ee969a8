// The shell service's page command: an address opened with the system's default handler.
#include "platform/address_policy.hpp"
#include "platform/core/services.hpp"

namespace platform::core {

void Services::shell(const Call& call, std::string_view command) {
    if (command != "open") {
        not_available(call);
        return;
    }
    const Args args(call);
    const auto path = args.text("path");
    if (!path) {
        return;
    }
    // A page must never start a local file or program through the default handler.
    if (!shell_may_open(*path)) {
        args.invalid("path", "only http, https, mailto and tel addresses can be opened");
        return;
    }
    if (auto opened = host_.open_address(*path); !opened) {
        call->reject(opened.error().message);
        return;
    }
    call->resolve(nullptr);
}

}  // namespace platform::core
