#include "services.hpp"

#include <algorithm>
#include <utility>

#include "services_hotkeys.hpp"
#include "services_notification.hpp"

namespace platform::gtk {

namespace {

// A wait that nothing answers is answered empty after this long, so that the engine never times
// a page's request out and the host forgets documents that have gone.
constexpr guint poll_seconds = 25;
// A document that has not asked for this long is gone (navigated away or closed).
constexpr gint64 stale_after_us = G_GINT64_CONSTANT(90) * G_USEC_PER_SEC;
constexpr std::size_t max_items_per_frame = 1024;
constexpr std::size_t max_frames = 512;

std::string_view type_name(const nlohmann::json& value) {
    return value.type_name();
}

bool same_page(const Caller& a, const Caller& b) {
    return a.window == b.window && a.webview == b.webview && a.origin == b.origin && a.url == b.url;
}

}  // namespace

// --- arguments ---------------------------------------------------------------------------------

const nlohmann::json* Args::find(std::string_view key) const {
    const nlohmann::json* args = call_->args();
    if (args == nullptr || !args->is_object()) {
        return nullptr;
    }
    const auto found = args->find(key);
    return found == args->end() ? nullptr : &*found;
}

bool Args::present(std::string_view key) const {
    const auto* value = find(key);
    return value != nullptr && !value->is_null();
}

std::nullopt_t Args::invalid(std::string_view key, std::string_view reason) const {
    call_->reject("invalid args `" + std::string(key) + "` for command `" +
                  std::string(call_->name()) + "`: " + std::string(reason));
    return std::nullopt;
}

std::optional<std::string> Args::text(std::string_view key) const {
    if (call_->args() == nullptr) {
        return invalid(key, "expected an argument object, not raw bytes");
    }
    const auto* value = find(key);
    if (value == nullptr) {
        return invalid(key, "missing required key " + std::string(key));
    }
    if (!value->is_string()) {
        return invalid(key, "expected a string, got " + std::string(type_name(*value)));
    }
    return value->get<std::string>();
}

std::optional<std::string> Args::text_or(std::string_view key, std::string fallback) const {
    return present(key) ? text(key) : std::optional<std::string>(std::move(fallback));
}

std::optional<bool> Args::flag_or(std::string_view key, bool fallback) const {
    if (!present(key)) {
        return call_->args() == nullptr ? invalid(key, "expected an argument object")
                                        : std::optional<bool>(fallback);
    }
    const auto* value = find(key);
    if (!value->is_boolean()) {
        return invalid(key, "expected a boolean, got " + std::string(type_name(*value)));
    }
    return value->get<bool>();
}

std::optional<std::int64_t> Args::integer(std::string_view key) const {
    const auto* value = find(key);
    if (value == nullptr) {
        return invalid(key, "missing required key " + std::string(key));
    }
    if (!value->is_number_integer()) {
        return invalid(key, "expected an integer, got " + std::string(type_name(*value)));
    }
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > INT64_MAX) {
        return invalid(key, "out of range");
    }
    return value->get<std::int64_t>();
}

std::optional<double> Args::number(std::string_view key) const {
    const auto* value = find(key);
    if (value == nullptr) {
        return invalid(key, "missing required key " + std::string(key));
    }
    if (!value->is_number()) {
        return invalid(key, "expected a number, got " + std::string(type_name(*value)));
    }
    return value->get<double>();
}

nlohmann::json Args::value(std::string_view key) const {
    const auto* value = find(key);
    return value == nullptr ? nlohmann::json(nullptr) : *value;
}

std::optional<std::vector<std::string>> Args::texts(std::string_view key) const {
    const auto* value = find(key);
    if (value == nullptr) {
        return invalid(key, "missing required key " + std::string(key));
    }
    if (!value->is_array()) {
        return invalid(key, "expected an array of strings, got " + std::string(type_name(*value)));
    }
    std::vector<std::string> out;
    for (const auto& item : *value) {
        if (!item.is_string()) {
            return invalid(key, "expected an array of strings");
        }
        out.push_back(item.get<std::string>());
    }
    return out;
}

void not_available(const Call& call) {
    call->reject("Command " + std::string(call->name()) + " is not available yet");
}

// --- deliveries --------------------------------------------------------------------------------

Deliveries::~Deliveries() {
    for (auto& [token, frame] : frames_) {
        if (frame.timer != 0) {
            g_source_remove(frame.timer);
        }
    }
    if (timer_ != 0) {
        g_source_remove(timer_);
    }
}

