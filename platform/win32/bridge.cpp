#include "bridge.hpp"

#include <shlwapi.h>

#include <charconv>
#include <vector>

#include "app.hpp"
#include "com.hpp"
#include "platform/address_policy.hpp"
#include "platform/content.hpp"
#include "platform/core/calling_document.hpp"
#include "platform/core/page_boxes.hpp"
#include "platform/core/page_scripts.hpp"
#include "platform/core/recovery.hpp"
#include "platform/page_message.hpp"
#include "services.hpp"
#include "text.hpp"

namespace platform::win32 {

namespace {

using nlohmann::json;

// A message carries the call as escaped JSON text inside the envelope, which at worst doubles
// it, besides the token and the sequence number.
constexpr std::size_t max_message_chars = 2 * (max_page_message_bytes + 1) + 4096;

std::optional<PageEnvelope> read_envelope(std::string_view message) {
    const json envelope = json::parse(message, nullptr, false);
    if (!envelope.is_object()) {
        return std::nullopt;
    }
    const auto frame = envelope.find("frame");
    const auto sequence = envelope.find("sequence");
    const auto path = envelope.find("path");
    const auto body = envelope.find("body");
    const auto end = envelope.end();
    if (frame == end || !frame->is_string() || sequence == end || !sequence->is_number_integer() ||
        path == end || !path->is_string() || body == end || !body->is_string() ||
        !core::Deliveries::valid_frame(frame->get_ref<const std::string&>())) {
        return std::nullopt;
    }
    return PageEnvelope{frame->get<std::string>(), sequence->get<std::int64_t>(),
                        path->get<std::string>(), body->get<std::string>()};
}

std::string answer(const PageEnvelope& envelope, std::string body) {
    return json{
        {"frame", envelope.frame}, {"sequence", envelope.sequence}, {"body", std::move(body)}}
        .dump(-1, ' ', false, json::error_handler_t::replace);
}

// Answers a request of the page API: a call goes to the router, or is refused outright when
// there is no caller (a frame's); a features request hears what the caller may use.
void answer_request(const CommandRouter& router, const core::Services& services,
                    const PageEnvelope& envelope, const std::optional<Caller>& caller,
                    const ReplyFn& reply) {
    if (envelope.path == "invoke" && caller) {
        router.handle_message(envelope.body, *caller, reply);
    } else if (envelope.path == "invoke") {
        CommandRouter::refuse_message(envelope.body, reply);
    } else if (envelope.path == "features") {
        reply(services.features(router.authority(), caller.value_or(Caller{})).dump());
    } else {
        reply(page_error_reply(std::nullopt, "no such part of the page API: " + envelope.path));
    }
}

// The page API's request in a message the engine hands over, if it is one.
std::optional<PageEnvelope> read_request(wv2::ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR text = nullptr;
    if (FAILED(args->TryGetWebMessageAsString(&text))) {
        return std::nullopt;  // not a string: not the page script's
    }
    const std::wstring message = take_co_string(text);
    if (message.size() > max_message_chars) {
        return std::nullopt;
    }
    return read_envelope(narrow(message));  // none: nothing names the document to answer
}

std::string page_script_for(const AppImpl& app) {
    std::vector<PluginKind> plugins;
    for (const Plugin& plugin : app.assembly().plugins) {
        plugins.push_back(plugin.kind);
    }
    std::string script = core::page_script(plugins, core::PageTransport::web_messages);
    if (!app.context().config.global_page_api) {
        // Only the application's own pages get the page API.
        script = "if (location.origin === " + json(std::string(app_origin)).dump() + ") {\n" +
                 script + "}\n";
    }
    return script;
}

std::wstring response_headers(std::string_view content_type) {
    std::string type(content_type);
    if (type.starts_with("text/") || type == "image/svg+xml" || type == "application/json") {
        type += "; charset=utf-8";
    }
    return widen("Content-Type: " + type + "\r\nCache-Control: no-store");
}

}  // namespace

std::optional<Caller> caller_from(std::string_view window, std::string_view source) {
    return core::top_level_caller(app_origin, window, source);
}

bool is_app_page(std::string_view address) {
    return core::is_app_document(app_origin, address);
}

// --- deliveries --------------------------------------------------------------------------------

// Word of what was dropped goes with the next item that fits: a page that reads nothing gets no
// stream of messages that say so.
void PostedDeliveries::arrived(const std::string& frame, const Caller& page) {
    if (queue().has_items(frame)) {
        post_to_page(app_, page.window, queue().send(frame));
    }
}

void PostedDeliveries::delivered(std::string_view frame, std::string_view body) {
    std::uint64_t count = 0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), count);
    if (error == std::errc{} && end == body.data() + body.size()) {
        queue().delivered(frame, count);
    }
}

