/*
 * Works out on whose behalf a call arrives: the application's own page, a remote page, or nobody.
 * The origin reported for the calling document must equal that of the top-level page, so a frame
 * from another site cannot call under the top page's name. top_level_caller() feeds the same check
 * with an origin taken from the address itself.
 */
#include "platform/core/calling_document.hpp"

#include "platform/url.hpp"

namespace platform::core {

std::string origin_of(std::string_view address) {
    const UrlSplit parts = split_url(address);
    if (parts.scheme.empty() || parts.host_and_port.empty()) {
        return {};
    }
    return std::string(parts.scheme) + "://" + std::string(parts.host_and_port);
}

bool is_app_document(std::string_view app_origin, std::string_view address) {
    return address.starts_with(app_origin) && address.substr(app_origin.size()).starts_with('/');
}

std::optional<Caller> classify_caller(std::string_view app_origin, std::string_view window,
                                      const CallingDocument& document) {
    // Browsers write an opaque origin, such as a sandboxed frame's, as "null", which identifies no
    // site.
    if (!document.origin || document.origin->empty() || *document.origin == "null") {
        return std::nullopt;
    }
    const bool own = is_app_document(app_origin, document.top_level);
    const std::string top_origin = own ? std::string(app_origin) : origin_of(document.top_level);
    if (top_origin.empty() || *document.origin != top_origin) {
        return std::nullopt;
    }
    Caller caller;
    caller.window = std::string(window);
    caller.webview = caller.window;  // each window has one web view, named after it
    if (own) {
        caller.origin = PageOrigin::local;
    } else {
        caller.origin = PageOrigin::remote;
        caller.url = std::string(document.top_level);
    }
    return caller;
}

std::optional<Caller> top_level_caller(std::string_view app_origin, std::string_view window,
                                       std::string_view address) {
    const std::string origin = origin_of(address);
    // A remote address is refused here only when it lacks a scheme or a host.
    return classify_caller(app_origin, window, {origin, address});
}

}  // namespace platform::core
