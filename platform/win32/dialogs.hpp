#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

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
    // The buttons' labels, left to right; the first is the default.
    std::vector<std::string> buttons;
};

// Runs the box modally on the calling (UI) thread; the index of the button chosen, or nullopt
// when the box was cancelled (Escape or its close button) or could not be shown.
std::optional<std::size_t> show_task_box(const TaskBox& box);

class DialogsImpl final : public Dialogs {
  public:
    bool ask(const MessageBox& box) override;
    // Whether a box is waiting for the player's answer.
    bool asking() const { return open_boxes_ > 0; }

  private:
    int open_boxes_ = 0;
};

}  // namespace platform::win32