bool Deliveries::valid_frame(std::string_view frame) {
    return frame.size() == 32 && std::ranges::all_of(frame, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

bool Deliveries::claim(std::string_view frame, const Caller& caller) {
    if (!valid_frame(frame)) {
        return false;
    }
    const auto found = frames_.find(frame);
    if (found != frames_.end()) {
        found->second.last_seen = g_get_monotonic_time();
        return same_page(found->second.caller, caller);
    }
    forget_stale();
    if (frames_.size() >= max_frames) {
        return false;
    }
    Frame entry;
    entry.caller = caller;
    entry.last_seen = g_get_monotonic_time();
    frames_.emplace(std::string(frame), std::move(entry));
    return true;
}

bool Deliveries::knows(std::string_view frame) {
    forget_stale();
    return frames_.contains(frame);
}

void Deliveries::push(const std::string& frame, std::int64_t handler, nlohmann::json payload) {
    const auto found = frames_.find(frame);
    if (found == frames_.end()) {
        return;
    }
    auto& items = found->second.items;
    if (items.size() >= max_items_per_frame) {
        items.pop_front();  // a page that stopped asking loses the oldest first
    }
    items.push_back({{"handler", handler}, {"payload", std::move(payload)}});
    if (found->second.waiting) {
        answer(found->second);
    }
}

void Deliveries::answer(Frame& frame) {
    if (!frame.waiting) {
        return;
    }
    nlohmann::json items = nlohmann::json::array();
    for (auto& item : frame.items) {
        items.push_back(std::move(item));
    }
    frame.items.clear();
    if (frame.timer != 0) {
        g_source_remove(frame.timer);
        frame.timer = 0;
    }
    SchemeReply reply = std::move(*frame.waiting);
    frame.waiting.reset();
    frame.last_seen = g_get_monotonic_time();
    reply.send(nlohmann::json{{"items", std::move(items)}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void Deliveries::poll(const Caller& caller, std::string_view body, SchemeReply reply) {
    const auto request = nlohmann::json::parse(body, nullptr, false);
    const auto frame = request.is_object() ? request.find("frame") : request.end();
    if (!request.is_object() || frame == request.end() || !frame->is_string() ||
        !claim(frame->get_ref<const std::string&>(), caller)) {
        reply.send(R"({"items":[],"error":"unknown document"})");
        return;
    }
    Frame& entry = frames_.find(frame->get_ref<const std::string&>())->second;
    if (entry.waiting) {
        // A second wait of the same document replaces the first (the page reloaded its script
        // state); the first is answered empty.
        answer(entry);
    }
    entry.waiting = std::move(reply);
    if (!entry.items.empty()) {
        answer(entry);
        return;
    }
    struct Timer {
        Deliveries* self;
        std::string token;
    };
    entry.timer = g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, poll_seconds,
        [](gpointer data) -> gboolean {
            auto* timer = static_cast<Timer*>(data);
            const auto found = timer->self->frames_.find(timer->token);
            if (found != timer->self->frames_.end()) {
                found->second.timer = 0;
                timer->self->answer(found->second);
            }
            return G_SOURCE_REMOVE;
        },
        new Timer{this, frame->get<std::string>()},
        [](gpointer data) { delete static_cast<Timer*>(data); });
}

void Deliveries::forget_stale() {
    const gint64 now = g_get_monotonic_time();
    std::erase_if(frames_, [now](const auto& entry) {
        const Frame& frame = entry.second;
        return !frame.waiting && now - frame.last_seen > stale_after_us;
    });
}

// --- dispatch ----------------------------------------------------------------------------------

Services::Services(AppImpl& app)
    : app_(app),
      hotkeys_(std::make_unique<PageHotkeys>(deliveries_)),
      notifications_(std::make_unique<PageNotifications>(app, deliveries_)) {}

Services::~Services() = default;

void Services::dispatch(Call call) {
    const std::string_view key = call->name();
    const auto colon = key.find(':');
    const std::string_view service = key.substr(0, colon);
    const std::string_view command = colon == std::string_view::npos ? "" : key.substr(colon + 1);
    const auto plugin_missing = [&](PluginKind kind) {
        if (app_.has_plugin(kind)) {
            return false;
        }
        call->reject("the " + std::string(plugin_name(kind)) + " service is not registered");
        return true;
    };
    if (service == "app") {
        app_info(call, command);
    } else if (service == "event") {
        events(call, command);
    } else if (service == "path") {
        paths(call, command);
    } else if (service == "resource") {
        resources(call, command);
    } else if (service == "window") {
        windows(call, command);
    } else if (service == "dialog") {
        if (!plugin_missing(PluginKind::dialog)) {
            dialogs(call, command);
        }
    } else if (service == "shell") {
        if (!plugin_missing(PluginKind::shell)) {
            shell(call, command);
        }
    } else if (service == "placement") {
        if (!plugin_missing(PluginKind::window_positioning)) {
            placement(call, command);
        }
    } else if (service == "notification") {
        if (!plugin_missing(PluginKind::notification)) {
            notifications(call, command);
        }
    } else if (service == "hotkey") {
        hotkeys(call, command);
    } else {
        // Images, menus and tray icons from pages come later.
        not_available(call);
    }
}

nlohmann::json Services::features(const CommandAuthority& authority, const Caller& caller) const {
    const auto may = [&](PluginKind kind, std::initializer_list<std::string_view> keys) {
        return app_.has_plugin(kind) && std::ranges::all_of(keys, [&](std::string_view key) {
                   return authority.check(key, caller) == Verdict::allowed;
               });
    };
    return {
        {"dialog", may(PluginKind::dialog, {"dialog:message", "dialog:confirm"})},
        {"shell", may(PluginKind::shell, {"shell:open"})},
        {"notification", may(PluginKind::notification, {"notification:show"})},
    };
}

bool Services::may_poll(const CommandAuthority& authority, const Caller& caller) const {
    return std::ranges::any_of(
        std::initializer_list<std::string_view>{"event:listen", "hotkey:register",
                                                "notification:add_listener"},
        [&](std::string_view key) { return authority.check(key, caller) == Verdict::allowed; });
}

WindowImpl* Services::target_window(const Call& call) {
    const Args args(call);
    const auto label = args.text_or("label", call->caller().window);
    if (!label) {
        return nullptr;
    }
    WindowImpl* window = app_.gtk_window(*label);
    if (window == nullptr || window->widget() == nullptr) {
        call->reject("no window labelled \"" + *label + "\"");
        return nullptr;
    }
    return window;
}

}  // namespace platform::gtk
