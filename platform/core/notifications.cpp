/*
 * Answers the pages' notification commands and keeps the record of what is on show. A show command
 * is checked, counted against the page's rate and handed to display_, whose callback later records
 * the notification in active_ and answers the call. Reports from the desktop come back through
 * closed() and action_invoked(), which use active_ to decide whether the listeners hear of them.
 * Channels and action types are only stored. The table at the end ties each command name to its
 * method, arguments and possible errors.
 */
#include "platform/core/notifications.hpp"

#include <memory>
#include <utility>

#include "platform/core/calling_document.hpp"
#include "platform/core/fixed_text.hpp"
#include "service_handlers.hpp"

namespace platform::core {

namespace {

// Bounds one call only; the notifications in it also count one by one against the page's rate.
constexpr std::size_t max_batch = 64;
// Built from max_batch, so the described limit follows the checked one: it reads "at most 64
// notifications".
constexpr auto batch_meaning = text("at most ") + number<max_batch> + text(" notifications");

constexpr ArgSpec title_arg{"title",      "string",  required, "the notification's title",
                            R"("Ready")", name_bytes};
constexpr ArgSpec body_arg{
    "body", "string", may_omit, "its text; empty when absent", R"("Your turn.")", text_bytes};
constexpr ArgSpec batch_arg{"notifications",
                            "{ title: string; body?: string }[]",
                            required,
                            batch_meaning,
                            R"([{"title": "One"}, {"title": "Two", "body": "2"}])",
                            text_bytes};
constexpr ArgSpec scheduled_arg{"ids", "number[]", may_omit, "scheduled notifications to cancel",
                                "[1]"};
constexpr ArgSpec shown_arg{"ids", "number[]", required, "ids of shown notifications", "[1]"};
constexpr ArgSpec action_types_arg{
    "types",   "unknown[]", required, "the action types, kept as given", R"([{"id": "reply"}])",
    name_bytes};
constexpr ArgSpec channel_arg{"id",        "string",   required, "the channel's id",
                              R"("news")", label_bytes};
constexpr ArgSpec channel_name_arg{"name", "string", required, "its name", R"("News")", name_bytes};

// A notification id a page names: a whole number in the ids' range.
std::optional<std::uint32_t> notification_id(const nlohmann::json& id) {
    // JSON keeps whole numbers as signed or unsigned, so both forms are read. 4294967295 is the
    // largest id accepted; 4294967296, -1, 3.0 and "3" all give no id.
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
    // Documents of one origin in the same window share a count, while the same origin in two
    // windows has two.
    return caller.window + " " + origin_of(caller.url);
}

// What the commands answer past the service's bounds, which their rows list.
constexpr auto too_many_notifications =
    text("too many notifications: a page may show ") + number<NotificationService::per_page> +
    text(" in ") + number<NotificationService::rate_window.count()> + text(" seconds");
// The same max_batch that show_batch() tests, so the text and the check cannot drift apart.
constexpr auto too_long_batch =
    text("expected a list of at most ") + number<max_batch> + text(" {title, body}");
constexpr auto too_many_channels =
    text("at most ") + number<NotificationService::max_channels> + text(" channels are kept");

}  // namespace

// Makes room before adding, but only for a new id: an id already kept is overwritten and pushes
// nothing out. The first entry of active_ is taken as the oldest. It is erased before the display
// closes it, so a closed() report that follows finds nothing and the listeners are not told.
void NotificationService::remember(std::uint32_t id, const std::string& title,
                                   const std::string& body) {
    if (active_.size() >= max_kept && !active_.contains(id)) {
        const std::uint32_t oldest = active_.begin()->first;
        active_.erase(active_.begin());
        display_.close(oldest);
    }
    active_[id] = {{"id", id}, {"title", title}, {"body", body}};
}

// Counts over a sliding window and records the notifications only when all of them fit. With 3
// recent times and a count of 2, the call passes if per_page is at least 5; otherwise nothing is
// added, so a refused call does not lengthen the wait.
bool NotificationService::within_rate(const Caller& caller, std::size_t count) {
    const auto now = now_();
    auto& times = recent_[rate_key(caller)];
    // A time exactly rate_window old is already out of the window.
    std::erase_if(times, [&](auto time) { return now - time >= rate_window; });
    if (times.size() + count > per_page) {
        return false;
    }
    times.insert(times.end(), count, now);
    return true;
}

void NotificationService::show(const Call& call) {
    const Args args(call);
    const auto title = args.text(title_arg);
    if (!title) {
        return;
    }
    const auto body = args.text_or(body_arg, "");
    if (!body) {
        return;
    }
    // Comes after the arguments are read, so a malformed call uses up none of the page's rate. A
    // notification that the desktop then fails to show has still been counted.
    if (!within_rate(call->caller(), 1)) {
        call->reject(std::string(too_many_notifications.view()));
        return;
    }
    // The answer arrives through the callback, which holds its own copies of the call and the
    // texts because the locals may be gone by then. It also uses this service, which therefore has
    // to outlive it.
    display_.show(*title, *body,
                  [this, call, title = *title, body = *body](auto id, std::string error) {
                      if (!id) {
                          call->reject(std::move(error));
                          return;
                      }
                      // Recorded before the page learns the id, so that the page can name it in
                      // remove_active() as soon as it is answered.
                      remember(*id, title, body);
                      call->resolve(*id);
                  });
}

// Shows the whole list or refuses it up front: form, size and rate are settled before the first
// notification reaches the display. After that each one succeeds or fails alone, and the last
// callback answers the call for all of them.
void NotificationService::show_batch(const Call& call) {
    const Args args(call);
    const nlohmann::json list = args.value(batch_arg);
    if (!list.is_array() || list.size() > max_batch) {
        args.invalid(batch_arg, too_long_batch);
        return;
    }
    // A separate pass before anything is shown, so a bad third item does not leave the first two
    // on screen. It also lets the later loop read the title and body as strings without checking
    // again.
    for (const auto& item : list) {
        if (!item.is_object() || !item.contains("title") || !item["title"].is_string() ||
            (item.contains("body") && !item["body"].is_string())) {
            args.invalid(batch_arg, "each notification needs a string title");
            return;
        }
    }
    // With no items no callback would run, and the call would stay unanswered.
    if (list.empty()) {
        call->resolve(nlohmann::json::array());
        return;
    }
    // The batch counts as a whole: if the rate leaves room for 2 and the list has 3, none is
    // shown.
    if (!within_rate(call->caller(), list.size())) {
        call->reject(std::string(too_many_notifications.view()));
        return;
    }
    // Shared by the callbacks of one batch: the ids so far, how many callbacks are still due, and
    // the first error.
    struct Batch {
        nlohmann::json ids = nlohmann::json::array();
        std::size_t left;
        std::string error;
    };
    // Held by shared_ptr because the callbacks can run after this function returns. `left` starts
    // at the full size, not counted up in the loop, so a callback that runs at once cannot take it
    // to zero early.
    auto batch = std::make_shared<Batch>(Batch{nlohmann::json::array(), list.size(), {}});
    for (const auto& item : list) {
        const std::string title = item["title"].get<std::string>();
        const std::string body = item.value("body", "");
        display_.show(title, body, [this, call, batch, title, body](auto id, std::string error) {
            if (id) {
                remember(*id, title, body);
                batch->ids.push_back(*id);
            } else if (batch->error.empty()) {
                // Only the first error is kept; later ones are dropped.
                batch->error = std::move(error);
            }
            // Success and failure both count down. With three items of which the second fails,
            // `left` goes 3, 2, 1, 0 and the call is then rejected, although the other two are on
            // show and stay in active_.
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
    const nlohmann::json ids = args.value(shown_arg);
    if (!ids.is_array()) {
        args.invalid(shown_arg, "expected a list of ids");
        return;
    }
    // Ids that are malformed or not on show are passed over without an error, and an id given
    // twice is closed once, since the second erase finds nothing. Erasing first also keeps a later
    // closed() report for it from reaching the listeners.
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
    // The number is raised before use, so each listener gets an id of its own.
    listeners_.push_back({++last_listener_, callback->frame, callback->handler});
    call->resolve(last_listener_);
}

void NotificationService::cancel(const Call& call) {
    const Args args(call);
    // A missing list is accepted like an array; any other value is an error. The ids themselves
    // are not looked at.
    if (args.value(scheduled_arg).is_array() || !args.present(scheduled_arg)) {
        call->resolve(nullptr);  // nothing is ever scheduled
    } else {
        args.invalid(scheduled_arg, "expected a list of ids");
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
    const nlohmann::json types = args.value(action_types_arg);
    if (!types.is_array()) {
        args.invalid(action_types_arg, "expected a list of action types");
        return;
    }
    // Replaces the earlier list as a whole; nothing is merged.
    action_types_ = types;
    call->resolve(nullptr);
}

void NotificationService::create_channel(const Call& call) {
    const Args args(call);
    const auto id = args.text(channel_arg);
    if (!id) {
        return;
    }
    const auto name = args.text(channel_name_arg);
    if (!name) {
        return;
    }
    // The limit stops new ids only: with the store full, a channel already kept can still be given
    // another name.
    if (channels_.size() >= max_channels && !channels_.contains(*id)) {
        call->reject(std::string(too_many_channels.view()));
        return;
    }
    channels_[*id] = {{"id", *id}, {"name", *name}};
    call->resolve(nullptr);
}

// An id that names no channel is answered like one that was deleted.
void NotificationService::delete_channel(const Call& call) {
    if (const auto id = Args(call).text(channel_arg)) {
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

// Goes to every listener in the order they registered, each with its own frame and handler.
void NotificationService::tell_listeners(const nlohmann::json& payload) {
    for (const Listener& listener : listeners_) {
        deliveries_.push(listener.frame, listener.handler, payload);
    }
}

// Told at most once for a notification: the erase both tests and removes the entry, so a second
// report, or one for an id already removed here, is ignored.
void NotificationService::closed(std::uint32_t id) {
    if (active_.erase(id) > 0) {
        tell_listeners({{"type", "closed"}, {"id", id}});
    }
}

// The entry stays in active_ after an action, so several actions can be reported for it; it goes
// when closed() is called.
void NotificationService::action_invoked(std::uint32_t id, std::string_view action) {
    if (active_.contains(id)) {
        tell_listeners({{"type", "action"}, {"id", id}, {"action", action}});
    }
}

namespace {

// The commands over the backend's notifications.
template <void (NotificationService::*command)(const Call&)>
void notification(ServiceState& state, const Call& call) {
    (state.host.notifications().*command)(call);
}

// These lists have static storage because the constexpr rows below refer to them, and a constant
// may point only to such objects.
constexpr const ArgSpec* show_args[] = {&title_arg, &body_arg};
constexpr const ArgSpec* batch_args[] = {&batch_arg};
constexpr const ArgSpec* cancel_args[] = {&scheduled_arg};
constexpr const ArgSpec* remove_args[] = {&shown_arg};
constexpr const ArgSpec* action_types_args[] = {&action_types_arg};
constexpr const ArgSpec* listener_args[] = {&handler_arg, &frame_arg};
constexpr const ArgSpec* channel_args[] = {&channel_arg, &channel_name_arg};
constexpr const ArgSpec* channel_id_args[] = {&channel_arg};

// The first text is the very constant the handlers reject with; the second only describes an error
// whose wording comes from the display.
constexpr CommandError show_errors[] = {too_many_notifications,
                                            "why the desktop could not show it"};
constexpr CommandError batch_errors[] = {too_many_notifications,
                                             "the first reason the desktop could not show one"};
constexpr CommandError channel_errors[] = {too_many_channels};

// The quotation marks belong to the value: the result is described as the JSON string, not as a
// bare word.
constexpr std::string_view granted_state = R"("granted")";

// Several names may share a method: both show commands run show(), and the three that check, read
// or request the permission run permission_state().
constexpr CommandSpec rows[] = {
    {"notification:show", "Show a notification", granted, notification<&NotificationService::show>,
     show_args, "number",
     "the notification's id, once the desktop shows it (its body as text, never markup)",
     show_errors},
    {"notification:post", "Show a notification (second form)", granted,
     notification<&NotificationService::show>, show_args, "number",
     "the same as `notification:show`", show_errors},
    {"notification:post_batch", "Send a batch of notifications", granted,
     notification<&NotificationService::show_batch>, batch_args, "number[]",
     "their ids, in the order the desktop showed them", batch_errors},
    {"notification:cancel", "Cancel notifications", granted,
     notification<&NotificationService::cancel>, cancel_args, "null",
     "nothing is ever scheduled, so nothing is cancelled"},
    {"notification:pending",
     "List pending notifications",
     granted,
     notification<&NotificationService::pending>,
     {},
     "[]",
     "none: nothing is ever scheduled"},
    {"notification:active",
     "List active notifications",
     granted,
     notification<&NotificationService::active>,
     {},
     "VelmoriaNotification[]",
     "the notifications shown and not yet closed, the latest 64 at most"},
    {"notification:remove_active", "Remove active notifications", granted,
     notification<&NotificationService::remove_active>, remove_args, "null",
     "those of them still shown are closed"},
    {"notification:is_permission_granted",
     "Ask whether permission is granted",
     granted,
     notification<&NotificationService::is_permission_granted>,
     {},
     "true",
     "always true"},
    {"notification:check_permissions",
     "Check permissions",
     granted,
     notification<&NotificationService::permission_state>,
     {},
     granted_state,
     "always \"granted\""},
    {"notification:permission_state",
     "Read the permission state",
     granted,
     notification<&NotificationService::permission_state>,
     {},
     granted_state,
     "always \"granted\""},
    {"notification:request_permission",
     "Request permission",
     granted,
     notification<&NotificationService::permission_state>,
     {},
     granted_state,
     "always \"granted\", without asking the player"},
    {"notification:register_action_types", "Register action types", granted,
     notification<&NotificationService::register_action_types>, action_types_args, "null",
     "once they are kept"},
    {"notification:add_listener", "Register a listener", granted,
     notification<&NotificationService::add_listener>, listener_args, "number",
     "the listener's id; the handler then gets a `VelmoriaNotificationItem` when a notification "
     "is closed or one of its actions chosen"},
    {"notification:create_channel", "Create a channel", granted,
     notification<&NotificationService::create_channel>, channel_args, "null",
     "once the channel is kept (replacing one of the same id)", channel_errors},
    {"notification:delete_channel", "Delete a channel", granted,
     notification<&NotificationService::delete_channel>, channel_id_args, "null",
     "once the channel is gone"},
    {"notification:channels",
     "List channels",
     granted,
     notification<&NotificationService::channels>,
     {},
     "VelmoriaChannel[]",
     "the channels kept"},
};

}  // namespace

// The span refers to a static table, so it stays valid for the whole run.
std::span<const CommandSpec> notification_commands() {
    return rows;
}

}  // namespace platform::core
