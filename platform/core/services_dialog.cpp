// The dialog service's page commands: message boxes (message, ask, confirm) and the file
// dialogs, shown by the backend. A call is answered when the player does.
#include <utility>

#include "platform/core/service_requests.hpp"
#include "service_handlers.hpp"

namespace platform::core {

namespace {

// An ok box answers null; the others whether the accept button was chosen.
void box(ServiceState& state, const Call& call, BoxButtons buttons) {
    const auto request = read_message_box(call, buttons, state.host.config().product_name);
    if (!request) {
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

// The path chosen (a list of them when several may be), or null when the player cancels.
void file_dialog(ServiceState& state, const Call& call, bool save) {
    const auto request = read_file_dialog(call, save);
    if (!request) {
        return;
    }
    const bool multiple = request->multiple;
    state.host.show_file_dialog(
        call->caller().window, *request,
        [call, multiple](Result<std::optional<std::vector<std::string>>> chosen) {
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
