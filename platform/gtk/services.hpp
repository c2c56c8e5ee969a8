#pragma once

// The services' page commands on the GTK backend. The router has already let each call through
// the command authority; a service checks only its arguments and its own state. Every call is
// answered on the UI thread, now or later.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "backend.hpp"
#include "bridge.hpp"
#include "platform/command_router.hpp"

namespace platform::gtk {

using Call = std::shared_ptr<RoutedCommand>;

// Reading a call's arguments. A failed read rejects the call with the command layer's
// invalid-argument error ("invalid args `key` for command `cmd`: reason") and gives nullopt, so
// a handler returns as soon as a read fails.
class Args {
  public:
    explicit Args(const Call& call) : call_(call) {}

    std::optional<std::string> text(std::string_view key) const;
    std::optional<std::string> text_or(std::string_view key, std::string fallback) const;
    std::optional<bool> flag_or(std::string_view key, bool fallback) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    // Any JSON value (null when absent).
    nlohmann::json value(std::string_view key) const;
    std::optional<std::vector<std::string>> texts(std::string_view key) const;
    bool present(std::string_view key) const;
    // Rejects the call as invalid for `key`; always nullopt.
    std::nullopt_t invalid(std::string_view key, std::string_view reason) const;

  private:
    const nlohmann::json* find(std::string_view key) const;
    const Call& call_;
};

// What the host has to deliver to a page's callbacks (event listeners, shortcut handlers). Each
// document that registers one waits at the host with one request (a poll) that is answered with
// what has gathered, or empty after a while so that the page asks again.
class Deliveries {
  public:
    Deliveries() = default;
    ~Deliveries();
    Deliveries(const Deliveries&) = delete;
    Deliveries& operator=(const Deliveries&) = delete;

    // A document's token as its page script sends it: 32 lower-case hex digits.
    static bool valid_frame(std::string_view frame);

    // Binds a document's token to the page that first used it; false when another page (origin,
    // window) already holds it.
    bool claim(std::string_view frame, const Caller& caller);
    // Whether the document is still known (it has asked lately, or waits now).
    bool knows(std::string_view frame);
    // Queues an item for the document's handler.
    void push(const std::string& frame, std::int64_t handler, nlohmann::json payload);
    // The document's wait: answered at once when items wait, else when one comes or it is time.
    void poll(const Caller& caller, std::string_view body, SchemeReply reply);

  private:
    struct Frame {
        Caller caller;
        std::deque<nlohmann::json> items;
        std::optional<SchemeReply> waiting;
        guint timer = 0;
        gint64 last_seen = 0;
    };

    void answer(Frame& frame);
    void forget_stale();
    static gboolean on_timeout(gpointer self);

    std::map<std::string, Frame, std::less<>> frames_;
    guint timer_ = 0;
};

class PageHotkeys;
class PageNotifications;

class Services {
  public:
    explicit Services(AppImpl& app);
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    void dispatch(Call call);
    // Which of the dialog, shell and notification services the calling page may use, decided by
    // the authority from the same facts as its calls.
    nlohmann::json features(const CommandAuthority& authority, const Caller& caller) const;
    // Whether the page may register anything the host calls back (a listener, a shortcut).
    bool may_poll(const CommandAuthority& authority, const Caller& caller) const;
    void poll(const Caller& caller, std::string_view body, SchemeReply reply) {
        deliveries_.poll(caller, body, std::move(reply));
    }

  private:
    // One handler per service, each in its own file (services_<service>.cpp).
    void app_info(const Call& call, std::string_view command);
    void events(const Call& call, std::string_view command);
    void paths(const Call& call, std::string_view command);
    void resources(const Call& call, std::string_view command);
    void windows(const Call& call, std::string_view command);
    void dialogs(const Call& call, std::string_view command);
    void shell(const Call& call, std::string_view command);
    void placement(const Call& call, std::string_view command);
    void hotkeys(const Call& call, std::string_view command);
    void notifications(const Call& call, std::string_view command);

    // The window a window command is about: "label" in the arguments, else the caller's.
    WindowImpl* target_window(const Call& call);

    struct Listener {
        std::int64_t id;
        std::string event;
        std::string frame;
        std::int64_t handler;
        Caller caller;
    };

    AppImpl& app_;
    Deliveries deliveries_;
    std::vector<Listener> listeners_;
    std::int64_t last_listener_ = 0;
    // Resource handles given to pages; none of the commands granted today makes one.
    std::map<std::int64_t, std::string> resources_;
    std::unique_ptr<PageHotkeys> hotkeys_;
    std::unique_ptr<PageNotifications> notifications_;
};

// Rejects a call of a command that is known but not built yet.
void not_available(const Call& call);

// Moves the window's outer frame to a named place on its monitor.
Result<void> place_window(WindowImpl& window, Position position);

}  // namespace platform::gtk
