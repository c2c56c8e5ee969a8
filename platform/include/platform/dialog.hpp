#pragma once

#include <string>

namespace platform {

enum class MessageKind { information, warning, error };

// A message box with an accept and a decline button; the accept button is the default.
struct MessageBox {
    std::string text;
    std::string caption;
    MessageKind kind = MessageKind::information;
    std::string accept_label = "OK";
    std::string decline_label = "Cancel";
};

// The dialog service.
class Dialogs {
  public:
    // Shows the box without an owner window and waits for the answer on the calling (UI)
    // thread: true for the accept button; false for decline, Escape or the box's close button.
    virtual bool ask(const MessageBox& box) = 0;

  protected:
    ~Dialogs() = default;
};

}  // namespace platform
