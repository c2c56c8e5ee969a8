#pragma once

// What the host has to deliver to pages' callbacks, held until the page takes it, bounded per
// top-level document: a page that registers callbacks and never takes what comes for them (or
// names many tokens) holds at most max_items items and max_bytes bytes. At the bound the oldest
// waiting item of the document goes; an item that does not fit even then (what the page was sent
// and has not yet taken fills the bound) is dropped itself. The next answer to a token says how
// many of its items were dropped ("dropped").

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace platform::core {

// An item's payload as JSON text. A large middle part may be shared by many items (one event sent
// to many listeners) and is then held once.
class DeliveryPayload {
  public:
    DeliveryPayload(const nlohmann::json& payload);  // NOLINT(google-explicit-constructor)
    // The payload head + shared + tail, where shared is JSON text held by others too.
    static DeliveryPayload around(std::string head, std::shared_ptr<const std::string> shared,
                                  std::string tail);

    std::size_t size() const;
    void append_to(std::string& out) const;

  private:
    DeliveryPayload() = default;

    std::string head_;
    std::shared_ptr<const std::string> shared_;
    std::string tail_;
};

class DeliveryQueue {
  public:
    using Document = std::uint64_t;
    static constexpr std::size_t max_items = 1024;
    // Room for two of the largest page messages' payloads.
    static constexpr std::size_t max_bytes = std::size_t{32} << 20;

    void push(const std::string& frame, Document document, std::int64_t handler,
              DeliveryPayload payload);
    bool has_items(std::string_view frame) const;
    // Items or word of dropped ones wait for the token.
    bool waiting(std::string_view frame) const;
    // What waits for the token, taken out, as the answer {"frame", "items"[, "dropped"]} with
    // items {"handler", "payload"}: for a page that has it once it is answered (its poll).
    std::string take(std::string_view frame);
    // The same for a page that it is posted to, which may never read it: the items keep their
    // room in the bound until delivered() says the page has them.
    std::string send(std::string_view frame);
    // The token's page has had `count` items in all.
    void delivered(std::string_view frame, std::uint64_t count);
    // The tokens' documents have gone: what waits for them goes.
    void forget(const std::vector<std::string>& frames);

  private:
    struct Item {
        std::string frame;
        std::int64_t handler = 0;
        DeliveryPayload payload;
    };
    struct Token {
        Document document = 0;
        // The sizes of what the token's page was sent and has not yet said it has, and how many
        // it has said it has.
        std::deque<std::size_t> sent;
        std::uint64_t delivered = 0;
        std::uint64_t dropped = 0;
    };
    struct Held {
        std::deque<Item> items;
        std::size_t bytes = 0;
        std::size_t sent_bytes = 0;
    };

    bool room_for(const Held& held, std::size_t size) const;
    void drop(const std::string& frame);
    std::string answer(std::string_view frame, bool sent);

    std::map<Document, Held> documents_;
    std::map<std::string, Token, std::less<>> frames_;
};

}  // namespace platform::core
