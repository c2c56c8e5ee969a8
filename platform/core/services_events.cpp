// Events between pages: listen and stop listening, send to every listener or to the listeners
// of one window. A listener belongs to the document that registered it; its events are handed to
// the deliveries for that document.
#include <algorithm>
#include <memory>

#include "service_handlers.hpp"

namespace platform::core {

namespace {

constexpr std::size_t max_listeners = 4096;

// Event names: letters, digits, "-", "/", ":" and "_".
bool valid_event_name(std::string_view name) {
    return !name.empty() && std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '/' || c == ':' || c == '_';
    });
}

std::optional<std::string> read_event(const Args& args) {
    auto event = args.text("event");
    if (event && !valid_event_name(*event)) {
        return args.invalid("event", "event names hold only letters, digits, -, /, : and _");
    }
    return event;
}

// Hands the event to every listener of it, or only to those of the target window or web view.
// The payload is written out once and shared by every listener's item.
void emit(ServiceState& state, const Call& call, const std::string& event,
          const std::optional<std::string>& target) {
    const auto payload = std::make_shared<const std::string>(
        Args(call).value("payload").dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    const std::string head = R"({"event":)" + nlohmann::json(event).dump() + R"(,"id":)";
    for (const auto& listener : state.listeners) {
        if (listener.event == event &&
            (!target || listener.caller.window == *target || listener.caller.webview == *target)) {
            state.deliveries.push(
                listener.frame, listener.handler,
                DeliveryPayload::around(head + std::to_string(listener.id) + R"(,"payload":)",
                                        payload, "}"));
        }
    }
    call->resolve(nullptr);
}

}  // namespace

void event_emit(ServiceState& state, const Call& call) {
    if (const auto event = read_event(Args(call))) {
        emit(state, call, *event, std::nullopt);
    }
}

void event_emit_to(ServiceState& state, const Call& call) {
    const Args args(call);
    const auto event = read_event(args);
    if (!event) {
        return;
    }
    if (const auto target = args.text("target")) {
        emit(state, call, *event, target);
    }
}

void event_listen(ServiceState& state, const Call& call) {
    const auto event = read_event(Args(call));
    if (!event) {
        return;
    }
    const auto callback = read_callback(call, state.deliveries);
    if (!callback) {
        return;
    }
    auto& listeners = state.listeners;
    if (listeners.size() >= max_listeners) {
        // Listeners of documents that have gone go first.
        std::erase_if(listeners, [&](const ServiceState::Listener& listener) {
            return !state.deliveries.knows(listener.frame);
        });
    }
    if (listeners.size() >= max_listeners) {
        call->reject("too many event listeners");
        return;
    }
    listeners.push_back(
        {++state.last_listener, *event, callback->frame, callback->handler, call->caller()});
    call->resolve(state.last_listener);
}

void event_unlisten(ServiceState& state, const Call& call) {
    const Args args(call);
    const auto event = read_event(args);
    if (!event) {
        return;
    }
    const auto id = args.integer("id");
    if (!id) {
        return;
    }
    // Only the page that listens can stop its listener.
    std::erase_if(state.listeners, [&](const ServiceState::Listener& listener) {
        return listener.id == *id && listener.event == *event &&
               listener.caller.window == call->caller().window &&
               listener.caller.url == call->caller().url &&
               listener.caller.origin == call->caller().origin;
    });
    call->resolve(nullptr);
}

}  // namespace platform::core
