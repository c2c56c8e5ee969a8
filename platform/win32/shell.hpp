#pragma once

// Opening an address with the player's default handler (a browser, a mail program).

#include <string_view>

#include "platform/error.hpp"

namespace platform::win32 {

// Hands `address` to the shell as the one thing to open, never on a command line (where a
// program could read part of it as a switch or a second argument); does not wait.
Result<void> open_with_default_handler(std::string_view address);

}  // namespace platform::win32
