#pragma once

// The stand-in engine's line to the script host (script_host.js, under Node.js on the Linux
// side), which runs the page scripts for real: the engine reports each document, the document
// scripts in effect, what the program posts to the page and the scripts it executes there; the
// host answers with what the page posts, the navigations it starts and the scripts' results.
// All of it on the UI thread: the host's words are read from the message loop.
//
// FAKE_WEBVIEW2_SCRIPT_HOST=PORT names the host, listening on 127.0.0.1:PORT. Without it every
// call here does nothing.

#include <functional>
#include <string>

namespace script_host {

// What a document of the host does in its web view. Texts are UTF-8.
struct Page {
    std::function<void(const std::string& text)> post;  // the page posts a string
    std::function<void(const std::string& json)> post_other;  // any other value, as JSON
    std::function<void(const std::string* url)> navigate;  // null: a reload
};

bool active();

// A document script whose completion has been delivered: it runs in the view's later documents.
void add_script(const void* view, const std::string& script);

// The view's new document (the one before is gone); an error page runs no document script.
void document_created(const void* view, const std::string& url, bool error_page, Page page);

// The view's document is gone with no new one (its render process ended, the view closed).
void document_gone(const void* view);

// The program posts `text` to the view's document.
void deliver(const void* view, const std::string& text);

// Runs `script` in the view's document; `done` gets its result as JSON, "null" when it has none.
void execute(const void* view, const std::string& script,
             std::function<void(const std::string& json)> done);

}  // namespace script_host
