#pragma once

#include <optional>
#include <string>

#include "platform/core/open_boxes.hpp"
#include "win.hpp"

namespace platform::win32 {

// A page's prompt: its message over a line of text to enter, with OK and Cancel. Runs modally on
// the calling (UI) thread, listed among `boxes` while it is open (its dismissal is Cancel); the
// text entered for OK, nullopt for Cancel or when the box could not be shown.
std::optional<std::string> show_prompt_box(HWND owner, const std::string& title,
                                           const std::string& message,
                                           const std::string& default_text, core::OpenBoxes& boxes);

}  // namespace platform::win32
