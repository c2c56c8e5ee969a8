// Deliveries through the core's bounded queue, bound to the documents' tokens.
#include "platform/core/services.hpp"

namespace platform::core {

bool QueuedDeliveries::claim(std::string_view frame, const Caller& caller) {
    return documents_.claim(frame, caller);
}

bool QueuedDeliveries::knows(std::string_view frame) {
    return documents_.knows(frame);
}

std::optional<std::uint64_t> QueuedDeliveries::document_of(std::string_view frame) {
    return documents_.document_of(frame);
}

void QueuedDeliveries::push(const std::string& frame, std::int64_t handler,
                            DeliveryPayload payload) {
    // Both lookups must succeed before anything is queued; a delivery for a frame that documents_
    // does not know is dropped with no error to the caller.
    const Caller* page = documents_.page_of(frame);
    const auto document = documents_.document_of(frame);
    if (page == nullptr || !document) {
        return;
    }
    queue_.push(frame, *document, handler, std::move(payload));
    arrived(frame, *page);
}

// The queue forgets the tokens documents_ reports as gone before the list is returned, so the
// caller can act on it without clearing the queue itself.
std::vector<std::string> QueuedDeliveries::document_committed(std::string_view window) {
    std::vector<std::string> gone = documents_.document_committed(window);
    queue_.forget(gone);
    return gone;
}

}  // namespace platform::core
