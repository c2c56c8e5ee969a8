#include "platform/core/open_boxes.hpp"

#include <algorithm>
#include <utility>

namespace platform::core {

KeyRoute route_key_press(const Shortcut& shortcut, bool box_open) {
    if (!box_open) {
        return KeyRoute::handler;
    }
    return shortcut == Shortcut{modifier::none, Key::escape} ? KeyRoute::box : KeyRoute::nowhere;
}

OpenBoxes::Id OpenBoxes::open(std::function<void()> dismiss, std::string page_window) {
    const Id id = next_++;
    boxes_.push_back({id, std::move(dismiss), std::move(page_window)});
    return id;
}

bool OpenBoxes::page_box_open(std::string_view window) const {
    return !window.empty() && std::ranges::any_of(boxes_, [window](const Box& box) {
        return box.page_window == window;
    });
}

void OpenBoxes::close(Id id) {
    std::erase_if(boxes_, [id](const Box& box) { return box.id == id; });
}

// The box stays listed until its answer closes it: dismissing it may only ask for the answer.
bool OpenBoxes::dismiss_newest() {
    if (boxes_.empty()) {
        return false;
    }
    const auto dismiss = boxes_.back().dismiss;
    dismiss();
    return true;
}

// A dismissal may close its entry at once (or open nothing else), so the list is read first.
void OpenBoxes::dismiss_page_boxes(std::string_view window) {
    std::vector<std::function<void()>> dismissals;
    for (const Box& box : boxes_) {
        if (!window.empty() && box.page_window == window) {
            dismissals.push_back(box.dismiss);
        }
    }
    for (const auto& dismiss : dismissals) {
        dismiss();
    }
}

}  // namespace platform::core
