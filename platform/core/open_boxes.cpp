#include "platform/core/open_boxes.hpp"

#include <utility>

namespace platform::core {

KeyRoute route_key_press(const Shortcut& shortcut, bool box_open) {
    if (!box_open) {
        return KeyRoute::handler;
    }
    return shortcut == Shortcut{modifier::none, Key::escape} ? KeyRoute::box : KeyRoute::nowhere;
}

OpenBoxes::Id OpenBoxes::open(std::function<void()> dismiss) {
    const Id id = next_++;
    boxes_.push_back({id, std::move(dismiss)});
    return id;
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

}  // namespace platform::core
