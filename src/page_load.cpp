/*
 * Sorts loaded pages by their query text: ordinary pages get the context menu script, while a game
 * page, after a wait, has its window maximized, its title rewritten and the full-screen keys
 * added. HookState records the title and key steps, so a later game page load tries again only
 * what has not succeeded; the window sizing is attempted each time. The keys are then served by
 * on_shortcut, which looks the main window up by label.
 */
#include "page_load.hpp"

#include <chrono>
#include <optional>

#include "platform/query.hpp"
#include "velmoria/config.hpp"

namespace page_load {

namespace {

constexpr std::string_view game_page_marker = "is_client=1";
constexpr std::string_view server_parameter = "domain";
constexpr std::chrono::seconds settle_wait{1};
constexpr std::string_view title_tips =
    " - Korvessa游戏   |   小提示：1.F11键进入全屏/Esc键取消全屏.  2.按Ctrl+R键刷新游戏.";

static_assert(context_menu_script.size() == 77);

// The first "domain" value of the query with every lower-case "s" removed.
std::optional<std::string> server_name(std::string_view query) {
    // The first match wins: domain=s12&domain=s13 gives "12". A value left empty still counts as a
    // server.
    for (auto& [name, value] : platform::parse_form_urlencoded(query)) {
        if (name == server_parameter) {
            std::erase(value, 's');
            return std::move(value);
        }
    }
    return std::nullopt;
}

// Writes the server-and-tips title when the query names a server; false when a step failed.
bool write_title(HookState& state, platform::Window& window, std::string_view query) {
    const auto server = server_name(query);
    if (state.title_written || !server) {
        return true;
    }
    const auto current = window.title();
    // Stays false when the title could not be read or set, so the next game page load tries again.
    state.title_written = current && window.set_title(game_title(*server, *current));
    return state.title_written;
}

// Lets the window be maximized and resized, and maximizes it; false when a step failed.
bool ready_for_play(platform::Window& window) {
    // Stops at the first failure; steps already done are not rolled back.
    return window.set_maximizable(true) && window.maximize() && window.set_resizable(true);
}

bool add_full_screen_keys(platform::App& app) {
    auto service = platform::build_shortcut_service({"f11", "escape"}, on_shortcut);
    return service && app.add_shortcut_service(std::move(*service));
}

}  // namespace

bool is_game_client_page(std::string_view url) {
    return platform::query_component(url).find(game_page_marker) != std::string_view::npos;
}

// Server "12" and title "X" give "双线12服 - X" followed by the tips.
std::string game_title(std::string_view server, std::string_view current_title) {
    std::string title = "双线";
    title += server;
    title += "服 - ";
    title += current_title;
    title += title_tips;
    return title;
}

void handle_page_load(HookState& state, platform::WebView& webview,
                      const platform::PageLoadEvent& event) {
    platform::Window& window = webview.window();
    if (!is_game_client_page(event.url)) {
        static_cast<void>(webview.evaluate_script(context_menu_script));
        return;
    }
    platform::App& app = window.app();
    app.wait(settle_wait);
    // ready_for_play stands first so that it runs even when the keys are already installed.
    if (!ready_for_play(window) || state.shortcuts_installed) {
        return;
    }
    if (!write_title(state, window, platform::query_component(event.url))) {
        return;
    }
    state.shortcuts_installed = add_full_screen_keys(app);
}

void on_page_load(platform::WebView& webview, const platform::PageLoadEvent& event) {
    // One state shared by every call, whichever web view the page loaded in.
    static HookState state;
    handle_page_load(state, webview, event);
}

void on_shortcut(platform::App& app, const platform::Shortcut& shortcut,
                 const platform::ShortcutEvent& event) {
    // Acting on a release too would make F11 undo its own toggle.
    if (event.state != platform::ShortcutState::pressed) {
        return;
    }
    platform::Window* window = app.window(config::main_window_label);
    if (window == nullptr) {
        return;
    }
    // A state that cannot be read counts as false: the keys then do nothing, or F11 asks for full
    // screen.
    const bool maximizable = window->is_maximizable().value_or(false);
    const bool fullscreen = window->is_fullscreen().value_or(false);
    if (!maximizable) {
        return;
    }
    if (shortcut.key == platform::Key::f11) {
        static_cast<void>(window->set_fullscreen(!fullscreen));
    } else if (shortcut.key == platform::Key::escape) {
        static_cast<void>(window->set_fullscreen(false));
    }
}

}  // namespace page_load
