#include "platform/core/resources.hpp"

#include <algorithm>

#include "platform/core/services.hpp"

namespace platform::core {

namespace {

bool same_page(const Caller& a, const Caller& b) {
    return a.window == b.window && a.webview == b.webview && a.origin == b.origin && a.url == b.url;
}

}  // namespace

Result<std::int64_t> ResourceTable::add(const std::string& frame, const Caller& page,
                                        std::unique_ptr<HostObject> object,
                                        Deliveries& deliveries) {
    const auto held_by_document = [&] {
        return std::ranges::count_if(
            entries_, [&](const auto& entry) { return entry.second.frame == frame; });
    };
    if (static_cast<std::size_t>(held_by_document()) >= per_document) {
        drop_gone(deliveries);
        if (static_cast<std::size_t>(held_by_document()) >= per_document) {
            return fail("this page holds " + std::to_string(per_document) +
                        " resources already; release some with resource:release first");
        }
    }
    if (auto room = reserve(frame, object->kept_bytes()); !room) {
        return std::unexpected(room.error());
    }
    settle(frame, object->kept_bytes());
    entries_.emplace(++last_, Entry{frame, page, std::move(object)});
    return last_;
}

Result<void> ResourceTable::reserve(const std::string& frame, std::size_t bytes) {
    if (weight_of(frame) + bytes > max_document_weight) {
        return fail("this page's resources weigh " +
                    std::to_string(max_document_weight / 1024 / 1024) +
                    " MiB at most; release some with resource:release first");
    }
    reserved_[frame] += bytes;
    return {};
}

void ResourceTable::settle(const std::string& frame, std::size_t bytes) {
    const auto found = reserved_.find(frame);
    if (found == reserved_.end()) {
        return;
    }
    found->second -= std::min(bytes, found->second);
    if (found->second == 0) {
        reserved_.erase(found);
    }
}

std::size_t ResourceTable::weight_of(const std::string& frame) const {
    const auto found = reserved_.find(frame);
    std::size_t weight = found == reserved_.end() ? 0 : found->second;
    for (const auto& [rid, entry] : entries_) {
        if (entry.frame == frame) {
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

bool ResourceTable::release(std::int64_t rid, const Caller& page) {
    if (held(rid, page) == nullptr) {
        return false;
    }
    entries_.erase(rid);
    return true;
}

void ResourceTable::drop_gone(Deliveries& deliveries) {
    std::erase_if(entries_,
                  [&](const auto& entry) { return !deliveries.knows(entry.second.frame); });
}

}  // namespace platform::core