void PostedDeliveries::forget_window(std::string_view window) {
    document_committed(window);
}

// --- the bridge --------------------------------------------------------------------------------

Bridge::Bridge(AppImpl& app)
    : app_(app),
      deliveries_(app.deliveries()),
      host_(app.host()),
      services_(host_, deliveries_),
      router_(app.assembly().page_command, CommandAuthority(app.context().permissions),
              [this](const std::shared_ptr<RoutedCommand>& call) { services_.dispatch(call); }),
      script_(widen(page_script_for(app))) {}

Bridge::~Bridge() = default;

HRESULT Bridge::attach(WebViewImpl& view, wv2::ICoreWebView2* core,
                       wv2::ICoreWebView2Environment* environment,
                       std::function<void(HRESULT)> script_added) {
    LPWSTR version = nullptr;
    if (SUCCEEDED(environment->get_BrowserVersionString(&version))) {
        host_.set_engine_version(narrow(take_co_string(version)));
    }
    auto received = make_handler<wv2::ICoreWebView2WebMessageReceivedEventHandler>(
        [this, &view](wv2::ICoreWebView2*, wv2::ICoreWebView2WebMessageReceivedEventArgs* args) {
            receive(view, args);
            return S_OK;
        });
    wv2::EventToken token{};
    if (HRESULT hr = core->add_WebMessageReceived(received.Get(), &token); FAILED(hr)) {
        return hr;
    }
    if (HRESULT hr = take_frame_messages(core); FAILED(hr)) {
        return hr;
    }
    const std::wstring own_pages = widen(std::string(app_origin) + "/*");
    if (HRESULT hr =
            core->AddWebResourceRequestedFilter(own_pages.c_str(), wv2::web_resource_context_all);
        FAILED(hr)) {
        return hr;
    }
    auto new_window = make_handler<wv2::ICoreWebView2NewWindowRequestedEventHandler>(
        [this](wv2::ICoreWebView2*, wv2::ICoreWebView2NewWindowRequestedEventArgs* args) {
            open_new_window(args);
            return S_OK;
        });
    if (HRESULT hr = core->add_NewWindowRequested(new_window.Get(), &token); FAILED(hr)) {
        return hr;
    }
    auto script_dialog = make_handler<wv2::ICoreWebView2ScriptDialogOpeningEventHandler>(
        [this, &view](wv2::ICoreWebView2*, wv2::ICoreWebView2ScriptDialogOpeningEventArgs* args) {
            open_script_dialog(view, args);
            return S_OK;
        });
    if (HRESULT hr = core->add_ScriptDialogOpening(script_dialog.Get(), &token); FAILED(hr)) {
        return hr;
    }
    ComPtr<wv2::ICoreWebView2Environment> env(environment);
    auto requested = make_handler<wv2::ICoreWebView2WebResourceRequestedEventHandler>(
        [this, env](wv2::ICoreWebView2*, wv2::ICoreWebView2WebResourceRequestedEventArgs* args) {
            serve(env.Get(), args);
            return S_OK;
        });
    if (HRESULT hr = core->add_WebResourceRequested(requested.Get(), &token); FAILED(hr)) {
        return hr;
    }
    auto added =
        make_handler<wv2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
            [script_added = std::move(script_added)](HRESULT error, LPCWSTR) {
                script_added(error);
                return S_OK;
            });
    return core->AddScriptToExecuteOnDocumentCreated(script_.c_str(), added.Get());
}

