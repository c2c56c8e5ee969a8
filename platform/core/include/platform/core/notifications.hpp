#pragma once

// The notification service's page commands over a platform's way of showing one notification.
// Notifications show at once (none is scheduled), so nothing is ever pending; permission is the
// desktop's to give, and it has no question to ask. What the service keeps (the notifications
// still shown, channels, action types, listeners) lives only as long as the program.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/services.hpp"

namespace platform::core {

// Shows and closes single notifications; the backend's part.
class NotificationDisplay {
  public:
    // Hears, on the UI thread, the shown notification's id, or why it was not shown.
    using Shown = std::function<void(std::optional<std::uint32_t> id, std::string error)>;
    virtual void show(const std::string& title, const std::string& body, Shown done) = 0;
    virtual void close(std::uint32_t id) = 0;

  protected:
    ~NotificationDisplay() = default;
};

// A page shows at most `per_page` notifications in any `rate_window`; the service keeps at most
// `max_kept` shown ones (the oldest is closed for a new one) and `max_channels` channels.
class NotificationService {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::size_t per_page = 10;
    static constexpr std::chrono::seconds rate_window{10};
    static constexpr std::size_t max_kept = 64;
    static constexpr std::size_t max_channels = 64;

    NotificationService(NotificationDisplay& display, Deliveries& deliveries,
                        Clock now = &std::chrono::steady_clock::now)
        : display_(display), deliveries_(deliveries), now_(std::move(now)) {}
    NotificationService(const NotificationService&) = delete;
    NotificationService& operator=(const NotificationService&) = delete;

    // The service's commands ("show" and "post" are one; so are "check_permissions",
    // "permission_state" and "request_permission").
    void show(const Call& call);
    void show_batch(const Call& call);
    void cancel(const Call& call);
    void pending(const Call& call);
    void active(const Call& call);
    void remove_active(const Call& call);
    void is_permission_granted(const Call& call);
    void permission_state(const Call& call);
    void register_action_types(const Call& call);
    void add_listener(const Call& call);
    void create_channel(const Call& call);
    void delete_channel(const Call& call);
    void channels(const Call& call);

    // What the platform reports of a notification it showed.
    void closed(std::uint32_t id);
    void action_invoked(std::uint32_t id, std::string_view action);

  private:
    struct Listener {
        std::int64_t id;
        std::string frame;
        std::int64_t handler;
    };

    void remember(std::uint32_t id, const std::string& title, const std::string& body);
    // Counts `count` notifications against the calling page's rate; false (and none counted)
    // when they would exceed it.
    bool within_rate(const Caller& caller, std::size_t count);
    void tell_listeners(const nlohmann::json& payload);

    NotificationDisplay& display_;
    Deliveries& deliveries_;
    // Shown and not closed yet, by id.
    std::map<std::uint32_t, nlohmann::json> active_;
    std::map<std::string, nlohmann::json> channels_;
    nlohmann::json action_types_ = nlohmann::json::array();
    std::vector<Listener> listeners_;
    std::int64_t last_listener_ = 0;
    Clock now_;
    // When each page (window and origin) showed its recent notifications.
    std::map<std::string, std::vector<std::chrono::steady_clock::time_point>> recent_;
};

}  // namespace platform::core
