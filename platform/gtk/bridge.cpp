#include "bridge.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "platform/address_policy.hpp"
#include "platform/content.hpp"
#include "platform/core/calling_document.hpp"
#include "platform/core/page_hotkeys.hpp"
#include "platform/core/page_scripts.hpp"
#include "platform/core/recovery.hpp"
#include "platform/page_message.hpp"
#include "platform/url.hpp"
#include "services.hpp"
#include "services_deliveries.hpp"

namespace platform::gtk {

namespace {

using core::app_origin;
using core::app_scheme;
using core::call_header;
using core::channel_path;

bool on_ui_thread() {
    return g_main_context_is_owner(g_main_context_default()) != FALSE;
}

// Finishes a scheme request with a complete response.
void finish(WebKitURISchemeRequest* request, guint status, std::string_view content_type,
            GBytes* body, std::string_view allow_origin) {
    const auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(body));
    const auto response = GRef<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
    webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(),
                                                std::string(content_type).c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The headers replace what the response would carry, its content type included.
    soup_message_headers_append(headers, "Content-Type", std::string(content_type).c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    if (!allow_origin.empty()) {
        // Only the calling origin may read its own answer.
        soup_message_headers_append(headers, "Access-Control-Allow-Origin",
                                    std::string(allow_origin).c_str());
        soup_message_headers_append(headers, "Vary", "Origin");
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_text(WebKitURISchemeRequest* request, guint status, std::string_view text,
                 std::string_view allow_origin = {}) {
    const GBytesPtr body(g_bytes_new(text.data(), text.size()));
    finish(request, status, "text/plain; charset=utf-8", body.get(), allow_origin);
}

const char* request_header(WebKitURISchemeRequest* request, const char* name) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    return headers != nullptr ? soup_message_headers_get_one(headers, name) : nullptr;
}

// The Origin header the engine set for the request; none when it set none.
std::optional<std::string_view> engine_origin(WebKitURISchemeRequest* request) {
    const char* origin = request_header(request, "Origin");
    return origin != nullptr ? std::optional<std::string_view>(origin) : std::nullopt;
}

// The calling document's origin as the engine reports it. The engine sets Origin on a call from
// another origin; on a call from the scheme's own pages it sets none, and the Referer it sets
// then names the calling document. Neither: nothing vouches for the caller.
std::optional<std::string> calling_origin(WebKitURISchemeRequest* request) {
    if (const auto origin = engine_origin(request)) {
        return std::string(*origin);
    }
    const char* referrer = request_header(request, "Referer");
    if (referrer == nullptr || core::origin_of(referrer) != app_origin) {
        return std::nullopt;
    }
    return std::string(app_origin);
}

// Only the calling origin may read an answer on the channel.
std::string reply_origin(WebKitURISchemeRequest* request) {
    return std::string(engine_origin(request).value_or(""));
}

bool is_text(std::string_view content_type) {
    return content_type.starts_with("text/") || content_type == "image/svg+xml" ||
           content_type == "application/json";
}

constexpr std::size_t body_chunk = std::size_t{256} * 1024;
// Call data read at one time for one document: it cannot make the host hold more than a few of
// the largest calls, and what one document sends never holds up another's calls.
constexpr std::size_t max_bytes_in_flight = 4 * (max_page_message_bytes + 1);
// A poll or features request carries a document token at most.
constexpr std::size_t max_small_request = 1024;
// A call from a page that may call no command of the table (the program's own greeting at
// most) is read no further than this: its refusal costs the host next to nothing.
constexpr std::size_t max_ungranted_call = std::size_t{64} * 1024;

}  // namespace

// --- replies -----------------------------------------------------------------------------------

struct SchemeReply::State {
    GRef<WebKitURISchemeRequest> request;
    std::string allow_origin;
    bool sent = false;
};

SchemeReply::SchemeReply(WebKitURISchemeRequest* request, std::string allow_origin)
    : state_(std::make_shared<State>(
          State{GRef<WebKitURISchemeRequest>::share(request), std::move(allow_origin), false})) {}

void SchemeReply::send(std::string json) {
    if (!on_ui_thread()) {
        struct Handoff {
            SchemeReply reply;
            std::string json;
        };
        g_main_context_invoke_full(
            g_main_context_default(), G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* handoff = static_cast<Handoff*>(data);
                handoff->reply.send(std::move(handoff->json));
                return G_SOURCE_REMOVE;
            },
            new Handoff{*this, std::move(json)},
            [](gpointer data) { delete static_cast<Handoff*>(data); });
        return;
    }
    if (state_->sent) {
        return;
    }
    state_->sent = true;
    const GBytesPtr body(g_bytes_new_take(g_memdup2(json.data(), json.size()), json.size()));
    finish(state_->request.get(), SOUP_STATUS_OK, "application/json; charset=utf-8", body.get(),
           state_->allow_origin);
}

ReplyFn SchemeReply::as_reply_fn() {
    return [reply = *this](std::string json) mutable { reply.send(std::move(json)); };
}

// --- the bridge --------------------------------------------------------------------------------

// Call data of one call held against its document's budget until the call has been parsed.
struct Bridge::Held {
    Bridge* bridge;
    std::weak_ptr<bool> alive;
    std::string budget;
    std::size_t bytes = 0;

