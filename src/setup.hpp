#pragma once

#include "platform/app.hpp"

namespace setup {

// Runs once the game window exists: centres it, then shows it.
platform::Result<void> setup(platform::App& app);

}  // namespace setup
