#include "platform/core/delivery_queue.hpp"

#include <algorithm>
#include <utility>

namespace platform::core {

namespace {

// What an item adds around its payload: {"handler":N,"payload":...}.
constexpr std::size_t item_overhead = 48;

std::string dump(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

DeliveryPayload::DeliveryPayload(const nlohmann::json& payload) : head_(dump(payload)) {}

DeliveryPayload DeliveryPayload::around(std::string head,
                                        std::shared_ptr<const std::string> shared,
                                        std::string tail) {
    DeliveryPayload payload;
    payload.head_ = std::move(head);
    payload.shared_ = std::move(shared);
    payload.tail_ = std::move(tail);
    return payload;
}

std::size_t DeliveryPayload::size() const {
    return head_.size() + (shared_ ? shared_->size() : 0) + tail_.size();
}

void DeliveryPayload::append_to(std::string& out) const {
    out += head_;
    if (shared_) {
        out += *shared_;
    }
    out += tail_;
}

bool DeliveryQueue::room_for(const Held& held, std::size_t size) const {
    return held.items.size() < max_items && held.bytes + held.sent_bytes + size <= max_bytes;
}

void DeliveryQueue::drop(const std::string& frame) {
    ++frames_[frame].dropped;
}

void DeliveryQueue::push(const std::string& frame, Document document, std::int64_t handler,
                         DeliveryPayload payload) {
    const std::size_t size = payload.size() + item_overhead;
    Held& held = documents_[document];
    frames_[frame].document = document;
    while (!held.items.empty() && !room_for(held, size)) {
        Item& oldest = held.items.front();
        held.bytes -= oldest.payload.size() + item_overhead;
        drop(oldest.frame);
        held.items.pop_front();
    }
    if (!room_for(held, size)) {
        drop(frame);
        return;
    }
    held.bytes += size;
    held.items.push_back({frame, handler, std::move(payload)});
}

bool DeliveryQueue::has_items(std::string_view frame) const {
    const auto token = frames_.find(frame);
    if (token == frames_.end()) {
        return false;
    }
    const auto held = documents_.find(token->second.document);
    return held != documents_.end() &&
           std::ranges::any_of(held->second.items,
                               [&](const Item& item) { return item.frame == frame; });
}

bool DeliveryQueue::waiting(std::string_view frame) const {
    const auto token = frames_.find(frame);
    return token != frames_.end() && (token->second.dropped > 0 || has_items(frame));
}

std::string DeliveryQueue::take(std::string_view frame) {
    return answer(frame, false);
}

std::string DeliveryQueue::send(std::string_view frame) {
    return answer(frame, true);
}

std::string DeliveryQueue::answer(std::string_view frame, bool sent) {
    std::string out = "{\"frame\":" + dump(std::string(frame)) + ",\"items\":[";
    const auto token = frames_.find(frame);
    if (token != frames_.end()) {
        Held& held = documents_[token->second.document];
        bool first = true;
        std::erase_if(held.items, [&](const Item& item) {
            if (item.frame != frame) {
                return false;
            }
            out += first ? "{\"handler\":" : ",{\"handler\":";
            first = false;
            out += std::to_string(item.handler) + ",\"payload\":";
            item.payload.append_to(out);
            out += '}';
            const std::size_t size = item.payload.size() + item_overhead;
            held.bytes -= size;
            if (sent) {
                held.sent_bytes += size;
                token->second.sent.push_back(size);
            }
            return true;
        });
    }
    out += ']';
    if (token != frames_.end() && token->second.dropped > 0) {
        out += ",\"dropped\":" + std::to_string(std::exchange(token->second.dropped, 0));
    }
    out += '}';
    return out;
}

void DeliveryQueue::delivered(std::string_view frame, std::uint64_t count) {
    const auto token = frames_.find(frame);
    if (token == frames_.end()) {
        return;
    }
    Token& sent = token->second;
    Held& held = documents_[sent.document];
    while (sent.delivered < count && !sent.sent.empty()) {
        held.sent_bytes -= sent.sent.front();
        sent.sent.pop_front();
        ++sent.delivered;
    }
}

void DeliveryQueue::forget(const std::vector<std::string>& frames) {
    for (const std::string& frame : frames) {
        const auto token = frames_.find(frame);
        if (token == frames_.end()) {
            continue;
        }
        documents_.erase(token->second.document);
        frames_.erase(token);
    }
}

}  // namespace platform::core
