#include "platform/core/notifications.hpp"

#include <memory>
#include <utility>

#include "platform/core/calling_document.hpp"

namespace platform::core {

namespace {

constexpr std::size_t max_batch = 64;

// A notification id a page names: a whole number in the ids' range.
std::optional<std::uint32_t> notification_id(const nlohmann::json& id) {
    if (id.is_number_unsigned()) {
        const auto value = id.get<std::uint64_t>();
        return value <= UINT32_MAX ? std::optional(static_cast<std::uint32_t>(value))
                                   : std::nullopt;
    }
    if (id.is_number_integer()) {
        const auto value = id.get<std::int64_t>();
        return value >= 0 && value <= UINT32_MAX ? std::optional(static_cast<std::uint32_t>(value))
                                                 : std::nullopt;
    }
    return std::nullopt;
}

// The page a rate is counted for: its window and its origin (an address's scheme, host and
// port), which a page cannot change by moving through its own history.
std::string rate_key(const Caller& caller) {
    return caller.window + " " + origin_of(caller.url);
}

std::string too_many() {
    return "too many notifications: a page may show " +
           std::to_string(NotificationService::per_page) + " in " +
           std::to_string(NotificationService::rate_window.count()) + " seconds";
}

}  // namespace

void NotificationService::remember(std::uint32_t id, const std::string& title,
                                   const std::string& body) {
    if (active_.size() >= max_kept && !active_.contains(id)) {
        const std::uint32_t oldest = active_.begin()->first;
        active_.erase(active_.begin());
        display_.close(oldest);
    }
    active_[id] = {{"id", id}, {"title", title}, {"body", body}};
}

bool NotificationService::within_rate(const Caller& caller, std::size_t count) {
    const auto now = now_();
    auto& times = recent_[rate_key(caller)];
    std::erase_if(times, [&](auto time) { return now - time >= rate_window; });
    if (times.size() + count > per_page) {
        return false;
    }
    times.insert(times.end(), count, now);
    return true;
}

void NotificationService::show(const Call& call) {
    const Args args(call);
    const auto title = args.text("title");
    if (!title) {
        return;
    }
    const auto body = args.text_or("body", "");
    if (!body) {
        return;
    }
    if (!within_rate(call->caller(), 1)) {
        call->reject(too_many());
        return;
    }
    display_.show(*title, *body,
                  [this, call, title = *title, body = *body](auto id, std::string error) {
                      if (!id) {
                          call->reject(std::move(error));
                          return;
                      }
                      remember(*id, title, body);
                      call->resolve(*id);
                  });
}

void NotificationService::show_batch(const Call& call) {
    const Args args(call);
    const nlohmann::json list = args.value("notifications");
    if (!list.is_array() || list.size() > max_batch) {
        args.invalid("notifications", "expected a list of at most 64 {title, body}");
        return;
    }
    for (const auto& item : list) {
        if (!item.is_object() || !item.contains("title") || !item["title"].is_string() ||
            (item.contains("body") && !item["body"].is_string())) {
            args.invalid("notifications", "each notification needs a string title");
            return;
        }
    }
    if (list.empty()) {
        call->resolve(nlohmann::json::array());
        return;
    }
    if (!within_rate(call->caller(), list.size())) {
        call->reject(too_many());
        return;
    }
    struct Batch {
        nlohmann::json ids = nlohmann::json::array();
        std::size_t left;
        std::string error;
    };
    auto batch = std::make_shared<Batch>(Batch{nlohmann::json::array(), list.size(), {}});
    for (const auto& item : list) {
        const std::string title = item["title"].get<std::string>();
        const std::string body = item.value("body", "");
        display_.show(title, body, [this, call, batch, title, body](auto id, std::string error) {
            if (id) {
                remember(*id, title, body);
                batch->ids.push_back(*id);
            } else if (batch->error.empty()) {
                batch->error = std::move(error);
            }
            if (--batch->left == 0) {
                if (batch->error.empty()) {
                    call->resolve(batch->ids);
                } else {
                    call->reject(batch->error);
                }
            }
        });
    }
}

void NotificationService::remove_active(const Call& call) {
    const Args args(call);
    const nlohmann::json ids = args.value("ids");
    if (!ids.is_array()) {
        args.invalid("ids", "expected a list of ids");
        return;
    }
    for (const auto& named : ids) {
        const auto id = notification_id(named);
        if (id && active_.erase(*id) > 0) {
            display_.close(*id);
        }
    }
    call->resolve(nullptr);
}

void NotificationService::add_listener(const Call& call) {
    const auto callback = read_callback(call, deliveries_);
    if (!callback) {
        return;
    }
    listeners_.push_back({++last_listener_, callback->frame, callback->handler});
    call->resolve(last_listener_);
}

void NotificationService::cancel(const Call& call) {
    const Args args(call);
    if (args.value("ids").is_array() || !args.present("ids")) {
        call->resolve(nullptr);  // nothing is ever scheduled
    } else {
        args.invalid("ids", "expected a list of ids");
    }
}

void NotificationService::pending(const Call& call) {
    call->resolve(nlohmann::json::array());
}

void NotificationService::active(const Call& call) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [id, shown] : active_) {
        list.push_back(shown);
    }
    call->resolve(std::move(list));
}

void NotificationService::is_permission_granted(const Call& call) {
    call->resolve(true);
}

void NotificationService::permission_state(const Call& call) {
    call->resolve("granted");
}

void NotificationService::register_action_types(const Call& call) {
    const Args args(call);
    const nlohmann::json types = args.value("types");
    if (!types.is_array()) {
        args.invalid("types", "expected a list of action types");
        return;
    }
    action_types_ = types;
    call->resolve(nullptr);
}

void NotificationService::create_channel(const Call& call) {
    const Args args(call);
    const auto id = args.text("id");
    if (!id) {
        return;
    }
    const auto name = args.text("name");
    if (!name) {
        return;
    }
    if (channels_.size() >= max_channels && !channels_.contains(*id)) {
        call->reject("at most " + std::to_string(max_channels) + " channels are kept");
        return;
    }
    channels_[*id] = {{"id", *id}, {"name", *name}};
    call->resolve(nullptr);
}

void NotificationService::delete_channel(const Call& call) {
    if (const auto id = Args(call).text("id")) {
        channels_.erase(*id);
        call->resolve(nullptr);
    }
}

void NotificationService::channels(const Call& call) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [id, channel] : channels_) {
        list.push_back(channel);
    }
    call->resolve(std::move(list));
}

void NotificationService::tell_listeners(const nlohmann::json& payload) {
    for (const Listener& listener : listeners_) {
        deliveries_.push(listener.frame, listener.handler, payload);
    }
}

void NotificationService::closed(std::uint32_t id) {
    if (active_.erase(id) > 0) {
        tell_listeners({{"type", "closed"}, {"id", id}});
    }
}

void NotificationService::action_invoked(std::uint32_t id, std::string_view action) {
    if (active_.contains(id)) {
        tell_listeners({{"type", "action"}, {"id", id}, {"action", action}});
    }
}

}  // namespace platform::core
