#pragma once

#include "platform/app.hpp"

namespace setup {

// Runs once the game window exists: centres it, shows it and builds the tray.
platform::Result<void> setup(platform::App& app);

}  // namespace setup
