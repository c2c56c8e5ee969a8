// Events between pages: listen and stop listening, send to every listener or to the listeners
// of one window. A listener belongs to the document that registered it; its events are handed to
// the deliveries for that document.
#include <algorithm>

#include "platform/core/services.hpp"

namespace platform::core {

namespace {

constexpr std::size_t max_listeners = 4096;

// Event names: letters, digits, "-", "/", ":" and "_".
bool valid_event_name(std::string_view name) {
    return !name.empty() && name.size() <= 256 && std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '/' || c == ':' || c == '_';
    });
}

}  // namespace

void Services::events(const Call& call, std::string_view command) {
    const Args args(call);
    const auto event = args.text("event");
    if (!event) {
        return;
    }
    if (!valid_event_name(*event)) {
        args.invalid("event", "event names hold only letters, digits, -, /, : and _");
        return;
    }
    if (command == "listen") {
        const auto callback = read_callback(call, deliveries_);
        if (!callback) {
            return;
        }
        if (listeners_.size() >= max_listeners) {
            // Listeners of documents that have gone go first.
            std::erase_if(listeners_, [&](const Listener& listener) {
                return !deliveries_.knows(listener.frame);
            });
        }
        if (listeners_.size() >= max_listeners) {
            call->reject("too many event listeners");
            return;
        }
        listeners_.push_back(
            {++last_listener_, *event, callback->frame, callback->handler, call->caller()});
        call->resolve(last_listener_);
    } else if (command == "unlisten") {
        const auto id = args.integer("id");
        if (!id) {
            return;
        }
        // Only the page that listens can stop its listener.
        std::erase_if(listeners_, [&](const Listener& listener) {
            return listener.id == *id && listener.event == *event &&
                   listener.caller.window == call->caller().window &&
                   listener.caller.url == call->caller().url &&
                   listener.caller.origin == call->caller().origin;
        });
        call->resolve(nullptr);
    } else if (command == "emit" || command == "emit_to") {
        std::optional<std::string> target;
        if (command == "emit_to") {
            target = args.text("target");
            if (!target) {
                return;
            }
        }
        const nlohmann::json payload = args.value("payload");
        for (const Listener& listener : listeners_) {
            if (listener.event == *event && (!target || listener.caller.window == *target ||
                                             listener.caller.webview == *target)) {
                deliveries_.push(listener.frame, listener.handler,
                                 {{"event", *event}, {"id", listener.id}, {"payload", payload}});
            }
        }
        call->resolve(nullptr);
    } else {
        not_available(call);
    }
}

}  // namespace platform::core
