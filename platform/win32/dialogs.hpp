#pragma once

#include "platform/dialog.hpp"

namespace platform::win32 {

// Message boxes as task dialogs of the common controls, version 6 (bound through the
// executable's manifest).
class DialogsImpl final : public Dialogs {
  public:
    bool ask(const MessageBox& box) override;
    // Whether a box is waiting for the player's answer.
    bool asking() const { return open_boxes_ > 0; }

  private:
    int open_boxes_ = 0;
};

}  // namespace platform::win32
