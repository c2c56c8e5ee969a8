// Run: cmake --preset demo -DVELMORIA_BENCH=ON && cmake --build --preset demo
//      build/demo/bench/handlers/handlers_bench
#include <benchmark/benchmark.h>

#include <string>

#include "page_load.hpp"
#include "platform/fake/fake.hpp"
#include "platform/page_message.hpp"
#include "tray.hpp"
#include "velmoria/config.hpp"

namespace {

struct GameWindow {
    platform::fake::FakeApp app{platform::fake::test_context({})};
    platform::fake::FakeWindow& window{app.add_window(config::app_config().windows[0])};
};

// One notification of a game page after the first: the window steps only.
void game_page_notification(benchmark::State& state) {
    GameWindow game;
    page_load::HookState hook{.shortcuts_installed = true, .title_written = true};
    const platform::PageLoadEvent event{
        platform::PageLoadKind::started,
        "https://game.velmoria.example/qelt/client/game.php?is_client=1&domain=s8"};
    for (auto _ : state) {
        page_load::handle_page_load(hook, game.window.webview(), event);
        game.app.journal().clear();
    }
}
BENCHMARK(game_page_notification);

// The first game page: window steps, the title from the query, and the keys.
void first_game_page(benchmark::State& state) {
    const platform::PageLoadEvent event{
        platform::PageLoadKind::started,
        "https://game.velmoria.example/qelt/client/game.php?is_client=1&a=1&b=2&domain=s8&c=3"};
    for (auto _ : state) {
        GameWindow game;
        page_load::HookState hook;
        page_load::handle_page_load(hook, game.window.webview(), event);
        benchmark::DoNotOptimize(game.window.current_title());
    }
}
BENCHMARK(first_game_page);

void ordinary_page(benchmark::State& state) {
    GameWindow game;
    page_load::HookState hook;
    const platform::PageLoadEvent event{platform::PageLoadKind::finished,
                                        "https://game.velmoria.example/qelt/client/login.php"};
    for (auto _ : state) {
        page_load::handle_page_load(hook, game.window.webview(), event);
        game.app.journal().clear();
    }
}
BENCHMARK(ordinary_page);

void full_screen_key(benchmark::State& state) {
    GameWindow game;
    static_cast<void>(game.window.set_maximizable(true));
    const platform::Shortcut f11{platform::modifier::none, platform::Key::f11};
    for (auto _ : state) {
        page_load::on_shortcut(game.app, f11, {f11.id(), platform::ShortcutState::pressed});
        game.app.journal().clear();
    }
}
BENCHMARK(full_screen_key);

void tray_menu_entry(benchmark::State& state) {
    GameWindow game;
    for (auto _ : state) {
        tray::on_tray_menu_event(game.app, {"refresh"});
        game.app.journal().clear();
    }
}
BENCHMARK(tray_menu_entry);

// The largest call a page with host commands may send, parsed as the host parses each call
// before routing it, on the UI thread: how long one such call holds the window.
void parse_largest_call(benchmark::State& state) {
    const std::string message =
        R"({"id":1,"cmd":"greet","args":{"name":")" +
        std::string(platform::max_page_message_bytes - 64, 'y') + R"("}})";
    for (auto _ : state) {
        auto parsed = platform::parse_page_message(message);
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(parse_largest_call)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
