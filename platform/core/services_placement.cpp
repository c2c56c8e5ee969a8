// The window-positioning service's page command: the calling window moved to a named place on
// its monitor (see placed_origin in geometry.hpp for where each place is).
#include <algorithm>
#include <array>
#include <utility>

#include "service_handlers.hpp"

namespace platform::core {

namespace {

constexpr std::array<std::pair<std::string_view, Position>, 9> position_names{{
    {"center", Position::center},
    {"top_left", Position::top_left},
    {"top_right", Position::top_right},
    {"bottom_left", Position::bottom_left},
    {"bottom_right", Position::bottom_right},
    {"top_center", Position::top_center},
    {"bottom_center", Position::bottom_center},
    {"left_center", Position::left_center},
    {"right_center", Position::right_center},
}};

constexpr ArgSpec position_arg{"position",       "VelmoriaPosition",
                               required,         "where on its monitor the window goes",
                               R"("top_right")", label_bytes};

constexpr std::string_view window_gone = "the calling window has gone";

constexpr std::string_view no_position = "no position called \"NAME\"";

void placement_move_to(ServiceState& state, const Call& call) {
    const Args args(call);
    const auto name = args.text(position_arg);
    if (!name) {
        return;
    }
    const auto found =
        std::ranges::find(position_names, *name, &std::pair<std::string_view, Position>::first);
    if (found == position_names.end()) {
        args.invalid(position_arg, filled(no_position, "NAME", *name));
        return;
    }
    Window* window = state.host.window(call->caller().window);
    if (window == nullptr) {
        call->reject(std::string(window_gone));
        return;
    }
    answer(call, state.host.move_window(*window, found->second));
}

constexpr const ArgSpec* move_args[] = {&position_arg};
constexpr CommandError move_errors[] = {
    {position_arg, no_position}, window_gone,
    "no monitor holds the window"};

constexpr CommandSpec rows[] = {
    {"placement:move_to", "Move the window to a named position", granted, placement_move_to,
     move_args, "null", "once the window's frame is at that place on its monitor", move_errors},
};

}  // namespace

std::span<const CommandSpec> placement_commands() {
    return rows;
}

}  // namespace platform::core
