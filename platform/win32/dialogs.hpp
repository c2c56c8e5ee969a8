#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/open_boxes.hpp"
#include "platform/dialog.hpp"
#include "win.hpp"

namespace platform::win32 {

// A message box as a task dialog of the common controls, version 6 (bound through the
// executable's manifest).
struct TaskBox {
    // Centred on its owner, which it disables while it is open; centred on the screen without.
    HWND owner = nullptr;
    std::string title;
    std::string text;
    MessageKind kind = MessageKind::information;
    // The buttons' labels, left to right, and which one Enter picks.
    std::vector<std::string> buttons;
    std::size_t default_button = 0;
    // A page's box is listed under its window's label, so that it goes with the page.
    std::string page_window;
};

// Runs the box modally on the calling (UI) thread, listed among `boxes` while it is open (its
// dismissal picks its last button); the index of the button chosen, or nullopt when the box was
// cancelled (Escape or its close button) or could not be shown.
std::optional<std::size_t> show_task_box(const TaskBox& box, core::OpenBoxes& boxes);


}  // namespace platform::win32
