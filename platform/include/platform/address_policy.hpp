#pragma once

// Which addresses a page may have opened outside the web view. A page must never launch a
// local file or program through the system's default handler, so only web, mail and telephone
// addresses pass.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// What the shell service's open command hands to the system's default handler, or nothing when
// a page may not have the address opened: http and https addresses with a host as they are; a
// mailto address reduced to its recipients and its subject, body, cc and bcc fields; a tel
// address reduced to the number. Never a file, a plain path or any other scheme.
std::optional<std::string> address_to_open(std::string_view address);

// A link that a page without host commands opens in a new browsing context: http and https
// addresses only, opened as a browser's new tab would be.
bool opens_as_browser_tab(std::string_view address);

}  // namespace platform
