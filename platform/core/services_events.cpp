// Events between pages: listen and stop listening, send to every listener or to the listeners
// of one window. A listener belongs to the document that registered it; its events are handed to
// the deliveries for that document.
#include <algorithm>
#include <memory>

#include "service_handlers.hpp"

namespace platform::core {

namespace {

// This cap covers the one list that all pages share, so one page's listeners count against the
// others'.
constexpr std::size_t max_listeners = 4096;
constexpr std::string_view too_many_listeners = "too many event listeners";

// Event names: letters, digits, "-", "/", ":" and "_".
bool valid_event_name(std::string_view name) {
    // The empty name needs its own test, because all_of is true for an empty range.
    return !name.empty() && std::ranges::all_of(name, [](char c) {
        // Plain character ranges keep the answer independent of the locale, unlike std::isalnum.
        // "score/changed" passes, while "score changed" fails at the space.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '/' || c == ':' || c == '_';
    });
}

constexpr ArgSpec event_arg{"event",
                            "string",
                            required,
                            "the event's name: letters, digits, -, /, : and _",
                            R"("score/changed")",
                            name_bytes};
constexpr ArgSpec payload_arg{"payload", "unknown", may_omit,
                              "any JSON value, handed to the listeners", R"({"score": 3})"};
constexpr ArgSpec target_arg{
    "target",    "string",  required, "the label of the window or web view whose listeners hear it",
    R"("main")", name_bytes};
constexpr ArgSpec listener_arg{"id", "number", required,
                               "the listener's id, as `event:listen` answered", "1"};

std::optional<std::string> read_event(const Args& args) {
    // Callers return without answering when they get nullopt, so a failed read has to have
    // rejected the call by then.
    auto event = args.text(event_arg);
    if (event && !valid_event_name(*event)) {
        return args.invalid(event_arg, "event names hold only letters, digits, -, /, : and _");
    }
    return event;
}

// Hands the event to every listener of it, or only to those of the target window or web view.
// The payload is written out once and shared by every listener's item.
void emit(ServiceState& state, const Call& call, const std::string& event,
          const std::optional<std::string>& target) {
    // The replace handler puts U+FFFD in place of bytes that are not valid UTF-8; with the default
    // handler dump would throw on them.
    const auto payload = std::make_shared<const std::string>(Args(call).value(payload_arg).dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace));
    // The item is put together as JSON text, so the name goes through dump for its quotes.
    // Listener 7 of "score/changed" with the payload {"score":3} gets
    // {"event":"score/changed","id":7,"payload":{"score":3}}.
    const std::string head = R"({"event":)" + nlohmann::json(event).dump() + R"(,"id":)";
    for (const auto& listener : state.listeners) {
        // A target may name a window or a web view. A listener whose window and web view both
        // carry that label still gets the event once.
        if (listener.event == event &&
            (!target || listener.caller.window == *target || listener.caller.webview == *target)) {
            state.deliveries.push(
                listener.frame, listener.handler,
                DeliveryPayload::around(head + std::to_string(listener.id) + R"(,"payload":)",
                                        payload, "}"));
        }
    }
    // The sender gets null even when no listener matched.
    call->resolve(nullptr);
}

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
    // A missing target must end here: emit takes nullopt to mean every listener, so passing it on
    // would send the event to all of them.
    if (const auto target = args.text(target_arg)) {
        emit(state, call, *event, target);
    }
}

void event_listen(ServiceState& state, const Call& call) {
    const auto event = read_event(Args(call));
    if (!event) {
        return;
    }
    // The callback is read before the list is touched, so a rejected call leaves the listeners as
    // they were.
    const auto callback = read_callback(call, state.deliveries);
    if (!callback) {
        return;
    }
    auto& listeners = state.listeners;
    // Stale listeners stay in the list until it is full; the sweep over up to 4096 items then runs
    // just for the call that needs the room.
    if (listeners.size() >= max_listeners) {
        // Listeners of documents that have gone go first.
        std::erase_if(listeners, [&](const ServiceState::Listener& listener) {
            return !state.deliveries.knows(listener.frame);
        });
    }
    // The size is tested again because the sweep may have freed nothing, when all the documents
    // are still known.
    if (listeners.size() >= max_listeners) {
        call->reject(std::string(too_many_listeners));
        return;
    }
    // The counter goes up before use and is not lowered when a listener stops, so an old id does
    // not come to mean a newer listener. The frame and handler say where to deliver; the caller is
    // kept for matching targets and for event:unlisten.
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
    const auto id = args.integer(listener_arg);
    if (!id) {
        return;
    }
    // Only the page that listens can stop its listener.
    std::erase_if(state.listeners, [&](const ServiceState::Listener& listener) {
        // The id alone is not enough: id 3 sent with another event's name removes nothing.
        return listener.id == *id && listener.event == *event &&
               listener.caller.window == call->caller().window &&
               listener.caller.url == call->caller().url &&
               listener.caller.origin == call->caller().origin;
    });
    // The answer is null whether or not a listener was removed, so stopping the same one twice is
    // harmless.
    call->resolve(nullptr);
}

constexpr const ArgSpec* emit_args[] = {&event_arg, &payload_arg};
constexpr const ArgSpec* emit_to_args[] = {&event_arg, &target_arg, &payload_arg};
constexpr const ArgSpec* listen_args[] = {&event_arg, &handler_arg, &frame_arg};
constexpr const ArgSpec* unlisten_args[] = {&event_arg, &listener_arg};
constexpr CommandError listen_errors[] = {too_many_listeners};

// A row ties a command's name to its handler, its arguments and its documented errors; a handler
// that reads a new argument needs it in the args table named here too.
constexpr CommandSpec rows[] = {
    {"event:emit", "Send an event to every listener", granted, event_emit, emit_args, "null",
     "once the event is handed to every listener of it, in every page"},
    {"event:emit_to", "Send an event to one target", granted, event_emit_to, emit_to_args, "null",
     "once the event is handed to the target's listeners"},
    {"event:listen", "Start listening to an event", granted, event_listen, listen_args, "number",
     "the listener's id; each event then reaches the handler as a `VelmoriaEventItem`, until the "
     "document goes",
     listen_errors},
    {"event:unlisten", "Stop listening to an event", granted, event_unlisten, unlisten_args, "null",
     "the listener stops; an id the page does not hold changes nothing"},
};

}  // namespace

// The span points into a constexpr array of static storage, so it stays valid for the whole run.
std::span<const CommandSpec> event_commands() {
    return rows;
}

}  // namespace platform::core
