#pragma once

// Host objects that pages hold by handle (images, menus, tray icons). Each belongs to the
// document that made it: only that page may use or release it, and it goes when the document
// goes, so a navigation leaves nothing behind. A document holds a bounded number.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/command_authority.hpp"
#include "platform/core/fixed_text.hpp"
#include "platform/error.hpp"

namespace platform::core {

class Deliveries;

// A handler in one of a page's documents, to hand items to.
struct PageCallback {
    std::string frame;
    std::int64_t handler;

    friend bool operator==(const PageCallback&, const PageCallback&) = default;
};

// What a handle stands for; the backend's object goes with it.
class HostObject {
  public:
    virtual ~HostObject() = default;
    // The bytes it keeps beyond its own size (an image's pixels).
    virtual std::size_t kept_bytes() const { return 0; }
};

class ResourceTable {
  public:
    static constexpr std::size_t per_document = 1000;
    // What a document's resources may weigh together: two of the largest images and change.
    static constexpr std::size_t max_document_weight = std::size_t{160} * 1024 * 1024;

    // A new handle for the object, held by the page's document `frame`; fails when its top-level
    // document (whichever of its tokens made them) holds `per_document` already, or when the
    // object would take it past `max_document_weight`.
    Result<std::int64_t> add(const std::string& frame, const Caller& page,
                             std::unique_ptr<HostObject> object, Deliveries& deliveries);
    // The object of the handle when the page holds it and it is a T; nullptr otherwise.
    template <class T>
    T* find(std::int64_t rid, const Caller& page) const {
        HostObject* object = held(rid, page);
        return object != nullptr ? dynamic_cast<T*>(object) : nullptr;
    }
    // The handle of the first T the page holds that `match` accepts; nullopt when there is none.
    template <class T, class Match>
    std::optional<std::int64_t> find_held(const Caller& page, Match match) const {
        for (const auto& [rid, object] : held_by(page)) {
            if (const auto* found = dynamic_cast<const T*>(object); found && match(*found)) {
                return rid;
            }
        }
        return std::nullopt;
    }
    // Calls `visit` with every T and the page that holds it.
    template <class T, class Visit>
    void each(Visit visit) {
        for (auto& [rid, entry] : entries_) {
            if (auto* object = dynamic_cast<T*>(entry.object.get())) {
                visit(*object, entry.page);
            }
        }
    }
    // Holds `bytes` of the document's weight for an object still being made (an image being
    // decoded), so that objects made side by side cannot pass the weight together; fails as
    // `add` does when they would. `settle` gives the bytes back, before the object is added.
    // `reserve` answers the top-level document the bytes are held for.
    Result<std::uint64_t> reserve(const std::string& frame, std::size_t bytes,
                                  Deliveries& deliveries);
    void settle(std::uint64_t document, std::size_t bytes);
    // Releases the handle when the page holds it; false when it does not.
    bool release(std::int64_t rid, const Caller& page);
    // Releases every resource of documents that have gone.
    void drop_gone(Deliveries& deliveries);
    std::size_t size() const { return entries_.size(); }

  private:
    Result<void> room_for(std::uint64_t document, std::size_t bytes) const;
    // What the top-level document's resources weigh, with the bytes reserved for it.
    std::size_t weight_of(std::uint64_t document) const;
    std::map<std::uint64_t, std::size_t> reserved_;

    struct Entry {
        std::string frame;
        std::uint64_t document;
        Caller page;
        std::unique_ptr<HostObject> object;
    };

    HostObject* held(std::int64_t rid, const Caller& page) const;
    std::vector<std::pair<std::int64_t, const HostObject*>> held_by(const Caller& page) const;

    std::map<std::int64_t, Entry> entries_;
    std::int64_t last_ = 0;
};

// What `add` and `reserve` answer at the bounds, which the commands that make resources list.
inline constexpr std::string_view document_gone = "the page's document has gone";
inline constexpr auto too_many_resources =
    text("this page holds ") + number<ResourceTable::per_document> +
    text(" resources already; release some with resource:release first");
inline constexpr auto too_heavy_resources =
    text("this page's resources weigh ") +
    number<ResourceTable::max_document_weight / 1024 / 1024> +
    text(" MiB at most; release some with resource:release first");

}  // namespace platform::core
