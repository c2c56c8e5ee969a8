/*
 * Gathers plugins and callbacks in assembly_, returning the builder so that calls chain. Plugins
 * add up in call order; setting any callback again replaces the earlier one.
 */
#include <utility>

#include "platform/app.hpp"

namespace platform {

Builder& Builder::plugin(Plugin plugin) {
    assembly_.plugins.push_back(plugin);
    return *this;
}

Builder& Builder::setup(SetupFn fn) {
    assembly_.setup = fn;
    return *this;
}

Builder& Builder::on_window_event(WindowEventFn fn) {
    assembly_.window_event = fn;
    return *this;
}

Builder& Builder::on_page_load(PageLoadFn fn) {
    assembly_.page_load = fn;
    return *this;
}

Builder& Builder::invoke_handler(PageCommandFn fn) {
    assembly_.page_command = fn;
    return *this;
}

}  // namespace platform
