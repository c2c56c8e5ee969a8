#include "setup.hpp"

#include <string>

#include "tray.hpp"
#include "velmoria/config.hpp"

namespace setup {

platform::Result<void> setup(platform::App& app) {
    platform::Window* window = app.window(config::main_window_label);
    if (window == nullptr) {
        return platform::fail("no window labelled \"" + std::string(config::main_window_label) +
                              "\"");
    }
    // The window was created hidden so that the player only ever sees it centred; a failure to
    // centre or to show is cosmetic and start-up goes on.
    static_cast<void>(platform::move_window(*window, platform::Position::center));
    static_cast<void>(window->show());
    return tray::create_tray(app);
}

}  // namespace setup
