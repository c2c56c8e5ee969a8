// Page shortcuts as hotkeys of the application's message window.
#include "services_hotkeys.hpp"

#include "app.hpp"

namespace platform::win32 {

Result<void> PageHotkeys::grab(const core::HotkeyRequest& request) {
    return keys_.grab(request.shortcut, request.text,
                      [this, alive = std::weak_ptr(alive_)](const Shortcut& shortcut, bool pressed) {
                          if (pressed) {
                              report(shortcut, true);
                              return;
                          }
                          app_.post([this, alive, shortcut] {
                              if (!alive.expired()) {
                                  report(shortcut, false);
                              }
                          });
                      });
}

}  // namespace platform::win32
