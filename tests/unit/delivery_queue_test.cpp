/*
 * Exercises a queue that keeps items for pages until they are fetched, filed by token and bounded
 * by document. Items enter through push and leave as JSON text through take, or through send,
 * after which they still count against the document's bound until delivered reports them. The
 * helper read cuts an answer down to its handler numbers and dropped count, so that a test can
 * compare it with a Taken value. The bounds come from DeliveryQueue's own constants, so the cases
 * scale with them.
 */
#include "platform/core/delivery_queue.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using platform::core::DeliveryPayload;
using platform::core::DeliveryQueue;

// Three distinct tokens of 32 characters: first and second are used with `document`, elsewhere
// with `other_document`.
const std::string first = std::string(32, 'a');
const std::string second = std::string(32, 'b');
const std::string elsewhere = std::string(32, 'c');
constexpr DeliveryQueue::Document document = 1;
constexpr DeliveryQueue::Document other_document = 2;

// The handlers of the items in an answer, and how many it says were dropped.
struct Taken {
    std::vector<std::int64_t> handlers;
    std::int64_t dropped = 0;
    bool operator==(const Taken&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and shows a failed comparison as JSON instead
// of raw bytes.
void PrintTo(const Taken& taken, std::ostream* out) {
    *out << json{{"handlers", taken.handlers}, {"dropped", taken.dropped}}.dump();
}

// An answer without "dropped" reads as 0; "items" and "handler" must be there, or at() throws and
// the test fails.
Taken read(const std::string& answer) {
    const json reply = json::parse(answer);
    Taken taken{{}, reply.value("dropped", std::int64_t{0})};
    for (const json& item : reply.at("items")) {
        taken.handlers.push_back(item.at("handler").get<std::int64_t>());
    }
    return taken;
}

// A payload of `bytes` bytes or a little more.
DeliveryPayload sized(std::size_t bytes) {
    // The text is a JSON string, so its two quotes make it bytes + 2 long.
    return DeliveryPayload::around(
        "", std::make_shared<const std::string>('"' + std::string(bytes, 'x') + '"'), "");
}

TEST(DeliveryQueue, EachTokenTakesItsOwnItemsInOrder) {
    DeliveryQueue queue;
    queue.push(first, document, 1, json{{"n", 1}});
    queue.push(second, document, 2, json{{"n", 2}});
    queue.push(first, document, 3, json{{"n", 3}});
    EXPECT_TRUE(queue.waiting(first));
    const json reply = json::parse(queue.take(first));
    EXPECT_EQ(reply, json::parse(R"({"frame":")" + first + R"(","items":[
        {"handler":1,"payload":{"n":1}},{"handler":3,"payload":{"n":3}}]})"));
    // take empties the token's queue, so a second take brings neither items nor a dropped count.
    EXPECT_FALSE(queue.waiting(first));
    EXPECT_EQ(read(queue.take(first)), Taken{});
    EXPECT_EQ(read(queue.take(second)), (Taken{{2}, 0}));
}

// A page that names many tokens or never takes what comes holds one document's bound in all; at
// the bound the document's oldest items go, and the token whose items went hears how many.
TEST(DeliveryQueue, AtTheCountBoundTheDocumentsOldestItemGoes) {
    DeliveryQueue queue;
    // Pushes one item more than the bound. Item 0 is the oldest and was filed under first, so
    // first now begins at 2 with one dropped, while second loses nothing.
    for (std::size_t i = 0; i <= DeliveryQueue::max_items; ++i) {
        queue.push(i % 2 == 0 ? first : second, document, static_cast<std::int64_t>(i), sized(1));
    }
    queue.push(elsewhere, other_document, 7, sized(1));
    const Taken from_first = read(queue.take(first));
    const Taken from_second = read(queue.take(second));
    EXPECT_EQ(from_first.handlers.size() + from_second.handlers.size(), DeliveryQueue::max_items);
    EXPECT_EQ(from_first.handlers.front(), 2);
    EXPECT_EQ(from_first.dropped, 1);
    EXPECT_EQ(from_second.dropped, 0);
    EXPECT_EQ(read(queue.take(elsewhere)), (Taken{{7}, 0})) << "another document keeps its own";
}

TEST(DeliveryQueue, AtTheByteBoundTheDocumentsOldestItemGoes) {
    DeliveryQueue queue;
    // Three such items leave almost 3072 bytes to spare, and a fourth does not fit. Item 0 goes,
    // which leaves 2 for first, and 1 and 3 for second.
    const std::size_t third = DeliveryQueue::max_bytes / 3 - 1024;
    for (std::int64_t i = 0; i < 4; ++i) {
        queue.push(i % 2 == 0 ? first : second, document, i, sized(third));
    }
    queue.push(elsewhere, other_document, 7, sized(third));
    EXPECT_EQ(read(queue.take(first)), (Taken{{2}, 1}));
    EXPECT_EQ(read(queue.take(second)), (Taken{{1, 3}, 0}));
    EXPECT_EQ(read(queue.take(elsewhere)), (Taken{{7}, 0}));
}

// Sent items (posted to a page that may never read them) hold their room until the page says it
// has them; what does not fit beside them is dropped.
TEST(DeliveryQueue, SentItemsCountUntilDelivered) {
    DeliveryQueue queue;
    // Three of these fit; four together pass max_bytes because of their quotes.
    const std::size_t quarter = DeliveryQueue::max_bytes / 4;
    for (std::int64_t i = 0; i < 3; ++i) {
        queue.push(first, document, i, sized(quarter));
        EXPECT_EQ(read(queue.send(first)), (Taken{{i}, 0}));
    }
    queue.push(first, document, 3, sized(quarter));
    EXPECT_FALSE(queue.has_items(first)) << "no room beside what was sent";
    EXPECT_TRUE(queue.waiting(first)) << "word of the dropped item";
    // The number is a running total, not an increment: 2 frees items 0 and 1, which makes room for
    // 4 and 5 beside item 2. The later call with 1 is behind that total.
    queue.delivered(first, 2);
    queue.push(first, document, 4, sized(quarter));
    queue.push(first, document, 5, sized(quarter));
    // A drop is reported once: this answer tells of item 3, and the next two say 1 each, for items
    // 6 and 7, not a growing sum.
    EXPECT_EQ(read(queue.send(first)), (Taken{{4, 5}, 1}));
    queue.push(first, document, 6, sized(quarter));
    EXPECT_EQ(read(queue.send(first)), (Taken{{}, 1}));
    queue.delivered(first, 1) /* an old count frees nothing */;
    queue.push(first, document, 7, sized(quarter));
    EXPECT_EQ(read(queue.send(first)), (Taken{{}, 1}));
}

TEST(DeliveryQueue, AnItemLargerThanTheBoundIsDropped) {
    DeliveryQueue queue;
    queue.push(first, document, 1, sized(1));
    // Two bytes over the bound, so it would not fit even in an empty queue. Item 1 is lost as
    // well, hence 2 dropped.
    queue.push(first, document, 2, sized(DeliveryQueue::max_bytes));
    EXPECT_EQ(read(queue.take(first)), (Taken{{}, 2}));
}

TEST(DeliveryQueue, ItemsShareOnePayloadText) {
    DeliveryQueue queue;
    const auto shared = std::make_shared<const std::string>(R"({"big":"x"})");
    for (std::int64_t id = 1; id <= 64; ++id) {
        queue.push(first, document, 9,
                   DeliveryPayload::around(R"({"id":)" + std::to_string(id) + R"(,"payload":)",
                                           shared, "}"));
    }
    // 64 items and the local pointer make 65; a copy of the text for each item would leave the
    // count at 1.
    EXPECT_EQ(shared.use_count(), 65) << "one text, held by each item";
    const json items = json::parse(queue.take(first)).at("items");
    ASSERT_EQ(items.size(), 64U);
    EXPECT_EQ(items[63], json::parse(R"({"handler":9,"payload":{"id":64,"payload":{"big":"x"}}})"));
    EXPECT_EQ(shared.use_count(), 1);
}

TEST(DeliveryQueue, ForgottenTokensLoseWhatWaits) {
    DeliveryQueue queue;
    queue.push(first, document, 1, sized(1));
    // Dropped on arrival, so second has only word of a drop waiting, and forget must clear that
    // too.
    queue.push(second, document, 2, sized(DeliveryQueue::max_bytes));
    queue.forget({first, second});
    EXPECT_FALSE(queue.waiting(first));
    EXPECT_FALSE(queue.waiting(second));
    EXPECT_EQ(read(queue.take(second)), Taken{});
}

}  // namespace
