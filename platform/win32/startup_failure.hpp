#pragma once

// A start-up that fails is told to the player in a message box before the process ends: a
// windowed program's error stream goes nowhere, and without the box a double click on the
// program would seem to do nothing.

#include <string_view>

#include "platform/error.hpp"

namespace platform::win32 {

// Where a player gets the web-view runtime when it is missing.
inline constexpr std::string_view runtime_download_address =
    "https://developer.microsoft.com/microsoft-edge/webview2/";

// A box that says, in Chinese then English, why the program must end, with the error; blocks
// until the player has answered it. `product` is its caption.
void show_fatal_error(std::string_view product, std::string_view chinese, std::string_view english,
                      const Error& error);

// The start-up's failure, with where to get the runtime when it is missing.
void show_startup_failure(std::string_view product, const Error& error);

}  // namespace platform::win32
