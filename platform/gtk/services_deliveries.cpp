// Deliveries to a page's callbacks, each answering the document's waiting poll.
#include "services_deliveries.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace platform::gtk {

namespace {

// A wait that nothing answers is answered empty after this long, so that the engine never times
// a page's request out.
constexpr guint poll_seconds = 25;

}  // namespace

PolledDeliveries::~PolledDeliveries() {
    for (auto& [token, wait] : waits_) {
        stop_timer(wait);
    }
}

void PolledDeliveries::stop_timer(Wait& wait) {
    if (wait.timer != 0) {
        g_source_remove(wait.timer);
        wait.timer = 0;
    }
}

void PolledDeliveries::forget_window(std::string_view window) {
    for (const std::string& token : document_committed(window)) {
        const auto found = waits_.find(token);
        if (found == waits_.end()) {
            continue;
        }
        answer(token, found->second);  // a wait still open gets nothing more
        waits_.erase(found);
    }
}

void PolledDeliveries::arrived(const std::string& frame, const Caller&) {
    if (const auto found = waits_.find(frame); found != waits_.end()) {
        answer(frame, found->second);
    }
}

void PolledDeliveries::answer(const std::string& frame, Wait& wait) {
    stop_timer(wait);
    if (!wait.reply) {
        return;
    }
    SchemeReply reply = std::move(*wait.reply);
    wait.reply.reset();
    reply.send(queue().take(frame));
}

void PolledDeliveries::poll(const Caller& caller, std::string_view body, SchemeReply reply) {
    const auto request = nlohmann::json::parse(body, nullptr, false);
    const auto frame = request.is_object() ? request.find("frame") : request.end();
    if (!request.is_object() || frame == request.end() || !frame->is_string() ||
        !claim(frame->get_ref<const std::string&>(), caller)) {
        reply.send(R"({"items":[],"error":"unknown document"})");
        return;
    }
    const std::string token = frame->get<std::string>();
    Wait& wait = waits_[token];
    if (wait.reply) {
        // A second wait of the same document replaces the first (the page reloaded its script
        // state); the first is answered with what waits.
        answer(token, wait);
    }
    wait.reply = std::move(reply);
    if (queue().waiting(token)) {
        answer(token, wait);
        return;
    }
    struct Timer {
        PolledDeliveries* self;
        std::string token;
    };
    wait.timer = g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, poll_seconds,
        [](gpointer data) -> gboolean {
            auto* timer = static_cast<Timer*>(data);
            const auto found = timer->self->waits_.find(timer->token);
            if (found != timer->self->waits_.end()) {
                found->second.timer = 0;
                timer->self->answer(timer->token, found->second);
            }
            return G_SOURCE_REMOVE;
        },
        new Timer{this, token},
        [](gpointer data) { delete static_cast<Timer*>(data); });
}

}  // namespace platform::gtk
