#pragma once

// The pages' side door to the host on WebView2: the page script installed in every document,
// the pages' command calls carried as web messages, the built-in content served to the
// application's own origin, and the new windows pages ask for.
//
// Only a top-level document's messages reach the web view's message event (a frame's go to the
// frame's own, where every call is refused), and the engine reports with each message the
// address of the document that sent it. So the calling page is known from the engine alone; what
// a message says of itself names only the document's token and the call's sequence number,
// which route the answer back, to that document only.

#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/command_router.hpp"
#include "platform/core/document_tokens.hpp"
#include "platform/core/services.hpp"
#include "webview2.hpp"
#include "win.hpp"

namespace platform::win32 {

class AppImpl;
class WebViewImpl;
class WinServiceHost;

// The application's own origin. A ".localhost" name never reaches the network, and the engine
// treats its https pages as a secure context.
inline constexpr std::string_view app_origin = "https://velmoria.localhost";

// A request of the page API as the page script posts it: {"frame", "sequence", "path", "body"}.
struct PageEnvelope {
    std::string frame;  // the document's token
    std::int64_t sequence = 0;
    std::string path;
    std::string body;
};

// Whether the engine-reported address of a document is one of the application's own pages.
bool is_app_page(std::string_view address);

// The caller a top-level document of the window's web view is, from the address the engine
// reports for it; none for a document without an origin.
std::optional<Caller> caller_from(std::string_view window, std::string_view source);

// What the host delivers to pages' callbacks, posted to the document that registered them as
// soon as it comes. What a page was sent counts against its document's bound until its script
// says it has had it. A document's tokens last until the next document of its web view comes.
class PostedDeliveries final : public core::QueuedDeliveries {
  public:
    explicit PostedDeliveries(AppImpl& app) : app_(app) {}
    ~PostedDeliveries() = default;
    PostedDeliveries(const PostedDeliveries&) = delete;
    PostedDeliveries& operator=(const PostedDeliveries&) = delete;

    // The document's page has had `body` (a count) of the items sent to it in all.
    void delivered(std::string_view frame, std::string_view body);
    // The window's web view has another top-level document: the old one's tokens go.
    void forget_window(std::string_view window);

  private:
    void arrived(const std::string& frame, const Caller& page) override;

    AppImpl& app_;
};

class Bridge {
  public:
    explicit Bridge(AppImpl& app);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Takes the web view's pages' calls, serves the built-in content to it and adds the page
    // script, whose completion `script_added` hears; before the web view's first navigation.
    HRESULT attach(WebViewImpl& view, wv2::ICoreWebView2* core,
                   wv2::ICoreWebView2Environment* environment,
                   std::function<void(HRESULT)> script_added);
    // The web view starts a navigation to another top-level document, at `address`; the old
    // document stays until the new one comes, and may stay for good.
    void navigation_started(WebViewImpl& view, const std::string& address);
    // The new top-level document has come (the navigation committed): the old one has gone.
    void document_started(WebViewImpl& view);

  private:
    void receive(WebViewImpl& view, wv2::ICoreWebView2WebMessageReceivedEventArgs* args);
    void handle(const std::string& window, core::DocumentTokens::Document document,
                const std::optional<Caller>& caller, const PageEnvelope& envelope);
    HRESULT take_frame_messages(wv2::ICoreWebView2* core);
    void receive_from_frame(wv2::ICoreWebView2Frame* frame,
                            wv2::ICoreWebView2WebMessageReceivedEventArgs* args);
    void open_new_window(wv2::ICoreWebView2NewWindowRequestedEventArgs* args);
    // Whether the page's alert and confirm are the dialog service's boxes.
    bool shows_page_boxes(const Caller& caller) const;
    void open_script_dialog(WebViewImpl& view,
                            wv2::ICoreWebView2ScriptDialogOpeningEventArgs* args);
    void serve(wv2::ICoreWebView2Environment* environment,
               wv2::ICoreWebView2WebResourceRequestedEventArgs* args);

    AppImpl& app_;
    PostedDeliveries& deliveries_;
    WinServiceHost& host_;
    core::Services services_;
    CommandRouter router_;
    std::wstring script_;
    // Which document of its window each call comes from, and whether it is still there.
    core::DocumentTokens tokens_;
};

// Sends a message to the page in the window's web view, if the window is still there.
void post_to_page(AppImpl& app, std::string_view window, std::string_view message);

}  // namespace platform::win32