    ~Held() {
        if (alive.expired() || !*alive.lock()) {
            return;
        }
        auto& in_flight = bridge->bytes_in_flight_;
        if (const auto found = in_flight.find(budget); found != in_flight.end()) {
            found->second -= bytes;
            if (found->second == 0) {
                in_flight.erase(found);
            }
        }
    }
};

struct Bridge::BodyRead {
    Bridge* bridge;
    std::weak_ptr<bool> alive;
    GRef<WebKitURISchemeRequest> request;
    std::string endpoint;
    // The caller as classified when the request came; none for a document that may call nothing.
    std::optional<Caller> caller;
    GRef<GInputStream> body;
    std::string text;
    std::vector<char> chunk = std::vector<char>(body_chunk);
    std::size_t limit = max_page_message_bytes;
    std::unique_ptr<Held> held;
};

Bridge::Bridge(AppImpl& app, WebKitWebContext* web_context)
    : app_(app),
      deliveries_(app.deliveries()),
      host_(app.host()),
      services_(std::make_unique<core::Services>(host_, deliveries_)),
      router_(app.assembly().page_command, CommandAuthority(app.context().permissions),
              [services = services_.get()](const std::shared_ptr<RoutedCommand>& call) {
                  services->dispatch(call);
              }) {
    std::vector<PluginKind> plugins;
    for (const Plugin& plugin : app.assembly().plugins) {
        plugins.push_back(plugin.kind);
    }
    script_ = core::page_script(plugins);

    const std::string scheme(app_scheme);
    webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), on_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    // Its pages count as a secure context (they may call https pages' APIs), and its module
    // scripts load under the CORS rules that http pages follow.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

Bridge::~Bridge() {
    *alive_ = false;
}

void Bridge::attach(WindowImpl& window) {
    WebKitWebView* view = window.gtk_webview().widget();
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    const std::string own_pages = std::string(app_origin) + "/*";
    const char* only_own_pages[] = {own_pages.c_str(), nullptr};
    const GOwned<WebKitUserScript, webkit_user_script_unref> script(webkit_user_script_new(
        script_.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        app_.context().config.global_page_api ? nullptr : only_own_pages, nullptr));
    webkit_user_content_manager_add_script(content, script.get());
    signals_.push_back(connect(view, "create", on_create, this));
    signals_.push_back(connect(view, "load-changed", on_load_changed, this));
    signals_.push_back(connect(view, "script-dialog", on_script_dialog, this));
}

// A new top-level document: the old one and its frames have gone, and so do their keys,
// callbacks and resources.
void Bridge::on_load_changed(WebKitWebView* view, WebKitLoadEvent load, gpointer self) {
    auto& bridge = *static_cast<Bridge*>(self);
    WindowImpl* window = bridge.app_.window_of(view);
    if (load != WEBKIT_LOAD_COMMITTED || window == nullptr) {
        return;
    }
    const char* uri = webkit_web_view_get_uri(view);
    TopDocument& document = bridge.documents_[std::string(window->label())];
    document.address = uri != nullptr ? uri : "";
    ++document.generation;
    bridge.deliveries_.forget_window(window->label());
    bridge.host_.hotkeys().drop_gone_documents();
    bridge.services_->documents_gone(window->label());
}

// A link or script that opens a new browsing context. The window opens no second web view: a
// page that may use the shell sends its links to the default handler itself (its page script);
// for any other page a web address the player clicked opens there as a browser's new tab would,
// and anything else is dropped.
GtkWidget* Bridge::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    auto& bridge = *static_cast<Bridge*>(self);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri != nullptr && webkit_navigation_action_is_user_gesture(action) &&
        opens_as_browser_tab(uri)) {
        static_cast<void>(bridge.app_.open_address(uri));
    }
    return nullptr;
}

