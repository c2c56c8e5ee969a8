#include "platform/command_router.hpp"

#include <utility>

namespace platform {

std::string command_not_found(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

std::string command_not_allowed(std::string_view name) {
    return "Command " + std::string(name) + " not allowed";
}

RoutedCommand::RoutedCommand(PageRequest request, Caller caller, ReplyFn reply)
    : request_(std::move(request)), caller_(std::move(caller)), reply_(std::move(reply)) {}

RoutedCommand::~RoutedCommand() {
    if (!answered_.exchange(true)) {
        try {
            send(page_error_reply(request_.id, "Command " + request_.command + " gave no reply"));
        } catch (...) {
            // Out of memory while composing the error: nothing more can be done for the page.
        }
    }
}

const nlohmann::json* RoutedCommand::args() const {
    return request_.raw ? nullptr : &request_.args;
}

std::optional<std::span<const std::uint8_t>> RoutedCommand::raw() const {
    if (!request_.raw) {
        return std::nullopt;
    }
    return std::span<const std::uint8_t>(*request_.raw);
}

void RoutedCommand::resolve(nlohmann::json reply) {
    if (!answered_.exchange(true)) {
        send(page_reply(request_.id, std::move(reply)));
    }
}

void RoutedCommand::reject(std::string error) {
    if (!answered_.exchange(true)) {
        send(page_error_reply(request_.id, error));
    }
}

void RoutedCommand::send(std::string reply) noexcept {
    if (!reply_) {
        return;
    }
    try {
        reply_(std::move(reply));
    } catch (...) {
        // The channel to the page failed; the engine reports that on its side.
    }
}

CommandRouter::CommandRouter(CommandHandlerFn handler, CommandAuthority authority,
                             ServiceFn services)
    : handler_(handler), authority_(std::move(authority)), services_(std::move(services)) {}

void CommandRouter::handle_message(std::string_view message, const Caller& caller,
                                   ReplyFn reply) const noexcept {
    route(parse_page_message(message), caller, std::move(reply));
}

void CommandRouter::route(ParsedPageMessage parsed, const Caller& caller,
                          ReplyFn reply) const noexcept {
    if (!parsed.request) {
        try {
            if (reply) {
                reply(page_error_reply(parsed.id, parsed.error));
            }
        } catch (...) {
        }
        return;
    }
    dispatch(std::move(*parsed.request), caller, std::move(reply));
}

void CommandRouter::refuse_message(std::string_view message, const ReplyFn& reply) noexcept {
    try {
        if (!reply) {
            return;
        }
        ParsedPageMessage parsed = parse_page_message(message);
        reply(parsed.request ? page_error_reply(parsed.request->id,
                                                command_not_allowed(parsed.request->command))
                             : page_error_reply(parsed.id, parsed.error));
    } catch (...) {
        // The channel to the page failed; the engine reports that on its side.
    }
}

void CommandRouter::dispatch(PageRequest request, const Caller& caller,
                             ReplyFn reply) const noexcept {
    std::shared_ptr<RoutedCommand> call;
    try {
        call = std::make_shared<RoutedCommand>(std::move(request), caller, std::move(reply));
    } catch (...) {
        return;  // out of memory before the call existed: the reply channel went with it
    }
    try {
        // The program's own commands come first and are not looked up in the permission table.
        if (handler_ != nullptr && handler_(*call)) {
            return;  // an unanswered call is answered with an error when `call` goes
        }
        switch (authority_.check(call->name(), call->caller())) {
            case Verdict::unknown:
                call->reject(command_not_found(call->name()));
                return;
            case Verdict::not_allowed:
                call->reject(command_not_allowed(call->name()));
                return;
            case Verdict::allowed:
                break;
        }
        if (!services_) {
            call->reject("Command " + std::string(call->name()) + " is not available");
            return;
        }
        services_(call);
    } catch (...) {
        // A command that throws is answered with an error; nothing crosses into the engine.
        try {
            call->reject("Command " + std::string(call->name()) + " failed");
        } catch (...) {
        }
    }
}

}  // namespace platform
