#include "bridge.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "platform/address_policy.hpp"
#include "platform/content.hpp"
#include "platform/core/page_scripts.hpp"
#include "platform/core/recovery.hpp"
#include "platform/page_message.hpp"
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
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, std::string(content_type).c_str());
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
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void finish_text(WebKitURISchemeRequest* request, guint status, std::string_view text,
                 std::string_view allow_origin = {}) {
    GBytes* body = g_bytes_new(text.data(), text.size());
    finish(request, status, "text/plain; charset=utf-8", body, allow_origin);
    g_bytes_unref(body);
}

const char* request_header(WebKitURISchemeRequest* request, const char* name) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    return headers != nullptr ? soup_message_headers_get_one(headers, name) : nullptr;
}

// The engine's Origin header for a request from a remote page; empty for the application's own
// pages (which send none on a same-origin fetch, and their own origin on a blocking request).
std::string remote_origin(WebKitURISchemeRequest* request) {
    const char* origin = request_header(request, "Origin");
    if (origin == nullptr || std::string_view(origin) == app_origin) {
        return {};
    }
    return origin;
}

bool is_text(std::string_view content_type) {
    return content_type.starts_with("text/") || content_type == "image/svg+xml" ||
           content_type == "application/json";
}

constexpr std::size_t body_chunk = std::size_t{256} * 1024;
// Call data read at one time, all pages together: a page (any page: the body is read before the
// command in it is known) cannot make the host hold more than a few of the largest calls.
constexpr std::size_t max_bytes_in_flight = 4 * (max_page_message_bytes + 1);
// A poll or features request carries a document token at most.
constexpr std::size_t max_small_request = 1024;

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
    GBytes* body = g_bytes_new_take(g_memdup2(json.data(), json.size()), json.size());
    finish(state_->request.get(), SOUP_STATUS_OK, "application/json; charset=utf-8", body,
           state_->allow_origin);
    g_bytes_unref(body);
}

ReplyFn SchemeReply::as_reply_fn() {
    return [reply = *this](std::string json) mutable { reply.send(std::move(json)); };
}

// --- the bridge --------------------------------------------------------------------------------

struct Bridge::BodyRead {
    Bridge* bridge;
    std::weak_ptr<bool> alive;
    GRef<WebKitURISchemeRequest> request;
    std::string endpoint;
    GRef<GInputStream> body;
    std::string text;
    std::vector<char> chunk = std::vector<char>(body_chunk);
    std::size_t limit = max_page_message_bytes;

    ~BodyRead() {
        if (!alive.expired() && *alive.lock()) {
            bridge->bytes_in_flight_ -= text.size();
        }
    }
};

Bridge::Bridge(AppImpl& app, WebKitWebContext* web_context)
    : app_(app),
      deliveries_(std::make_unique<PolledDeliveries>()),
      host_(std::make_unique<GtkServices>(app, *deliveries_)),
      services_(std::make_unique<core::Services>(*host_, *deliveries_)),
      router_(app.assembly().page_command, CommandAuthority(app.context().permissions),
              [services = services_.get()](std::shared_ptr<RoutedCommand> call) {
                  services->dispatch(std::move(call));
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
    WebKitUserScript* script = webkit_user_script_new(
        script_.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        app_.context().config.global_page_api ? nullptr : only_own_pages, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    signals_.push_back(connect(view, "create", on_create, this));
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

Caller Bridge::caller_of(WebKitURISchemeRequest* request) const {
    Caller caller;
    if (WindowImpl* window = app_.window_of(webkit_uri_scheme_request_get_web_view(request))) {
        caller.window = std::string(window->label());
        caller.webview = caller.window;  // each window has one web view, named after it
    }
    caller.url = remote_origin(request);
    caller.origin = caller.url.empty() ? PageOrigin::local : PageOrigin::remote;
    return caller;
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
    const std::string allow = remote_origin(request);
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
    const std::string_view path = webkit_uri_scheme_request_get_path(request);
    ContentResponse response;
    if (path == core::error_page_path) {
        const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
        const auto query = uri.find('?');
        response = core::serve_error_page(query == std::string_view::npos
                                              ? std::string_view{}
                                              : uri.substr(query + 1, uri.find('#') - query - 1));
    } else {
        response = platform::serve_content(app_.context().content, path);
    }
    std::string content_type(response.content_type);
    if (is_text(content_type)) {
        content_type += "; charset=utf-8";
    }
    auto* bytes = new std::vector<std::uint8_t>(std::move(response.body));
    GBytes* body = g_bytes_new_with_free_func(
        bytes->data(), bytes->size(),
        [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, bytes);
    finish(request, static_cast<guint>(response.status), content_type, body, {});
    g_bytes_unref(body);
}

// Reads the request's body without blocking the UI thread (the engine may stream it), up to one
// byte more than a page message may hold.
void Bridge::receive(WebKitURISchemeRequest* request, std::string endpoint) {
    auto* read = new BodyRead{
        this, alive_, GRef<WebKitURISchemeRequest>::share(request), std::move(endpoint),
        GRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request))};
    if (read->endpoint != "invoke") {
        read->limit = max_small_request;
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
    GError* error = nullptr;
    const gssize count = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, &error);
    if (read->alive.expired() || !*read->alive.lock()) {
        g_clear_error(&error);
        delete read;
        return;
    }
    if (count < 0) {
        const std::string reason = std::string("the call could not be read: ") + error->message;
        g_error_free(error);
        SchemeReply(read->request.get(), remote_origin(read->request.get()))
            .send(page_error_reply(std::nullopt, reason));
        delete read;
        return;
    }
    Bridge& bridge = *read->bridge;
    const auto taken =
        std::min(static_cast<std::size_t>(count), read->limit + 1 - read->text.size());
    if (bridge.bytes_in_flight_ + taken > max_bytes_in_flight) {
        SchemeReply(read->request.get(), remote_origin(read->request.get()))
            .send(page_error_reply(std::nullopt, "the host is busy: too many large calls at once"));
        delete read;
        return;
    }
    bridge.bytes_in_flight_ += taken;
    read->text.append(read->chunk.data(), taken);
    if (count == 0 || read->text.size() > read->limit) {
        read->bridge->handle(*read);
        delete read;
        return;
    }
    g_input_stream_read_async(G_INPUT_STREAM(stream), read->chunk.data(), read->chunk.size(),
                              G_PRIORITY_DEFAULT, nullptr, on_body_chunk, read);
}

void Bridge::handle(BodyRead& read) {
    WebKitURISchemeRequest* request = read.request.get();
    const Caller caller = caller_of(request);
    SchemeReply reply(request, caller.origin == PageOrigin::remote ? caller.url : std::string{});
    if (read.endpoint == "invoke") {
        router_.handle_message(read.text, caller, reply.as_reply_fn());
    } else if (read.endpoint == "features") {
        reply.send(services_->features(router_.authority(), caller).dump());
    } else if (services_->may_poll(router_.authority(), caller)) {
        deliveries_->poll(caller, read.text, std::move(reply));
    } else {
        // Only a page that may listen for something has anything to wait for.
        reply.send(R"({"items":[],"error":"nothing to wait for"})");
    }
}

}  // namespace platform::gtk