std::optional<Caller> Bridge::caller_of(WebKitURISchemeRequest* request) const {
    WindowImpl* window = app_.window_of(webkit_uri_scheme_request_get_web_view(request));
    if (window == nullptr) {
        return std::nullopt;
    }
    const auto document = documents_.find(window->label());
    if (document == documents_.end()) {
        return std::nullopt;
    }
    const auto origin = calling_origin(request);
    return core::classify_caller(app_origin, window->label(),
                                 {origin, document->second.address});
}

std::string Bridge::budget_of(const std::optional<Caller>& caller) const {
    if (!caller) {
        return {};  // documents that may call nothing share the smallest reads
    }
    const auto document = documents_.find(caller->window);
    return caller->window + "#" + std::to_string(document->second.generation);
}

void Bridge::on_request(WebKitURISchemeRequest* request, gpointer self) {
    auto& bridge = *static_cast<Bridge*>(self);
    const std::string_view path = webkit_uri_scheme_request_get_path(request);
    if (!path.starts_with(channel_path)) {
        bridge.serve_content(request);
        return;
    }
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const char* marker = request_header(request, std::string(call_header).c_str());
    const std::string allow = reply_origin(request);
    if (method == nullptr || std::string_view(method) != "POST") {
        finish_text(request, SOUP_STATUS_METHOD_NOT_ALLOWED, "calls are POST requests", allow);
        return;
    }
    if (marker == nullptr || std::string_view(marker) != "1") {
        finish_text(request, SOUP_STATUS_FORBIDDEN, "not a call of the page API", allow);
        return;
    }
    const std::string_view endpoint = path.substr(channel_path.size());
    if (endpoint != "invoke" && endpoint != "features" && endpoint != "poll") {
        finish_text(request, SOUP_STATUS_NOT_FOUND, "not found", allow);
        return;
    }
    bridge.receive(request, std::string(endpoint));
}

void Bridge::serve_content(WebKitURISchemeRequest* request) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (method != nullptr && std::string_view(method) != "GET" &&
        std::string_view(method) != "HEAD") {
        finish_text(request, SOUP_STATUS_METHOD_NOT_ALLOWED, "method not allowed");
        return;
    }
    // The path with the request's query: the error page reads its cause there.
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (const auto query = split_url(webkit_uri_scheme_request_get_uri(request)).query) {
        path += "?" + std::string(*query);
    }
    ContentResponse response = core::serve_app_page(app_.context().content, path);
    std::string content_type(response.content_type);
    if (is_text(content_type)) {
        content_type += "; charset=utf-8";
    }
    auto* bytes = new std::vector<std::uint8_t>(std::move(response.body));
    const GBytesPtr body(g_bytes_new_with_free_func(
        bytes->data(), bytes->size(),
        [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, bytes));
    finish(request, static_cast<guint>(response.status), content_type, body.get(), {});
}

// Reads the request's body without blocking the UI thread (the engine may stream it), up to one
// byte more than the caller may send: the caller, and so its rights, is known before the body is
// read.
void Bridge::receive(WebKitURISchemeRequest* request, std::string endpoint) {
    auto caller = caller_of(request);
    auto* read = new BodyRead{
        this,
        alive_,
        GRef<WebKitURISchemeRequest>::share(request),
        std::move(endpoint),
        caller,
        GRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request))};
    read->held = std::make_unique<Held>(Held{this, alive_, budget_of(caller)});
    if (read->endpoint != "invoke") {
        read->limit = max_small_request;
    } else if (!caller || !router_.authority().grants_any(*caller)) {
        read->limit = max_ungranted_call;
    }
    if (!read->body) {
        handle(*read);
        delete read;
        return;
    }
    g_input_stream_read_async(read->body.get(), read->chunk.data(), read->chunk.size(),
                              G_PRIORITY_DEFAULT, nullptr, on_body_chunk, read);
}

