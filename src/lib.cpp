/*
 * Carries the program from its built-in configuration to an exit status. run hands the
 * configuration and icon to start, which joins them with the permissions and built-in content into
 * a context and runs the assembled builder on it. An error from either step goes to stderr and
 * becomes EXIT_FAILURE, so run gets a plain status either way.
 */
#include "lib.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "commands.hpp"
#include "page_load.hpp"
#include "setup.hpp"
#include "velmoria/builtin_content.hpp"
#include "velmoria/config.hpp"
#include "velmoria/permissions.hpp"
#include "window_event.hpp"

namespace lib {

platform::Builder assemble() {
    auto builder = platform::Builder::with_defaults();
    // The result of the chain is dropped and the local returned, so these calls must change
    // builder in place.
    builder.plugin(platform::plugins::notification())
        .plugin(platform::plugins::window_positioning())
        .setup(setup::setup)
        .plugin(platform::plugins::dialog())
        .on_window_event(window_event::handle_window_event)
        .on_page_load(page_load::on_page_load)
        .plugin(platform::plugins::shell())
        .invoke_handler(commands::handle_page_command);
    return builder;
}

int start(platform::Config config, platform::ImagePixels default_window_icon) {
    auto builder = assemble();
    auto context = platform::make_context(std::move(config), std::move(default_window_icon),
                                          config::permissions(), config::builtin_content());
    if (!context) {
        return fatal_startup_error(context.error());
    }
    // Builder and context are both moved from here; neither may be used afterwards.
    auto exit_code = std::move(builder).run(std::move(*context));
    if (!exit_code) {
        return fatal_startup_error(exit_code.error());
    }
    return *exit_code;
}

int fatal_startup_error(const platform::Error& error) {
    std::fprintf(stderr, "error while running the application: %s\n", error.message.c_str());
    return EXIT_FAILURE;
}

void run() {
    const int status = start(config::app_config(), config::default_window_icon());
    // Only our main thread runs here, and the process ends with it.
    std::exit(status);  // NOLINT(concurrency-mt-unsafe)
}

}  // namespace lib
