// A test host: the program exactly as it is assembled (its services, handlers, permission table
// and built-in content), with its window opened on the address given on the command line instead
// of the login page, so that a test can show any page in it, the start page on the program's own
// origin included.
//
// It also lets the test act as the page's own code: each line on standard input,
//   {"id": 1, "body": "return await velmoriaHost.invoke('greet', {name: 'x'});"}
//   {"id": 2, "load": "http://127.0.0.1:47812/page.html"}
// runs the body as an async function in the main frame of the window's page (its answer, or the
// error it throws, is printed as "@@host {"id": 1, "ok": ...}" or "@@host {"id": 1, "error":
// ...}"), or loads an address. Everything a body does goes through the page's own API, exactly as
// the page's scripts would. "@@commands [...]" lists every command key with whether the program's
// table grants it; "@@helpers [...]" the functions the page-API reference declares beside invoke.

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "backend.hpp"
#include "lib.hpp"
#include "setup.hpp"
#include "velmoria/builtin_content.hpp"
#include "velmoria/config.hpp"
#include "platform/core/command_docs.hpp"
#include "platform/core/command_table.hpp"
#include "velmoria/permissions.hpp"

namespace {

platform::gtk::WindowImpl* page_window = nullptr;

// Made after the set-up step, when the engine has started.
WebKitWebView* page_view() {
    return page_window->gtk_webview().widget();
}

void print(const std::string& tag, const nlohmann::json& value) {
    std::printf("%s %s\n", tag.c_str(),
                value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    std::fflush(stdout);
}

void answer(std::int64_t id, const char* field, nlohmann::json value) {
    print("@@host", {{"id", id}, {field, std::move(value)}});
}

void run_body(std::int64_t id, const std::string& body) {
    webkit_web_view_call_async_javascript_function(
        page_view(), body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr,
        nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            const auto call_id = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(view), result, &error);
            if (value == nullptr) {
                answer(call_id, "error", error != nullptr ? error->message : "no result");
                g_clear_error(&error);
                return;
            }
            char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
            answer(call_id, "ok",
                   json != nullptr ? nlohmann::json::parse(json, nullptr, false) : nullptr);
            g_free(json);
            g_object_unref(value);
        },
        reinterpret_cast<gpointer>(static_cast<std::intptr_t>(id)));
}

gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer) {
    if ((condition & G_IO_IN) == 0) {
        return G_SOURCE_REMOVE;  // the test went away; the harness ends us
    }
    gchar* line = nullptr;
    gsize length = 0;
    if (g_io_channel_read_line(channel, &line, &length, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
        g_free(line);
        return G_SOURCE_CONTINUE;
    }
    const auto request = nlohmann::json::parse(std::string(line, length), nullptr, false);
    g_free(line);
    if (!request.is_object() || !request.contains("id") || !request["id"].is_number_integer()) {
        print("@@host", {{"error", "unreadable request"}});
        return G_SOURCE_CONTINUE;
    }
    const auto id = request["id"].get<std::int64_t>();
    if (request.contains("load") && request["load"].is_string()) {
        webkit_web_view_load_uri(page_view(), request["load"].get<std::string>().c_str());
        answer(id, "ok", true);
    } else if (request.contains("body") && request["body"].is_string()) {
        run_body(id, request["body"].get<std::string>());
    } else {
        answer(id, "error", "neither body nor load");
    }
    return G_SOURCE_CONTINUE;
}

platform::Result<void> host_setup(platform::App& app) {
    if (auto done = setup::setup(app); !done) {
        return done;
    }
    page_window = static_cast<platform::gtk::WindowImpl*>(app.window("main"));
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_input,
                   nullptr);
    g_io_channel_unref(input);
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: page_host ADDRESS\n");
        return 2;
    }
    nlohmann::json commands = nlohmann::json::array();
    for (const auto& command : platform::core::command_table()) {
        commands.push_back({{"key", command.key}, {"granted", command.granted}});
    }
    print("@@commands", commands);
    nlohmann::json helpers = nlohmann::json::array();
    for (const auto& helper : platform::core::page_api_docs().helpers) {
        helpers.push_back(helper.path);
    }
    print("@@helpers", helpers);

    auto builder = lib::assemble();
    builder.setup(host_setup);
    auto context = platform::make_context(config::app_config(), config::default_window_icon(),
                                          config::permissions(), config::builtin_content());
    if (!context) {
        return lib::fatal_startup_error(context.error());
    }
    // After make_context, which takes only web addresses for the windows it checks.
    context->config.windows.front().url = argv[1];
    auto code = std::move(builder).run(std::move(*context));
    if (!code) {
        return lib::fatal_startup_error(code.error());
    }
    return *code;
}
