/*
 * Holds the host objects that pages own by number, and limits how many and how heavy they may be
 * for each document. Weight is what the objects report now plus the bytes reserved in advance:
 * reserve takes the room and returns the document's token, which settle needs to give the same
 * bytes back. Access by number is checked against the owning page, and drop_gone clears entries
 * whose frame is no longer known.
 */
#include "platform/core/resources.hpp"

#include <algorithm>

#include "platform/core/document_frames.hpp"
#include "platform/core/services.hpp"

namespace platform::core {

Result<std::int64_t> ResourceTable::add(const std::string& frame, const Caller& page,
                                        std::unique_ptr<HostObject> object,
                                        Deliveries& deliveries) {
    const auto document = deliveries.document_of(frame);
    if (!document) {
        return fail(std::string(document_gone));
    }
    const auto held = std::ranges::count_if(
        entries_, [&](const auto& entry) { return entry.second.document == *document; });
    if (static_cast<std::size_t>(held) >= per_document) {
        return fail(std::string(too_many_resources.view()));
    }
    // The object is weighed before it is moved into the entry below, and must not be null.
    if (auto room = room_for(*document, object->kept_bytes()); !room) {
        return std::unexpected(room.error());
    }
    entries_.emplace(++last_, Entry{frame, *document, page, std::move(object)});
    return last_;
}

Result<std::uint64_t> ResourceTable::reserve(const std::string& frame, std::size_t bytes,
                                             Deliveries& deliveries) {
    const auto document = deliveries.document_of(frame);
    if (!document) {
        return fail(std::string(document_gone));
    }
    if (auto room = room_for(*document, bytes); !room) {
        return std::unexpected(room.error());
    }
    reserved_[*document] += bytes;
    return *document;
}

void ResourceTable::settle(std::uint64_t document, std::size_t bytes) {
    const auto found = reserved_.find(document);
    if (found == reserved_.end()) {
        return;
    }
    // Clamped so that the unsigned count cannot wrap: with 100 bytes reserved, settling 150 leaves
    // 0 and the row is removed.
    found->second -= std::min(bytes, found->second);
    if (found->second == 0) {
        reserved_.erase(found);
    }
}

Result<void> ResourceTable::room_for(std::uint64_t document, std::size_t bytes) const {
    if (weight_of(document) + bytes > max_document_weight) {
        return fail(std::string(too_heavy_resources.view()));
    }
    return {};
}

std::size_t ResourceTable::weight_of(std::uint64_t document) const {
    const auto found = reserved_.find(document);
    std::size_t weight = found == reserved_.end() ? 0 : found->second;
    for (const auto& [rid, entry] : entries_) {
        if (entry.document == document) {
            // Asked afresh each time, so an object that has grown since it was added counts at its
            // present size.
            weight += entry.object->kept_bytes();
        }
    }
    return weight;
}

HostObject* ResourceTable::held(std::int64_t rid, const Caller& page) const {
    const auto found = entries_.find(rid);
    if (found == entries_.end() || !same_page(found->second.page, page)) {
        return nullptr;
    }
    return found->second.object.get();
}

std::vector<std::pair<std::int64_t, const HostObject*>> ResourceTable::held_by(
    const Caller& page) const {
    std::vector<std::pair<std::int64_t, const HostObject*>> held;
    for (const auto& [rid, entry] : entries_) {
        if (same_page(entry.page, page)) {
            held.emplace_back(rid, entry.object.get());
        }
    }
    return held;
}

// A wrong number and another page's number both give false. The object is destroyed with its
// entry, so pointers from held and held_by end here.
bool ResourceTable::release(std::int64_t rid, const Caller& page) {
    if (held(rid, page) == nullptr) {
        return false;
    }
    entries_.erase(rid);
    return true;
}

// Reservations are not touched; settle still clears them.
void ResourceTable::drop_gone(Deliveries& deliveries) {
    std::erase_if(entries_,
                  [&](const auto& entry) { return !deliveries.knows(entry.second.frame); });
}

}  // namespace platform::core
