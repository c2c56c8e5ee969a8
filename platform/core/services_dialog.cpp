// The dialog service's page commands: message boxes (message, ask, confirm) and the file
// dialogs, shown by the backend. A call is answered when the player does.
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/core/service_requests.hpp"
#include "service_handlers.hpp"

namespace platform::core {

namespace {

// A page shows one box or file dialog at a time, so that it cannot pile them up over the window.
bool refuse_second_box(ServiceState& state, const Call& call) {
    if (!state.host.open_boxes().page_box_open(call->caller().window)) {
        return false;
    }
    call->reject("this page has a box open already; wait for its answer");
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

}  // namespace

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

}  // namespace platform::core
