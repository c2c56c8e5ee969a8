// Windows: what a page may read about its window, its title, and the title-bar double click.
// Positions and sizes are in physical pixels. A command is about the window named by "label" in
// its arguments, else the caller's.
#include "platform/core/shown_text.hpp"
#include "platform/window.hpp"
#include "service_handlers.hpp"

namespace platform::core {

namespace {

// Every command in this file takes this argument, and target_window puts the caller's window in
// its place when it is absent.
constexpr ArgSpec label_arg{"label", "string", may_omit,
                            "the window asked about; the calling page's window when absent",
                            R"("main")"};
// The characters this text promises to leave out are dropped by title_text, which window_set_title
// calls, so the description and that filter have to change together.
constexpr ArgSpec title_arg{"title",
                            "string",
                            required,
                            "the new title; control characters and bidirectional embeddings, "
                            "overrides and isolates are left out",
                            R"("Velmoria")",
                            line_bytes};
constexpr ArgSpec x_arg{"x", "number", required, "physical pixels across the screen", "10"};
constexpr ArgSpec y_arg{"y", "number", required, "physical pixels down the screen", "10"};

// LABEL is a placeholder. target_window rejects with the label it looked up, while the error lists
// below carry the template as it stands.
constexpr std::string_view no_window = R"(no window labelled "LABEL")";

// Gives the window a command is about, or null when the handler must stop. A label with no window
// is rejected here; when the label itself cannot be read, this function adds no answer of its own.
Window* target_window(ServiceState& state, const Call& call) {
    const auto label = Args(call).text_or(label_arg, call->caller().window);
    if (!label) {
        return nullptr;
    }
    // The caller's own label takes the same lookup as a given one, so a command without "label"
    // can also end in the rejection below.
    Window* window = state.host.window(*label);
    if (window == nullptr) {
        call->reject(filled(no_window, "LABEL", *label));
    }
    return window;
}

// Answers with what `read` gives for the target window.
template <class Read>
void about_window(ServiceState& state, const Call& call, Read read) {
    // `read` runs before this function returns, and only with a window that was found. That is why
    // the handlers can capture the state and the call by reference.
    if (Window* window = target_window(state, call)) {
        read(*window);
    }
}

// Having no monitor is an answer and not an error: the page gets JSON null, as the
// "VelmoriaMonitor | null" rows promise.
nlohmann::json monitor_or_null(const std::optional<MonitorFacts>& monitor) {
    return monitor ? monitor_json(*monitor) : nlohmann::json(nullptr);
}

// Shared by the four position and size commands: it fetches the whole geometry and lets `part`
// pick the piece to send. `part` never sees a failed read.
template <class Part>
void geometry_part(ServiceState& state, const Call& call, Part part) {
    about_window(state, call, [&](Window& window) {
        const auto geometry = state.host.geometry(window);
        if (!geometry) {
            // The host's message goes to the page unchanged. The return after it keeps the call
            // from being answered twice and the empty result from being dereferenced.
            call->reject(geometry.error().message);
            return;
        }
        call->resolve(part(*geometry));
    });
}

// The pointer to member picks one bool out of the flags the host gives, so a new yes-or-no command
// needs just a member of WindowFlags, a handler and a row.
void flag(ServiceState& state, const Call& call, bool WindowFlags::*which) {
    about_window(state, call,
                 [&](Window& window) { call->resolve(state.host.flags(window).*which); });
}

// The title comes as a result that may hold an error, so it goes through answer, where a plain
// value such as the theme goes straight to resolve.
void window_title(ServiceState& state, const Call& call) {
    about_window(state, call, [&](Window& window) { answer(call, window.title()); });
}

void window_set_title(ServiceState& state, const Call& call) {
    about_window(state, call, [&](Window& window) {
        // The window is found before the title is read, so an unknown label is reported first.
        // Without a readable title nothing is set, and this handler adds no answer.
        if (const auto title = Args(call).text(title_arg)) {
            // The filter runs before the window sees the text: "a", U+202E, "b" is set as "ab".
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

// Inner is the client area and outer the whole frame. A frame at 96, 50 may hold a client area at
// 100, 80, so the two positions are not interchangeable.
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

// The pointer is a separate question to the host with an error of its own, so this follows the
// steps of geometry_part without using it.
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

// The list does not depend on the window, yet the label is still resolved, so an unknown one is
// rejected here as in the other commands.
void window_monitors(ServiceState& state, const Call& call) {
    about_window(state, call, [&](Window&) {
        // Starting from an explicit array makes an empty list answer as []. A default json value
        // would be null.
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

// The window only has to exist; the primary monitor is the same whichever one is named.
void window_primary_monitor(ServiceState& state, const Call& call) {
    about_window(state, call,
                 [&](Window&) { call->resolve(monitor_or_null(state.host.primary_monitor())); });
}

void window_monitor_at_point(ServiceState& state, const Call& call) {
    about_window(state, call, [&](Window& window) {
        const Args args(call);
        const auto x = args.number(x_arg);
        // y is read only once x has been, so a y in hand means that *x holds a value too, and a
        // bad x ends the reading there.
        const auto y = x ? args.number(y_arg) : std::nullopt;
        if (y) {
            // A point outside the monitors resolves with null. In the fake host's layout, 2560, 0
            // is on the second monitor and 5000, 0 on none.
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

// Full screen, maximizable and resizable are asked of the window itself and can fail, so they go
// through answer and not through flag.
void window_is_fullscreen(ServiceState& state, const Call& call) {
    about_window(state, call, [&](Window& window) { answer(call, window.is_fullscreen()); });
}

void window_is_maximizable(ServiceState& state, const Call& call) {
    about_window(state, call, [&](Window& window) { answer(call, window.is_maximizable()); });
}

// A hidden window counts as not maximized, as the row of this command says. window_toggle_maximize
// reads the same flag.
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
        // The flag is read on each call and no state is kept here, so two calls in a row on a
        // shown window maximize it and bring it back. Both branches give a result, and answer
        // passes on a failure from either one.
        answer(call, state.host.flags(window).maximized ? state.host.unmaximize(window)
                                                        : window.maximize());
    });
}

constexpr const ArgSpec* about_window_args[] = {&label_arg};
// Such a list has to name what its handler reads: window_set_title reads the label through
// about_window and then the title.
constexpr const ArgSpec* set_title_args[] = {&label_arg, &title_arg};
constexpr const ArgSpec* point_args[] = {&label_arg, &x_arg, &y_arg};

// The rows take their errors as a span, which only views the array, so these arrays must have
// static storage.
constexpr CommandError no_window_errors[] = {no_window};
// geometry_part forwards the host's words, so the second text has to match what a host says; the
// fake host fails with exactly this sentence.
constexpr CommandError geometry_errors[] = {no_window, "the window has no surface yet"};
// These cover the maximize branch of the toggle: a window that may not be maximized, and one the
// window manager left as it was.
constexpr CommandError maximize_errors[] = {no_window, "the window may not be maximized",
                                                "the window manager did not maximize the window"};

// A command about the window of "label" and nothing else.
constexpr CommandSpec about(std::string_view key, std::string_view description,
                            CommandHandler handler, std::string_view type, std::string_view answer,
                            std::span<const CommandError> errors = no_window_errors) {
    // The argument list is fixed to the label. A command that reads more, such as
    // window:set_title, must spell out its whole row, or its other arguments would go undeclared.
    return {key, description, granted, handler, about_window_args, type, answer, errors};
}

// Fixes the answer type to boolean and keeps the default error list, so it suits only reads whose
// one listed error is the missing window.
constexpr CommandSpec flag_read(std::string_view key, std::string_view description,
                                CommandHandler handler, std::string_view answer) {
    return about(key, description, handler, "boolean", answer);
}

// Reads, and the title; nothing that changes where or whether the window shows.
constexpr CommandSpec rows[] = {
    about("window:title", "Read the title", window_title, "string", "the window's title"),
    {"window:set_title", "Set the title", granted, window_set_title, set_title_args, "null",
     "once the title is set", no_window_errors},
    about("window:theme", "Read the theme", window_theme, R"("dark" | "light")",
          "the window's theme"),
    about("window:scale_factor", "Read the scale factor", window_scale_factor, "number",
          "physical pixels per logical pixel on the window's monitor"),
    about("window:inner_position", "Read the inner position", window_inner_position,
          "VelmoriaPoint", "where the window's client area is, in physical pixels",
          geometry_errors),
    about("window:inner_size", "Read the inner size", window_inner_size, "VelmoriaSize",
          "the size of the window's client area, in physical pixels", geometry_errors),
    about("window:outer_position", "Read the outer position", window_outer_position,
          "VelmoriaPoint", "where the window's frame is, in physical pixels", geometry_errors),
    about("window:outer_size", "Read the outer size", window_outer_size, "VelmoriaSize",
          "the size of the window's frame, in physical pixels", geometry_errors),
    about("window:cursor_position", "Read the cursor position", window_cursor_position,
          "VelmoriaPoint", "where the pointer is, in the screen's physical pixels",
          geometry_errors),
    about("window:monitors", "List the monitors", window_monitors, "VelmoriaMonitor[]",
          "every monitor"),
    about("window:current_monitor", "Read the current monitor", window_current_monitor,
          "VelmoriaMonitor | null", "the monitor that holds the window"),
    about("window:primary_monitor", "Read the primary monitor", window_primary_monitor,
          "VelmoriaMonitor | null", "the primary monitor"),
    {"window:monitor_at_point", "Read the monitor at a point", granted, window_monitor_at_point,
     point_args, "VelmoriaMonitor | null", "the monitor that holds the point; null when none does",
     no_window_errors},
    flag_read("window:is_closable", "Ask whether the window is closable", window_is_closable,
              "whether the window has a working close button"),
    flag_read("window:is_decorated", "Ask whether the window is decorated", window_is_decorated,
              "whether the window has a frame and title bar"),
    flag_read("window:is_focused", "Ask whether the window is focused", window_is_focused,
              "whether the window has the keyboard focus"),
    flag_read("window:is_fullscreen", "Ask whether the window is full screen", window_is_fullscreen,
              "whether the window is full screen"),
    flag_read("window:is_maximizable", "Ask whether the window is maximizable",
              window_is_maximizable, "whether the player may maximize the window"),
    flag_read("window:is_maximized", "Ask whether the window is maximized", window_is_maximized,
              "whether the window is maximized (a hidden one is not)"),
    flag_read("window:is_minimizable", "Ask whether the window is minimizable",
              window_is_minimizable, "whether the player may minimize the window"),
    flag_read("window:is_minimized", "Ask whether the window is minimized", window_is_minimized,
              "whether the window is minimized"),
    flag_read("window:is_resizable", "Ask whether the window is resizable", window_is_resizable,
              "whether the player may resize the window"),
    flag_read("window:is_visible", "Ask whether the window is visible", window_is_visible,
              "whether the window is shown"),
    about("window:toggle_maximize", "Toggle maximized, as a title-bar double click does",
          window_toggle_maximize, "null",
          "once the window is back from maximized, or maximized where it may be (as a double click "
          "on the title bar does)",
          maximize_errors),
};

}  // namespace

// The span views a constant table with static storage, so it stays valid for the whole run.
std::span<const CommandSpec> window_commands() {
    return rows;
}

}  // namespace platform::core
