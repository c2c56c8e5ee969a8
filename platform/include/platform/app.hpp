#pragma once

#include <chrono>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/context.hpp"
#include "platform/dialog.hpp"
#include "platform/error.hpp"
#include "platform/page_command.hpp"
#include "platform/plugins.hpp"
#include "platform/shortcuts.hpp"
#include "platform/tray.hpp"
#include "platform/window.hpp"

namespace platform {

class App;

// Handlers are plain functions: they capture nothing and get what they need as arguments.
using SetupFn = Result<void> (*)(App&);
using WindowEventFn = void (*)(Window&, WindowEvent&);
using PageLoadFn = void (*)(WebView&, const PageLoadEvent&);
// Returns whether the handler recognised the command; unrecognised ones are rejected.
using PageCommandFn = bool (*)(PageCommand&);

// The running application. Owns every window and service it created until the process ends.
class App {
  public:
    virtual const Context& context() const = 0;
    virtual Window* window(std::string_view label) = 0;
    // The window-positioning service, or null when it was not registered.
    virtual Positioner* positioner() = 0;
    // The dialog service, or null when it was not registered.
    virtual Dialogs* dialogs() = 0;
    // Ends the event loop; the process then exits with `code`.
    virtual void exit(int code) = 0;
    // Registers the service's keys system-wide; fails when one cannot be registered (another
    // program holds it). From then on presses and releases reach its handler on the UI thread.
    virtual Result<void> add_shortcut_service(ShortcutService service) = 0;
    // Blocks the calling thread.
    virtual void wait(std::chrono::milliseconds duration) = 0;

    // A plain entry, and a check entry whose mark the menu flips itself when chosen.
    virtual Result<MenuLayout> create_menu_entry(std::string_view id, std::string_view label,
                                                 bool enabled) = 0;
    virtual Result<MenuLayout> create_check_entry(std::string_view id, std::string_view label,
                                                  bool enabled, bool checked) = 0;
    // A menu of the entries, in order, for a tray icon's options.
    virtual Result<MenuLayout> create_menu(std::vector<MenuLayout> entries) = 0;
    // Shows the icon in the notification area; it lives until the application exits.
    virtual Result<void> add_tray_icon(TrayIconOptions options) = 0;
    // A registered tray icon, or null.
    virtual TrayIcon* tray_icon(std::string_view id) = 0;
    // Opens a web address with the system's default handler, without waiting for it.
    virtual Result<void> open_address(std::string_view address) = 0;

  protected:
    ~App() = default;
};

// Moves a window with the registered window-positioning service.
Result<void> move_window(Window& window, Position position);

// What the program hands to the platform: services in registration order and its handlers.
struct Assembly {
    std::vector<Plugin> plugins;
    SetupFn setup = nullptr;
    WindowEventFn window_event = nullptr;
    PageLoadFn page_load = nullptr;
    PageCommandFn page_command = nullptr;
};

// Implemented by the backend linked into the program.
Result<int> run_application(Assembly assembly, Context context);

class Builder {
  public:
    static Builder with_defaults() { return Builder{}; }

    Builder& plugin(Plugin plugin);
    Builder& setup(SetupFn fn);
    Builder& on_window_event(WindowEventFn fn);
    Builder& on_page_load(PageLoadFn fn);
    Builder& invoke_handler(PageCommandFn fn);

    const Assembly& assembly() const { return assembly_; }

    // Builds the application (services initialised in order, the configured windows created,
    // the set-up step called) and runs the event loop until the application exits. Returns the
    // exit code, or the error that stopped the build or the loop. A window's web view may not be
    // there yet during the set-up step (the GTK backend makes it right after, so that the window
    // is on the screen while the engine starts); its calls then fail.
    Result<int> run(Context context) && {
        return run_application(std::move(assembly_), std::move(context));
    }

  private:
    Builder() = default;
    Assembly assembly_;
};

}  // namespace platform
