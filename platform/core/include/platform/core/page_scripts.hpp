#pragma once

// The page-side scripts: the host's page API (window.velmoriaHost) and each service's part,
// installed at the start of every document of every frame.

#include <span>
#include <string>
#include <string_view>

#include "platform/plugins.hpp"

namespace platform::core {

// The application's own origin. Its scheme serves the built-in content and carries the pages'
// calls to the host.
inline constexpr std::string_view app_scheme = "velmoria";
inline constexpr std::string_view app_origin = "velmoria://app";

// Where on the application's origin the pages' calls go: POST requests to
// "<channel>invoke" (a call), "<channel>features" (which of the dialog, shell and notification
// services the calling page may use) and "<channel>poll" (a wait for what the host has to
// deliver to the page), each carrying the header below, which a navigation or a form cannot set.
inline constexpr std::string_view channel_path = "/__velmoria/";
inline constexpr std::string_view call_header = "Velmoria-Call";

// How the page script reaches the host.
enum class PageTransport {
    // POST requests on the application's own scheme (the channel above); blocking calls work.
    scheme_requests,
    // The web view's message channel (window.chrome.webview); calls never block.
    web_messages,
};

// The whole script for a page: the page API over the given transport with the parts of the
// given services, in order.
std::string page_script(std::span<const PluginKind> plugins,
                        PageTransport transport = PageTransport::scheme_requests);

}  // namespace platform::core
