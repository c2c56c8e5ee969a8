/*
 * Forwards a window move to the app's registered positioner, or returns a failure when there is
 * none.
 */
#include "platform/app.hpp"

namespace platform {

Result<void> move_window(Window& window, Position position) {
    Positioner* positioner = window.app().positioner();
    if (positioner == nullptr) {
        return fail("the window-positioning service is not registered");
    }
    return positioner->move_window(window, position);
}

}  // namespace platform
