#pragma once

// Starting other programs: always with an argument vector made into one correctly quoted
// command line, never through a command interpreter.

#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace platform::win32 {

// Quotes one argument so that the standard command-line parsing (CommandLineToArgvW and the C
// runtime) reads it back unchanged.
std::wstring quote_argument(std::wstring_view argument);

// Starts the Windows shell ("explorer") with `address` as its one argument, which opens the
// address in the player's default browser; does not wait for it.
Result<void> open_in_explorer(std::string_view address);

}  // namespace platform::win32
