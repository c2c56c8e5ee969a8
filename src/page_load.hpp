#pragma once

#include <string>
#include <string_view>

#include "platform/app.hpp"

namespace page_load {

// Cancels the browser's context menu; evaluated in every page that is not the game.
inline constexpr std::string_view context_menu_script =
    "\n  window.addEventListener(\"contextmenu\", (e) => e.preventDefault(), false);\n";

// What the hook remembers for the life of the process.
struct HookState {
    bool shortcuts_installed = false;
    // The title is written once: a later attempt (after the keys could not be added) would
    // otherwise wrap the already written title again.
    bool title_written = false;
};

// The page-load hook installed at start-up.
void on_page_load(platform::WebView& webview, const platform::PageLoadEvent& event);

// The hook's steps, over the state they read and write.
void handle_page_load(HookState& state, platform::WebView& webview,
                      const platform::PageLoadEvent& event);

// A game client page carries the marker anywhere in its raw query text.
bool is_game_client_page(std::string_view url);

// The title of the game window on the given server, built from its title before the change.
std::string game_title(std::string_view server, std::string_view current_title);

// The handler of the full-screen keys F11 and Escape.
void on_shortcut(platform::App& app, const platform::Shortcut& shortcut,
                 const platform::ShortcutEvent& event);

}  // namespace page_load
