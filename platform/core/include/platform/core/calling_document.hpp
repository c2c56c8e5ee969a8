#pragma once

// Who is calling: the calling document classified from what the engine reports about it, never
// from anything the page's script says. Only the top-level document of a window calls host
// commands: a frame is refused, whichever page it shows, because the page around it picks the
// frame's address and can overlay and drive it.

#include <optional>
#include <string>
#include <string_view>

#include "platform/command_authority.hpp"

namespace platform::core {

// The origin ("scheme://host[:port]") of an absolute address as the engine normalises it,
// user-info left out; empty when the address has no host (an opaque origin).
std::string origin_of(std::string_view address);

// Whether the engine-reported address of a document is one of the application's own pages:
// the application's origin exactly, followed by a path.
bool is_app_document(std::string_view app_origin, std::string_view address);

// What the engine reports about a call.
struct CallingDocument {
    // The calling document's origin; none when the engine gave none (or one it could not read).
    std::optional<std::string_view> origin;
    // The address of the window's current (committed) top-level document.
    std::string_view top_level;
};

// The caller for the authority, or none when the call does not come from the window's top-level
// document: no origin, an opaque one, or another origin than the top-level document's. The
// application's own pages are recognised by their origin alone (positive evidence); anything
// else is remote with the top-level document's full address.
std::optional<Caller> classify_caller(std::string_view app_origin, std::string_view window,
                                      const CallingDocument& document);

// The caller a window's top-level document at `address` is, where the engine vouches that the
// call (or box) comes from that document itself.
std::optional<Caller> top_level_caller(std::string_view app_origin, std::string_view window,
                                       std::string_view address);

}  // namespace platform::core
