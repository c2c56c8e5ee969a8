// Deliveries to a page's callbacks, each answering the document's waiting poll.
#include "services_deliveries.hpp"

#include <algorithm>
#include <utility>

namespace platform::gtk {

namespace {

// A wait that nothing answers is answered empty after this long, so that the engine never times
// a page's request out.
constexpr guint poll_seconds = 25;
constexpr std::size_t max_items_per_frame = 1024;

}  // namespace

PolledDeliveries::~PolledDeliveries() {
    for (auto& [token, frame] : frames_) {
        stop_timer(frame);
    }
}

void PolledDeliveries::stop_timer(Frame& frame) {
    if (frame.timer != 0) {
        g_source_remove(frame.timer);
        frame.timer = 0;
    }
}

void PolledDeliveries::forget_window(std::string_view window) {
    for (const std::string& token : documents_.document_committed(window)) {
        const auto found = frames_.find(token);
        if (found == frames_.end()) {
            continue;
        }
        found->second.items.clear();
        answer(found->second);  // a wait still open gets nothing more
        stop_timer(found->second);
        frames_.erase(found);
    }
}

bool PolledDeliveries::claim(std::string_view frame, const Caller& caller) {
    return documents_.claim(frame, caller);
}

bool PolledDeliveries::knows(std::string_view frame) {
    return documents_.knows(frame);
}

std::optional<std::uint64_t> PolledDeliveries::document_of(std::string_view frame) {
    return documents_.document_of(frame);
}

void PolledDeliveries::push(const std::string& frame, std::int64_t handler,
                            nlohmann::json payload) {
    if (!documents_.knows(frame)) {
        return;
    }
    const auto found = frames_.try_emplace(frame).first;
    auto& items = found->second.items;
    if (items.size() >= max_items_per_frame) {
        items.pop_front();  // a page that stopped asking loses the oldest first
    }
    items.push_back({{"handler", handler}, {"payload", std::move(payload)}});
    if (found->second.waiting) {
        answer(found->second);
    }
}

void PolledDeliveries::answer(Frame& frame) {
    if (!frame.waiting) {
        return;
    }
    nlohmann::json items = nlohmann::json::array();
    for (auto& item : frame.items) {
        items.push_back(std::move(item));
    }
    frame.items.clear();
    stop_timer(frame);
    SchemeReply reply = std::move(*frame.waiting);
    frame.waiting.reset();
    reply.send(nlohmann::json{{"items", std::move(items)}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void PolledDeliveries::poll(const Caller& caller, std::string_view body, SchemeReply reply) {
    const auto request = nlohmann::json::parse(body, nullptr, false);
    const auto frame = request.is_object() ? request.find("frame") : request.end();
    if (!request.is_object() || frame == request.end() || !frame->is_string() ||
        !claim(frame->get_ref<const std::string&>(), caller)) {
        reply.send(R"({"items":[],"error":"unknown document"})");
        return;
    }
    Frame& entry = frames_.try_emplace(frame->get<std::string>()).first->second;
    if (entry.waiting) {
        // A second wait of the same document replaces the first (the page reloaded its script
        // state); the first is answered empty.
        answer(entry);
    }
    entry.waiting = std::move(reply);
    if (!entry.items.empty()) {
        answer(entry);
        return;
    }
    struct Timer {
        PolledDeliveries* self;
        std::string token;
    };
    entry.timer = g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, poll_seconds,
        [](gpointer data) -> gboolean {
            auto* timer = static_cast<Timer*>(data);
            const auto found = timer->self->frames_.find(timer->token);
            if (found != timer->self->frames_.end()) {
                found->second.timer = 0;
                timer->self->answer(found->second);
            }
            return G_SOURCE_REMOVE;
        },
        new Timer{this, frame->get<std::string>()},
        [](gpointer data) { delete static_cast<Timer*>(data); });
}

}  // namespace platform::gtk
