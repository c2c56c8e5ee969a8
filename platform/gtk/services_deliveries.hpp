#pragma once

// Deliveries to a page's callbacks over the scheme: each document that registers one waits at
// the host with one request (a poll) that is answered with what has gathered, or empty after a
// while so that the page asks again.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "backend.hpp"
#include "bridge.hpp"
#include "platform/core/services.hpp"

namespace platform::gtk {

class PolledDeliveries final : public core::QueuedDeliveries {
  public:
    PolledDeliveries() = default;
    ~PolledDeliveries();
    PolledDeliveries(const PolledDeliveries&) = delete;
    PolledDeliveries& operator=(const PolledDeliveries&) = delete;

    // The document's wait: answered at once when items wait, else when one comes or it is time.
    void poll(const Caller& caller, std::string_view body, SchemeReply reply);
    // The window's web view has committed a new top-level document: the documents it showed
    // have gone.
    void forget_window(std::string_view window);

  private:
    // A document's open wait.
    struct Wait {
        std::optional<SchemeReply> reply;
        guint timer = 0;
    };

    void arrived(const std::string& frame, const Caller& page) override;
    void answer(const std::string& frame, Wait& wait);
    static void stop_timer(Wait& wait);

    std::map<std::string, Wait, std::less<>> waits_;
};

}  // namespace platform::gtk
