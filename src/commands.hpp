#pragma once

#include "platform/page_command.hpp"

namespace commands {

// The program's own page commands: answers "greet"; any other name is left to the platform.
bool handle_page_command(platform::PageCommand& command);

}  // namespace commands
