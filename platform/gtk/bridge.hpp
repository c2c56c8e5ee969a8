#pragma once

// The pages' side door to the host: the application's own scheme, which serves the built-in
// content and carries the pages' command calls, and the page script installed in every frame.
//
// Why calls travel over the scheme rather than as script messages: the engine tells a script
// message's handler nothing about the frame that sent it, while every request it makes on a
// page's behalf carries the Origin header it sets itself (none on a same-origin request from the
// scheme's own pages). So the calling frame is known from the engine alone: a frame of another
// origin inside a permitted page is that other origin, whatever it writes. A navigation or a form
// cannot add the call header the channel requires, so only scripts reach the channel, and the
// engine's Origin comes with them.
//
// Only a window's top-level document calls host commands: a call counts when its Origin is that
// of the document the window last committed. A frame of another origin (or an opaque one, or
// none) is refused before its body is read; a frame of the top-level document's own origin is
// that document's to script anyway, so it speaks for it.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend.hpp"
#include "gobject.hpp"
#include "platform/command_router.hpp"

namespace platform::core {
class Services;
}  // namespace platform::core

namespace platform::gtk {

class GtkServices;
class PolledDeliveries;

// Answers one scheme request with a JSON reply, once; later answers are ignored. Safe to call
// from any thread (the answer is handed to the UI thread) and after the page or its web view
// has gone (the engine then drops the answer).
class SchemeReply {
  public:
    SchemeReply(WebKitURISchemeRequest* request, std::string allow_origin);
    void send(std::string json);
    ReplyFn as_reply_fn();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

class Bridge {
  public:
    // Registers the application's scheme on the web context (served from now on).
    Bridge(AppImpl& app, WebKitWebContext* web_context);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Installs the page script in the window's web view, in every frame of every page (only the
    // application's own pages when the global page API is off), and lets links that a page opens
    // in a new browsing context go where the page may send them.
    void attach(WindowImpl& window);

    // The calling document as the engine reports it, for a request from the view; none unless it
    // is the window's current top-level document.
    std::optional<Caller> caller_of(WebKitURISchemeRequest* request) const;

    const CommandRouter& router() const { return router_; }
    core::Services& services() { return *services_; }

  private:
    struct BodyRead;
    struct Held;
    // A window's committed top-level document.
    struct TopDocument {
        std::string address;
        std::uint64_t generation = 0;
    };

    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent load, gpointer self);
    // The key of the document's budget of call data being read.
    std::string budget_of(const std::optional<Caller>& caller) const;
    static void on_request(WebKitURISchemeRequest* request, gpointer self);
    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog,
                                     gpointer self);
    static void on_body_chunk(GObject* stream, GAsyncResult* result, gpointer data);
    void serve_content(WebKitURISchemeRequest* request);
    void receive(WebKitURISchemeRequest* request, std::string endpoint);
    void handle(BodyRead& read);
    void route(std::string text, const Caller& caller, SchemeReply reply,
               std::unique_ptr<Held> held);

    AppImpl& app_;
    // The shared services over the application's host.
    PolledDeliveries& deliveries_;
    GtkServices& host_;
    std::unique_ptr<core::Services> services_;
    CommandRouter router_;
    std::string script_;
    // Checked by a body read that finishes after the bridge has gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Window label -> its top-level document now.
    std::map<std::string, TopDocument, std::less<>> documents_;
    // Call data being read or parsed, per document (see budget_of).
    std::map<std::string, std::size_t> bytes_in_flight_;
    std::vector<SignalConnection> signals_;
};

}  // namespace platform::gtk
