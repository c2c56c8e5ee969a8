#pragma once

// Routes a page's command call: the program's own handler sees every call first; any other
// name goes through the command authority to the services. Every call is answered exactly once.
// Kept free of std::expected so that the fuzz targets can build it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_authority.hpp"
#include "platform/page_command.hpp"
#include "platform/page_message.hpp"

namespace platform {

// Receives the serialised reply (see page_message.hpp) for the page, once per call.
using ReplyFn = std::function<void(std::string reply)>;

// A call on its way through the router. Answering it sends the reply; a call that is dropped
// without an answer is answered with an error, so that the page's promise always settles.
class RoutedCommand final : public PageCommand {
  public:
    RoutedCommand(PageRequest request, Caller caller, ReplyFn reply);
    ~RoutedCommand();
    RoutedCommand(const RoutedCommand&) = delete;
    RoutedCommand& operator=(const RoutedCommand&) = delete;

    std::string_view name() const override { return request_.command; }
    const nlohmann::json* args() const override;
    // Only the first answer counts; later ones are ignored.
    void resolve(nlohmann::json reply) override;
    void reject(std::string error) override;

    std::uint64_t id() const { return request_.id; }
    const Caller& caller() const { return caller_; }
    // The raw bytes of a call that carries bytes instead of an argument object.
    std::optional<std::span<const std::uint8_t>> raw() const;
    bool answered() const { return answered_.load(); }

  private:
    void send(std::string reply) noexcept;

    PageRequest request_;
    Caller caller_;
    ReplyFn reply_;
    std::atomic<bool> answered_{false};
};

// Runs a service command that the authority let through; answers the call now or later (keep the
// pointer to answer later).
using ServiceFn = std::function<void(std::shared_ptr<RoutedCommand> call)>;

// Same type as PageCommandFn in app.hpp: answers and returns true for its own commands.
using CommandHandlerFn = bool (*)(PageCommand&);

class CommandRouter {
  public:
    CommandRouter(CommandHandlerFn handler, CommandAuthority authority, ServiceFn services);

    // Parses a request sent by a page and routes it. `caller` describes the calling frame as the
    // engine reports it. Never throws.
    void handle_message(std::string_view message, const Caller& caller,
                        ReplyFn reply) const noexcept;
    // Routes a message parsed already (parse_page_message), away from the UI thread say.
    void route(ParsedPageMessage parsed, const Caller& caller, ReplyFn reply) const noexcept;
    // Answers a call from a document that may call nothing (not a window's top-level document):
    // every command, the program's own included, is refused as not allowed. Never throws.
    static void refuse_message(std::string_view message, const ReplyFn& reply) noexcept;
    // Routes a request that arrived already split (an id, a key and arguments or bytes).
    void dispatch(PageRequest request, const Caller& caller, ReplyFn reply) const noexcept;

    const CommandAuthority& authority() const { return authority_; }

  private:
    CommandHandlerFn handler_;
    CommandAuthority authority_;
    ServiceFn services_;
};

// The error texts a page receives.
std::string command_not_found(std::string_view name);
std::string command_not_allowed(std::string_view name);

}  // namespace platform