// A frame's messages come to the frame's own event, which runtimes before frames were reported
// (ICoreWebView2_4) lack: there a frame cannot post to the host at all.
HRESULT Bridge::take_frame_messages(wv2::ICoreWebView2* core) {
    ComPtr<wv2::ICoreWebView2_4> frames;
    if (FAILED(core->QueryInterface(wv2::ICoreWebView2_4::iid,
                                    reinterpret_cast<void**>(frames.GetAddressOf())))) {
        return S_OK;
    }
    auto created = make_handler<wv2::ICoreWebView2FrameCreatedEventHandler>(
        [this](wv2::ICoreWebView2*, wv2::ICoreWebView2FrameCreatedEventArgs* args) {
            ComPtr<wv2::ICoreWebView2Frame> frame;
            ComPtr<wv2::ICoreWebView2Frame2> messages;
            if (FAILED(args->get_Frame(frame.GetAddressOf())) ||
                FAILED(frame->QueryInterface(wv2::ICoreWebView2Frame2::iid,
                                             reinterpret_cast<void**>(messages.GetAddressOf())))) {
                return S_OK;
            }
            auto received = make_handler<wv2::ICoreWebView2FrameWebMessageReceivedEventHandler>(
                [this](wv2::ICoreWebView2Frame* sender,
                       wv2::ICoreWebView2WebMessageReceivedEventArgs* message) {
                    receive_from_frame(sender, message);
                    return S_OK;
                });
            wv2::EventToken token{};
            messages->add_WebMessageReceived(received.Get(), &token);
            return S_OK;
        });
    wv2::EventToken token{};
    return frames->add_FrameCreated(created.Get(), &token);
}

// Settings made now apply to the document to come: the engine's own alert and confirm are off
// where the dialog service shows them instead.
void Bridge::navigation_started(WebViewImpl& view, const std::string& address) {
    const auto caller = caller_from(view.window().label(), address);
    view.use_engine_script_dialogs(!caller || !shows_page_boxes(*caller));
}

// Until now the old document was there and answering (a navigation may also never commit: a
// download, a 204 answer); now it has gone, with its listeners, keys and resources.
void Bridge::document_started(WebViewImpl& view) {
    tokens_.document_started(view.window().label());
    deliveries_.forget_window(view.window().label());
    host_.documents_gone();
    services_.documents_gone(view.window().label());
}

bool Bridge::shows_page_boxes(const Caller& caller) const {
    return core::shows_page_boxes(services_, router_.authority(), caller);
}

// Takes the message's request and the engine's word on who sent it, then handles it from the
// message loop: a service may open a modal box, which must not run inside the engine's callback.
// A message whose document has gone (the engine handed it over after the next document came) is
// neither run nor answered.
void Bridge::receive(WebViewImpl& view, wv2::ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR source = nullptr;
    if (FAILED(args->get_Source(&source))) {
        return;
    }
    const std::string address = narrow(take_co_string(source));
    auto envelope = read_request(args);
    if (!envelope) {
        return;
    }
    const std::string window(view.window().label());
    const auto document = tokens_.document_of(window, envelope->frame);
    if (!document) {
        return;
    }
    app_.post([this, window, document = *document, caller = caller_from(window, address),
               envelope = std::move(*envelope)] { handle(window, document, caller, envelope); });
}

void Bridge::handle(const std::string& window, core::DocumentTokens::Document document,
                    const std::optional<Caller>& caller, const PageEnvelope& envelope) {
    if (envelope.path == "delivered") {
        // The page's word on what it has had, which frees room in its bound; never answered.
        if (caller && deliveries_.claim(envelope.frame, *caller)) {
            deliveries_.delivered(envelope.frame, envelope.body);
        }
        return;
    }
    // Whatever document is top-level gets what is posted to the web view: an answer for a
    // document that has gone (a dialog's answer after a navigation) is dropped, not handed to
    // the page that came next.
    auto reply = [this, window, document, envelope](std::string body) {
        app_.post([this, window, document, text = answer(envelope, std::move(body))]() mutable {
            if (tokens_.current(window, document)) {
                post_to_page(app_, window, std::move(text));
            }
        });
    };
    answer_request(router_, services_, envelope, caller, reply);
}

