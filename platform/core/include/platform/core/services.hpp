#pragma once

// The services' page commands that every backend shares, and what they need of the backend.
// The router has already let each call through the command authority; a service checks only its
// arguments and its own state. Every call is answered on the thread the backend dispatches on,
// now or later.
//
// A backend supplies a ServiceHost (its configuration, its plug-ins, opening an address, moving a
// window, and the services whose commands are the platform's own: windows, dialogs, shortcuts,
// notifications, paths) and Deliveries (how items reach a page's callbacks).

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/command_router.hpp"
#include "platform/context.hpp"
#include "platform/core/geometry.hpp"
#include "platform/error.hpp"
#include "platform/plugins.hpp"

namespace platform {
class Window;
}  // namespace platform

namespace platform::core {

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

// Rejects a call of a command that is known but not built yet.
void not_available(const Call& call);

// Answers a call with an operation's outcome: its value (null when it has none) or its error.
template <class T>
void answer(const Call& call, const Result<T>& result) {
    if (!result) {
        call->reject(result.error().message);
    } else if constexpr (std::is_void_v<T>) {
        call->resolve(nullptr);
    } else {
        call->resolve(*result);
    }
}

// The shapes the window commands answer with, in physical pixels.
nlohmann::json point_json(int x, int y);
nlohmann::json size_json(int width, int height);

struct MonitorFacts {
    std::optional<std::string> name;  // null where the platform knows none
    Rect area;
    Rect work_area;
    double scale_factor = 1;
};
nlohmann::json monitor_json(const MonitorFacts& monitor);

// The window a window command is about: "label" in the arguments, else the caller's. `find`
// gives the backend's window of a label, or nullptr when there is none (the call is rejected).
template <class Find>
auto target_window(const Call& call, Find find) -> decltype(find(std::string())) {
    const auto label = Args(call).text_or("label", call->caller().window);
    if (!label) {
        return nullptr;
    }
    auto* window = find(*label);
    if (window == nullptr) {
        call->reject("no window labelled \"" + *label + "\"");
    }
    return window;
}

// Answers the window commands every backend's window answers alike (its title, whether it is
// full screen, maximizable or resizable); false for any other command.
bool answer_window_command(const Call& call, std::string_view command, Window& window);

// What the host has to deliver to a page's callbacks (event listeners, shortcut handlers), each
// to the document that registered it. How the items travel (the page asking for them, or the
// host sending them) is the backend's.
class Deliveries {
  public:
    // A document's token as its page script sends it: 32 lower-case hex digits.
    static bool valid_frame(std::string_view frame);

    // Binds a document's token to the page that first used it; false when the token is not
    // valid or another page (origin, window) already holds it.
    virtual bool claim(std::string_view frame, const Caller& caller) = 0;
    // Whether the document is still known (it has not gone).
    virtual bool knows(std::string_view frame) = 0;
    // Queues an item for the document's handler; nothing when the document is not known.
    virtual void push(const std::string& frame, std::int64_t handler, nlohmann::json payload) = 0;

  protected:
    ~Deliveries() = default;
};

// A handler in one of a page's documents, to hand items to.
struct PageCallback {
    std::string frame;
    std::int64_t handler;

    friend bool operator==(const PageCallback&, const PageCallback&) = default;
};

// Reads the "handler" and "frame" of a callback the calling page registers, and binds the
// document to that page.
std::optional<PageCallback> read_callback(const Call& call, Deliveries& deliveries);

// What the shared services need of the platform.
class ServiceHost {
  public:
    virtual const Config& config() const = 0;
    virtual bool has_plugin(PluginKind kind) const = 0;
    // The version of the platform the application runs on: the web engine's.
    virtual std::string engine_version() const = 0;
    // Opens the address with the system's default handler.
    virtual Result<void> open_address(std::string_view address) = 0;
    // Moves the calling page's window (named by its label) to a place on its monitor; the error
    // tells the page why it could not.
    virtual Result<void> place_window(std::string_view window_label, Position position) = 0;

    // The services whose commands are the platform's own.
    virtual void windows(const Call& call, std::string_view command) = 0;
    virtual void dialogs(const Call& call, std::string_view command) = 0;
    virtual void hotkeys(const Call& call, std::string_view command) = 0;
    virtual void notifications(const Call& call, std::string_view command) = 0;
    virtual void paths(const Call& call, std::string_view command) = 0;

  protected:
    ~ServiceHost() = default;
};

class Services {
  public:
    Services(ServiceHost& host, Deliveries& deliveries) : host_(host), deliveries_(deliveries) {}
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // Hands the call to its service ("service:command"), or rejects it.
    void dispatch(Call call);
    // Which of the dialog, shell and notification services the calling page may use, decided by
    // the authority from the same facts as its calls.
    nlohmann::json features(const CommandAuthority& authority, const Caller& caller) const;
    // Whether the page may register anything the host calls back (a listener, a shortcut).
    bool may_poll(const CommandAuthority& authority, const Caller& caller) const;

  private:
    // One handler per service, each in its own file (services_<service>.cpp).
    void app_info(const Call& call, std::string_view command);
    void events(const Call& call, std::string_view command);
    void resources(const Call& call, std::string_view command);
    void shell(const Call& call, std::string_view command);
    void placement(const Call& call, std::string_view command);

    struct Listener {
        std::int64_t id;
        std::string event;
        std::string frame;
        std::int64_t handler;
        Caller caller;
    };

    ServiceHost& host_;
    Deliveries& deliveries_;
    std::vector<Listener> listeners_;
    std::int64_t last_listener_ = 0;
    // Resource handles given to pages; none of the commands granted today makes one.
    std::map<std::int64_t, std::string> resources_;
};

}  // namespace platform::core
