#pragma once

// Deliveries to a page's callbacks over the scheme: each document that registers one waits at
// the host with one request (a poll) that is answered with what has gathered, or empty after a
// while so that the page asks again.

#include <cstdint>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "backend.hpp"
#include "bridge.hpp"
#include "platform/core/document_frames.hpp"
#include "platform/core/services.hpp"

namespace platform::gtk {

class PolledDeliveries final : public core::Deliveries {
  public:
    PolledDeliveries() = default;
    ~PolledDeliveries();
    PolledDeliveries(const PolledDeliveries&) = delete;
    PolledDeliveries& operator=(const PolledDeliveries&) = delete;

    bool claim(std::string_view frame, const Caller& caller) override;
    bool knows(std::string_view frame) override;
    std::optional<std::uint64_t> document_of(std::string_view frame) override;
    void push(const std::string& frame, std::int64_t handler, nlohmann::json payload) override;
    // The document's wait: answered at once when items wait, else when one comes or it is time.
    void poll(const Caller& caller, std::string_view body, SchemeReply reply);
    // The window's web view has committed a new top-level document: the documents it showed
    // have gone.
    void forget_window(std::string_view window);

  private:
    // What waits for a document's handlers.
    struct Frame {
        std::deque<nlohmann::json> items;
        std::optional<SchemeReply> waiting;
        guint timer = 0;
    };

    void answer(Frame& frame);
    static void stop_timer(Frame& frame);

    core::DocumentFrames documents_;
    std::map<std::string, Frame, std::less<>> frames_;
};

}  // namespace platform::gtk