void Bridge::on_body_chunk(GObject* stream, GAsyncResult* result, gpointer data) {
    auto* read = static_cast<BodyRead*>(data);
    GErrorPtr error;
    const gssize count = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, out(error));
    if (read->alive.expired() || !*read->alive.lock()) {
        delete read;
        return;
    }
    if (count < 0) {
        const std::string reason = std::string("the call could not be read: ") + error->message;
        SchemeReply(read->request.get(), reply_origin(read->request.get()))
            .send(page_error_reply(std::nullopt, reason));
        delete read;
        return;
    }
    Bridge& bridge = *read->bridge;
    const auto taken =
        std::min(static_cast<std::size_t>(count), read->limit + 1 - read->text.size());
    std::size_t& in_flight = bridge.bytes_in_flight_[read->held->budget];
    if (in_flight + taken > max_bytes_in_flight) {
        SchemeReply(read->request.get(), reply_origin(read->request.get()))
            .send(page_error_reply(std::nullopt, "the host is busy: too many large calls at once"));
        delete read;
        return;
    }
    in_flight += taken;
    read->held->bytes += taken;
    read->text.append(read->chunk.data(), taken);
    if (count == 0 || read->text.size() > read->limit) {
        read->bridge->handle(*read);
        delete read;
        return;
    }
    g_input_stream_read_async(G_INPUT_STREAM(stream), read->chunk.data(), read->chunk.size(),
                              G_PRIORITY_DEFAULT, nullptr, on_body_chunk, read);
}

// A large call is parsed on a worker thread, so that it never holds the window (see
// bench/handlers: parse_largest_call); it is routed on the UI thread.
void Bridge::route(std::string text, const Caller& caller, SchemeReply reply,
                   std::unique_ptr<Held> held) {
    if (text.size() <= max_ungranted_call) {
        router_.handle_message(text, caller, reply.as_reply_fn());
        return;
    }
    struct Parse {
        Bridge* bridge;
        std::weak_ptr<bool> alive;
        std::string text;
        Caller caller;
        SchemeReply reply;
        std::unique_ptr<Held> held;
        ParsedPageMessage parsed;
    };
    auto* parse =
        new Parse{this, alive_, std::move(text), caller, std::move(reply), std::move(held), {}};
    const auto task = GRef<GTask>::adopt(g_task_new(
        nullptr, nullptr,
        [](GObject*, GAsyncResult*, gpointer data) {
            std::unique_ptr<Parse> done(static_cast<Parse*>(data));
            if (!done->alive.expired() && *done->alive.lock()) {
                done->bridge->router_.route(std::move(done->parsed), done->caller,
                                            done->reply.as_reply_fn());
            }
        },
        parse));
    g_task_set_task_data(task.get(), parse, nullptr);
    g_task_run_in_thread(task.get(), [](GTask*, gpointer, gpointer data, GCancellable*) {
        auto* work = static_cast<Parse*>(data);
        work->parsed = parse_page_message(work->text);
        work->text = {};
    });
}

void Bridge::handle(BodyRead& read) {
    WebKitURISchemeRequest* request = read.request.get();
    SchemeReply reply(request, reply_origin(request));
    const bool cut = read.text.size() > read.limit;
    if (read.endpoint == "invoke") {
        if (!read.caller && cut) {
            reply.send(page_error_reply(std::nullopt, command_not_allowed("from this document")));
        } else if (!read.caller) {
            CommandRouter::refuse_message(read.text, reply.as_reply_fn());
        } else if (cut && read.limit < max_page_message_bytes) {
            reply.send(page_error_reply(
                std::nullopt, "invalid page message: larger than 64 KiB, the most a page "
                              "without host commands may send"));
        } else {
            route(std::move(read.text), *read.caller, std::move(reply), std::move(read.held));
        }
    } else if (read.endpoint == "features") {
        reply.send(services_->features(router_.authority(), read.caller.value_or(Caller{})).dump());
    } else if (read.caller && services_->may_poll(router_.authority(), *read.caller)) {
        deliveries_.poll(*read.caller, read.text, std::move(reply));
    } else {
        // Only a page that may listen for something has anything to wait for.
        reply.send(R"({"items":[],"error":"nothing to wait for"})");
    }
}

}  // namespace platform::gtk
