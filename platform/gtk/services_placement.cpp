// The window-positioning service's move on GTK: the calling page's window moved as the start-up
// centring moves it.
#include "services.hpp"

namespace platform::gtk {

Result<void> GtkServices::place_window(std::string_view window_label, Position position) {
    WindowImpl* window = app_.gtk_window(window_label);
    if (window == nullptr || window->widget() == nullptr) {
        return fail("the calling window has gone");
    }
    return move_to(*window, position);
}

}  // namespace platform::gtk
