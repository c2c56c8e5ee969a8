#pragma once

// The program's own boxes (the close confirmation, the dialog service's boxes) and what the
// program's system-wide keys do while one is open. A system-wide key is taken before any window
// sees it, so the box would never get Escape, and F11 would change the window behind the box.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shortcuts.hpp"

namespace platform::core {

// Where a press of one of the program's system-wide keys goes.
enum class KeyRoute {
    handler,  // the keys' handler, as usual
    box,      // the newest open box, as its decline
    nowhere,  // dropped, with its release
};

// While a box is open, Escape (without modifiers) answers it and every other key does nothing.
KeyRoute route_key_press(const Shortcut& shortcut, bool box_open);

// The boxes open now, newest last. A backend opens an entry for each box it shows, with what
// answers that box as its decline (and, for a page's box, the label of the page's window), and
// closes it when the box has its answer.
class OpenBoxes {
  public:
    using Id = std::uint64_t;

    Id open(std::function<void()> dismiss, std::string page_window = {});
    void close(Id id);
    bool any() const { return !boxes_.empty(); }
    // Whether a page of the window has a box open.
    bool page_box_open(std::string_view window) const;
    // Answers the newest box as its decline; false when none is open.
    bool dismiss_newest();
    // Answers every box of the window's pages as its decline: their document has gone.
    void dismiss_page_boxes(std::string_view window);

  private:
    struct Box {
        Id id;
        std::function<void()> dismiss;
        std::string page_window;
    };
    std::vector<Box> boxes_;
    Id next_ = 1;
};

// Keeps a box's entry open for as long as it lives.
class OpenBox {
  public:
    OpenBox(OpenBoxes& boxes, std::function<void()> dismiss, std::string page_window = {})
        : boxes_(boxes), id_(boxes.open(std::move(dismiss), std::move(page_window))) {}
    ~OpenBox() { boxes_.close(id_); }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;

  private:
    OpenBoxes& boxes_;
    OpenBoxes::Id id_;
};

}  // namespace platform::core
