#pragma once

// Calls of the services as the router hands them on, and documents as a backend keeps them: what
// the services' unit tests build on.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/document_frames.hpp"
#include "platform/core/services.hpp"
#include "platform/fake/fake_services.hpp"

namespace service_calls {

using nlohmann::json;
using platform::Caller;
using platform::PageOrigin;

inline const Caller built_in_page{"main", "main", PageOrigin::local, ""};
inline const Caller second_window{"second", "second", PageOrigin::local, ""};

inline const std::string frame_a = "0123456789abcdef0123456789abcdef";
inline const std::string frame_b = "fedcba9876543210fedcba9876543210";

// Documents as a backend would keep them.
using TestDeliveries = platform::fake::FakeDeliveries;

inline json ok(json value) {
    return {{"id", 1}, {"ok", std::move(value)}};
}

inline json error(std::string_view text) {
    return {{"id", 1}, {"error", text}};
}

// The reply to a call whose argument `key` the command refuses for `reason`.
inline json invalid(std::string_view command, std::string_view key, std::string_view reason) {
    return error("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                 "`: " + std::string(reason));
}

// A call made the way the router hands it on, with the page's one reply. The reply outlives the
// call, which answers a call nobody answered as it goes.
struct Sent {
    std::optional<json> reply;
    platform::core::Call call;
};

// `args` none: the call carries raw bytes.
inline std::unique_ptr<Sent> make_call(std::string command, std::optional<json> args,
                                       const Caller& caller = built_in_page) {
    auto sent = std::make_unique<Sent>();
    platform::PageRequest request{1, std::move(command), json::object(), std::nullopt};
    if (args) {
        request.args = std::move(*args);
    } else {
        request.raw = std::vector<std::uint8_t>{1, 2, 3};
    }
    sent->call = std::make_shared<platform::RoutedCommand>(
        std::move(request), caller, [reply = &sent->reply](std::string text) {
            EXPECT_FALSE(reply->has_value()) << "a second reply: " << text;
            *reply = json::parse(text);
        });
    return sent;
}

// The reply once the call is let go (a call nobody answered says so).
inline json reply_of(std::unique_ptr<Sent> sent) {
    sent->call.reset();
    return sent->reply.value_or(json());
}

// The reply to a call the services are handed.
inline json dispatched(platform::core::Services& services, std::string command, json args,
                       const Caller& caller = built_in_page) {
    auto sent = make_call(std::move(command), std::move(args), caller);
    services.dispatch(sent->call);
    return reply_of(std::move(sent));
}

}  // namespace service_calls
