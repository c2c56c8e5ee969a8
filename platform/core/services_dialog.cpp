// The dialog service's page commands: message boxes (message, ask, confirm) and the file
// dialogs, shown by the backend. A call is answered when the player does.
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "dialog_args.hpp"
#include "platform/core/service_requests.hpp"
#include "service_handlers.hpp"

namespace platform::core {

namespace {

// What every box and file dialog of a page shares.
constexpr std::string_view one_box = "this page has a box open already; wait for its answer";

// A page shows one box or file dialog at a time, so that it cannot pile them up over the window.
bool refuse_second_box(ServiceState& state, const Call& call) {
    if (!state.host.open_boxes().page_box_open(call->caller().window)) {
        return false;
    }
    call->reject(std::string(one_box));
    return true;
}

// An ok box answers null; the others whether the accept button was chosen.
void box(ServiceState& state, const Call& call, BoxButtons buttons) {
    const auto request = read_message_box(call, buttons, state.host.config().product_name);
    if (!request || refuse_second_box(state, call)) {
        return;
    }
    state.host.show_box(call->caller().window, *request, [call, buttons](bool accepted) {
        if (buttons == BoxButtons::ok) {
            call->resolve(nullptr);
        } else {
            call->resolve(accepted);
        }
    });
}

// Files chosen to open may be read by the page later (see page_readable_file), by the path the
// dialog gave and by the file it names, links followed.
void remember_chosen(ServiceState& state, const std::vector<std::string>& paths) {
    const auto remember = [&](std::filesystem::path path) {
        if (std::ranges::find(state.chosen_files, path) == state.chosen_files.end()) {
            state.chosen_files.push_back(std::move(path));
        }
    };
    for (const auto& path : paths) {
        std::error_code error;
        auto real = std::filesystem::canonical(utf8_path(path), error);
        if (!error) {
            remember(utf8_path(path).lexically_normal());
            remember(std::move(real));
        }
    }
}

// The path chosen (a list of them when several may be), or null when the player cancels.
void file_dialog(ServiceState& state, const Call& call, bool save) {
    const auto request = read_file_dialog(call, save);
    if (!request || refuse_second_box(state, call)) {
        return;
    }
    const bool multiple = request->multiple;
    const bool opens_files = !request->save && !request->directory;
    state.host.show_file_dialog(
        call->caller().window, *request,
        [&state, call, multiple,
         opens_files](Result<std::optional<std::vector<std::string>>> chosen) {
            if (chosen && *chosen && opens_files) {
                remember_chosen(state, **chosen);
            }
            if (!chosen) {
                call->reject(chosen.error().message);
            } else if (!*chosen) {
                call->resolve(nullptr);
            } else if (multiple) {
                call->resolve(**chosen);
            } else {
                call->resolve((*chosen)->empty() ? nlohmann::json(nullptr)
                                                 : nlohmann::json((*chosen)->front()));
            }
        });
}

void dialog_message(ServiceState& state, const Call& call) {
    box(state, call, BoxButtons::ok);
}

void dialog_ask(ServiceState& state, const Call& call) {
    box(state, call, BoxButtons::yes_no);
}

void dialog_confirm(ServiceState& state, const Call& call) {
    box(state, call, BoxButtons::ok_cancel);
}

void dialog_open(ServiceState& state, const Call& call) {
    file_dialog(state, call, false);
}

void dialog_save(ServiceState& state, const Call& call) {
    file_dialog(state, call, true);
}

namespace arg = dialog_args;

constexpr const ArgSpec* message_args[] = {&arg::message, &arg::box_title, &arg::kind,
                                           &arg::message_ok};
constexpr const ArgSpec* ask_args[] = {&arg::message, &arg::box_title, &arg::kind, &arg::yes,
                                       &arg::no};
constexpr const ArgSpec* confirm_args[] = {&arg::message, &arg::box_title, &arg::kind,
                                           &arg::confirm_ok, &arg::cancel};
constexpr const ArgSpec* open_args[] = {&arg::dialog_title, &arg::directory, &arg::multiple,
                                        &arg::default_path, &arg::filters};
constexpr const ArgSpec* save_args[] = {&arg::dialog_title, &arg::default_path, &arg::filters};

constexpr CommandError box_errors[] = {one_box};
constexpr CommandError file_dialog_errors[] = {one_box, "why the dialog could not be shown"};

constexpr CommandSpec rows[] = {
    {"dialog:ask", "Ask a yes/no question", granted, dialog_ask, ask_args, "boolean",
     "whether the player chose yes (Enter picks no); the box comes up while the window has the "
     "focus (until then the window asks for the player's attention), and goes with the page's "
     "document, answered no",
     box_errors},
    {arg::confirm_key, "Ask for confirmation", granted, dialog_confirm, confirm_args, "boolean",
     "whether the player chose OK (Enter picks Cancel); the box comes up while the window has the "
     "focus (until then the window asks for the player's attention), and goes with the page's "
     "document, answered Cancel",
     box_errors},
    {arg::message_key, "Show a message", granted, dialog_message, message_args, "null",
     "once the player closes the box; the box comes up while the window has the focus (until "
     "then the window asks for the player's attention), and goes with the page's document",
     box_errors},
    {"dialog:open", "File-open dialog", granted, dialog_open, open_args, "string | string[] | null",
     "the path chosen (a list of them with `multiple`), or null when the player cancels; a file "
     "chosen here may be read with `image:from_file` during this run. The dialog goes with the "
     "page's document, cancelled",
     file_dialog_errors},
    {"dialog:save", "File-save dialog", granted, dialog_save, save_args, "string | null",
     "the path chosen, or null when the player cancels; the dialog goes with the page's "
     "document, cancelled",
     file_dialog_errors},
};

}  // namespace

std::span<const CommandSpec> dialog_commands() {
    return rows;
}

}  // namespace platform::core
