// The shell service's page command: an address opened with the system's default handler.
#include "platform/address_policy.hpp"
#include "service_handlers.hpp"

namespace platform::core {

namespace {

constexpr ArgSpec address_arg{"path",
                              "string",
                              required,
                              "an http, https, mailto or tel address (a mail address keeps only "
                              "its address, subject, body, cc and bcc)",
                              R"("https://example.com/")",
                              address_bytes};

constexpr std::string_view not_openable = "only http, https, mailto and tel addresses can be opened";

void shell_open(ServiceState& state, const Call& call) {
    const Args args(call);
    const auto path = args.text(address_arg);
    if (!path) {
        return;
    }
    // A page must never start a local file or program through the default handler.
    const auto address = address_to_open(*path);
    if (!address) {
        args.invalid(address_arg, not_openable);
        return;
    }
    answer(call, state.host.open_address(*address));
}

constexpr const ArgSpec* open_args[] = {&address_arg};
constexpr CommandError open_errors[] = {{address_arg, not_openable}};

// Web, mail and telephone addresses only (see platform/address_policy.hpp).
constexpr CommandSpec rows[] = {
    {"shell:open", "Open an address with the system's default handler", granted, shell_open,
     open_args, "null", "once the system's default handler has the address", open_errors},
};

}  // namespace

std::span<const CommandSpec> shell_commands() {
    return rows;
}

}  // namespace platform::core
