#pragma once

// A page's own alert and confirm, where the page may use the dialog service: the engine hands
// them over (Windows' ScriptDialogOpening, WebKit's script-dialog) and they are shown as the
// dialog service's boxes, through the same command a page could call.

#include <string_view>

#include "platform/command_router.hpp"
#include "platform/core/services.hpp"

namespace platform::core {

enum class PageBoxKind { alert, confirm };

// Whether the caller's alert and confirm are the dialog service's boxes.
bool shows_page_boxes(const Services& services, const CommandAuthority& authority,
                      const Caller& caller);

// The box's command (dialog:message or dialog:confirm) with the engine's text, cut to a box's
// length.
PageRequest page_box_request(PageBoxKind kind, std::string_view message);

// Whether the command's answer accepts the box (confirm's OK).
bool page_box_accepted(std::string_view reply);

}  // namespace platform::core