// Only the top-level document calls host commands: a frame's page (one the page around it picks,
// and can overlay and drive) has each call refused as not allowed, answered to the frame itself.
void Bridge::receive_from_frame(wv2::ICoreWebView2Frame* frame,
                                wv2::ICoreWebView2WebMessageReceivedEventArgs* args) {
    ComPtr<wv2::ICoreWebView2Frame2> target;
    const auto envelope = read_request(args);
    if (!envelope ||
        FAILED(frame->QueryInterface(wv2::ICoreWebView2Frame2::iid,
                                     reinterpret_cast<void**>(target.GetAddressOf())))) {
        return;
    }
    answer_request(
        router_, services_, *envelope, std::nullopt,
        [target, envelope = *envelope](std::string body) {
            target->PostWebMessageAsString(widen(answer(envelope, std::move(body))).c_str());
        });
}

// A link or script that opens a new browsing context. The window opens no second web view: a
// page that may use the shell sends its links to the default handler itself (its page script);
// for any other page a web address the player clicked opens there as a browser's new tab would,
// and anything else is dropped.
void Bridge::open_new_window(wv2::ICoreWebView2NewWindowRequestedEventArgs* args) {
    args->put_Handled(TRUE);
    LPWSTR uri = nullptr;
    BOOL user_initiated = FALSE;
    if (FAILED(args->get_Uri(&uri))) {
        return;
    }
    const std::string address = narrow(take_co_string(uri));
    if (SUCCEEDED(args->get_IsUserInitiated(&user_initiated)) && user_initiated &&
        opens_as_browser_tab(address)) {
        static_cast<void>(app_.open_address(address));
    }
}

void Bridge::serve(wv2::ICoreWebView2Environment* environment,
                   wv2::ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<wv2::ICoreWebView2WebResourceRequest> request;
    LPWSTR uri = nullptr;
    LPWSTR method = nullptr;
    if (FAILED(args->get_Request(request.GetAddressOf())) || FAILED(request->get_Uri(&uri))) {
        return;
    }
    const std::string address = narrow(take_co_string(uri));
    if (FAILED(request->get_Method(&method))) {
        return;
    }
    const std::string verb = narrow(take_co_string(method));
    if (!is_app_page(address)) {
        return;  // not the application's: the engine goes on as usual
    }
    ContentResponse response;
    if (verb == "GET" || verb == "HEAD") {
        response = core::serve_app_page(app_.context().content, address.substr(app_origin.size()));
    } else {
        const std::string_view text = "method not allowed";
        response = ContentResponse{405, "text/plain", {text.begin(), text.end()}};
    }
    ComPtr<IStream> body;
    body.Attach(SHCreateMemStream(response.body.data(), static_cast<UINT>(response.body.size())));
    if (!body) {
        return;
    }
    const std::wstring reason = response.status == 200   ? L"OK"
                                : response.status == 404 ? L"Not Found"
                                : response.status == 405 ? L"Method Not Allowed"
                                                         : L"Internal Server Error";
    ComPtr<wv2::ICoreWebView2WebResourceResponse> answer;
    if (SUCCEEDED(environment->CreateWebResourceResponse(
            body.Get(), response.status, reason.c_str(),
            response_headers(response.content_type).c_str(), answer.GetAddressOf()))) {
        args->put_Response(answer.Get());
    }
}

void post_to_page(AppImpl& app, std::string_view window, std::string_view message) {
    if (WindowImpl* target = app.win_window(window)) {
        target->web_view().post_message(message);
    }
}

}  // namespace platform::win32
