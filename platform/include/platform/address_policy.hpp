#pragma once

// Which addresses a page may have opened outside the web view. A page must never launch a
// local file or program through the system's default handler, so only web, mail and telephone
// addresses pass.

#include <string_view>

namespace platform {

// The shell service's open command: http and https addresses with a host, mailto and tel
// addresses; never a file, a plain path or any other scheme.
bool shell_may_open(std::string_view address);

// A link that a page without host commands opens in a new browsing context: http and https
// addresses only, opened as a browser's new tab would be.
bool opens_as_browser_tab(std::string_view address);

}  // namespace platform
