#pragma once

#include <string_view>

#include "platform/context.hpp"

namespace config {

// The label by which every part of the program finds the game window.
inline constexpr std::string_view main_window_label = "main";

// The compiled-in application record.
platform::Config app_config();

// The 32 x 32 RGBA icon every window without an icon of its own shows.
const platform::ImagePixels& default_window_icon();

}  // namespace config
