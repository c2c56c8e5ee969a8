// Windows: what a page may read about its window, its title, and the title-bar double click.
// Positions and sizes are in physical pixels. A command is about the window named by "label" in
// its arguments, else the caller's.
#include "platform/window.hpp"
#include "platform/core/shown_text.hpp"
#include "service_handlers.hpp"

namespace platform::core {

namespace {

Window* target_window(ServiceState& state, const Call& call) {
    const auto label = Args(call).text_or("label", call->caller().window);
    if (!label) {
        return nullptr;
    }
    Window* window = state.host.window(*label);
    if (window == nullptr) {
        call->reject("no window labelled \"" + *label + "\"");
    }
    return window;
}

// Answers with what `read` gives for the target window.
template <class Read>
void about_window(ServiceState& state, const Call& call, Read read) {
    if (Window* window = target_window(state, call)) {
        read(*window);
    }
}

nlohmann::json monitor_or_null(const std::optional<MonitorFacts>& monitor) {
    return monitor ? monitor_json(*monitor) : nlohmann::json(nullptr);
}

template <class Part>
void geometry_part(ServiceState& state, const Call& call, Part part) {
    about_window(state, call, [&](Window& window) {
        const auto geometry = state.host.geometry(window);
        if (!geometry) {
            call->reject(geometry.error().message);
            return;
        }
        call->resolve(part(*geometry));
    });
}

void flag(ServiceState& state, const Call& call, bool WindowFlags::*which) {
    about_window(state, call,
                 [&](Window& window) { call->resolve(state.host.flags(window).*which); });
}

}  // namespace

void window_title(ServiceState& state, const Call& call) {
    about_window(state, call, [&](Window& window) { answer(call, window.title()); });
}

void window_set_title(ServiceState& state, const Call& call) {
    about_window(state, call, [&](Window& window) {
        if (const auto title = Args(call).text("title")) {
            answer(call, window.set_title(title_text(*title)));
        }
    });
}

void window_theme(ServiceState& state, const Call& call) {
    about_window(state, call, [&](Window& window) { call->resolve(state.host.theme(window)); });
}

void window_scale_factor(ServiceState& state, const Call& call) {
    about_window(state, call,
                 [&](Window& window) { call->resolve(state.host.scale_factor(window)); });
}

void window_inner_position(ServiceState& state, const Call& call) {
    geometry_part(state, call,
                  [](const WindowGeometry& g) { return point_json(g.inner.x, g.inner.y); });
}

void window_inner_size(ServiceState& state, const Call& call) {
    geometry_part(state, call,
                  [](const WindowGeometry& g) { return size_json(g.inner.width, g.inner.height); });
}

void window_outer_position(ServiceState& state, const Call& call) {
    geometry_part(state, call,
                  [](const WindowGeometry& g) { return point_json(g.outer.x, g.outer.y); });
}

void window_outer_size(ServiceState& state, const Call& call) {
    geometry_part(state, call,
                  [](const WindowGeometry& g) { return size_json(g.outer.width, g.outer.height); });
}

void window_cursor_position(ServiceState& state, const Call& call) {
    about_window(state, call, [&](Window& window) {
        const auto cursor = state.host.cursor_position(window);
        if (!cursor) {
            call->reject(cursor.error().message);
            return;
        }
        call->resolve(point_json(cursor->x, cursor->y));
    });
}

void window_monitors(ServiceState& state, const Call& call) {
    about_window(state, call, [&](Window&) {
        nlohmann::json list = nlohmann::json::array();
        for (const MonitorFacts& monitor : state.host.monitors()) {
            list.push_back(monitor_json(monitor));
        }
        call->resolve(std::move(list));
    });
}

void window_current_monitor(ServiceState& state, const Call& call) {
    about_window(state, call, [&](Window& window) {
        call->resolve(monitor_or_null(state.host.current_monitor(window)));
    });
}

void window_primary_monitor(ServiceState& state, const Call& call) {
    about_window(state, call,
                 [&](Window&) { call->resolve(monitor_or_null(state.host.primary_monitor())); });
}

void window_monitor_at_point(ServiceState& state, const Call& call) {
    about_window(state, call, [&](Window& window) {
        const Args args(call);
        const auto x = args.number("x");
        const auto y = x ? args.number("y") : std::nullopt;
        if (y) {
            call->resolve(monitor_or_null(state.host.monitor_at(window, *x, *y)));
        }
    });
}

void window_is_closable(ServiceState& state, const Call& call) {
    flag(state, call, &WindowFlags::closable);
}

void window_is_decorated(ServiceState& state, const Call& call) {
    flag(state, call, &WindowFlags::decorated);
}

void window_is_focused(ServiceState& state, const Call& call) {
    flag(state, call, &WindowFlags::focused);
}

void window_is_fullscreen(ServiceState& state, const Call& call) {
    about_window(state, call, [&](Window& window) { answer(call, window.is_fullscreen()); });
}

void window_is_maximizable(ServiceState& state, const Call& call) {
    about_window(state, call, [&](Window& window) { answer(call, window.is_maximizable()); });
}

void window_is_maximized(ServiceState& state, const Call& call) {
    flag(state, call, &WindowFlags::maximized);
}

void window_is_minimizable(ServiceState& state, const Call& call) {
    flag(state, call, &WindowFlags::minimizable);
}

void window_is_minimized(ServiceState& state, const Call& call) {
    flag(state, call, &WindowFlags::minimized);
}

void window_is_resizable(ServiceState& state, const Call& call) {
    about_window(state, call, [&](Window& window) { answer(call, window.is_resizable()); });
}

void window_is_visible(ServiceState& state, const Call& call) {
    flag(state, call, &WindowFlags::visible);
}

void window_toggle_maximize(ServiceState& state, const Call& call) {
    // As a double click on the title bar: back from maximized, or maximized where the window may
    // be.
    about_window(state, call, [&](Window& window) {
        answer(call, state.host.flags(window).maximized ? state.host.unmaximize(window)
                                                        : window.maximize());
    });
}

}  // namespace platform::core
