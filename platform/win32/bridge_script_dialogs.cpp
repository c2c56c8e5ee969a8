// The pages' alert, confirm, prompt and beforeunload boxes, for the documents whose boxes the
// engine leaves to the host (those that may use the dialog service: Bridge::navigation_started).
// The engine holds the page's call until the deferral completes, so alert and confirm block the
// page as the engine's own boxes do, and confirm gets a real boolean.
#include <utility>

#include "app.hpp"
#include "bridge.hpp"
#include "com.hpp"
#include "dialogs.hpp"
#include "platform/core/page_boxes.hpp"
#include "platform/core/service_requests.hpp"
#include "prompt_box.hpp"
#include "text.hpp"

namespace platform::win32 {

namespace {

struct ScriptDialog {
    std::string window;
    std::string address;
    wv2::ScriptDialogKind kind = wv2::script_dialog_alert;
    std::string message;
    std::string default_text;  // a prompt's
    ComPtr<wv2::ICoreWebView2ScriptDialogOpeningEventArgs> args;
    ComPtr<wv2::ICoreWebView2Deferral> deferral;

    // The page's call returns: confirm with `accepted`, prompt with `text` when there is one.
    void answer(bool accepted, const std::optional<std::string>& text = std::nullopt) const {
        if (text) {
            args->put_ResultText(widen(*text).c_str());
        }
        if (accepted) {
            args->Accept();
        }
        deferral->Complete();
    }
};

std::optional<ScriptDialog> read_script_dialog(
    std::string window, wv2::ICoreWebView2ScriptDialogOpeningEventArgs* args) {
    ScriptDialog dialog{std::move(window), {}, wv2::script_dialog_alert, {}, {}, args, nullptr};
    LPWSTR uri = nullptr;
    LPWSTR message = nullptr;
    LPWSTR default_text = nullptr;
    const bool read = SUCCEEDED(args->get_Uri(&uri)) && SUCCEEDED(args->get_Message(&message)) &&
                      SUCCEEDED(args->get_DefaultText(&default_text)) &&
                      SUCCEEDED(args->get_Kind(&dialog.kind)) &&
                      SUCCEEDED(args->GetDeferral(dialog.deferral.GetAddressOf()));
    dialog.address = narrow(take_co_string(uri));
    dialog.message = narrow(take_co_string(message));
    dialog.default_text = narrow(take_co_string(default_text));
    if (!read || !dialog.deferral) {
        return std::nullopt;
    }
    return dialog;
}

// A box the dialog service does not stand for, with the engine's choices: a prompt, a page that
// is being left, or a box asked for by a frame without the grant (the engine's boxes are off for
// the whole top-level document). Its text is cut as the service's boxes' is.
void ask_plainly(ScriptDialog dialog, HWND owner, const std::string& title,
                 core::OpenBoxes& boxes) {
    dialog.message = core::box_message(dialog.message);
    switch (dialog.kind) {
        case wv2::script_dialog_prompt: {
            const auto text =
                show_prompt_box(owner, title, dialog.message, dialog.default_text, boxes);
            dialog.answer(text.has_value(), text);
            return;
        }
        case wv2::script_dialog_beforeunload:
            dialog.answer(show_task_box({owner,
                                         title,
                                         "Leave this page? Changes may not be saved.",
                                         MessageKind::warning,
                                         {"Leave", "Stay"}},
                                        boxes) == 0);
            return;
        case wv2::script_dialog_confirm:
            dialog.answer(
                show_task_box(
                    {owner, title, dialog.message, MessageKind::information, {"OK", "Cancel"}},
                    boxes) == 0);
            return;
        case wv2::script_dialog_alert:
            show_task_box({owner, title, dialog.message, MessageKind::information, {"OK"}}, boxes);
            break;
    }
    dialog.answer(false);
}

}  // namespace

// The box is shown from the message loop, never inside the engine's callback.
void Bridge::open_script_dialog(WebViewImpl& view,
                                wv2::ICoreWebView2ScriptDialogOpeningEventArgs* args) {
    auto dialog = read_script_dialog(std::string(view.window().label()), args);
    if (!dialog) {
        return;  // without a deferral the page goes on at once, as if dismissed
    }
    app_.post([this, dialog = std::move(*dialog)] {
        const auto caller = caller_from(dialog.window, dialog.address);
        const bool service =
            dialog.kind == wv2::script_dialog_alert || dialog.kind == wv2::script_dialog_confirm;
        if (service && caller && shows_page_boxes(*caller)) {
            router_.dispatch(
                core::page_box_request(dialog.kind == wv2::script_dialog_alert
                                           ? core::PageBoxKind::alert
                                           : core::PageBoxKind::confirm,
                                       dialog.message),
                *caller,
                [dialog](const std::string& reply) {
                    dialog.answer(core::page_box_accepted(reply));
                });
            return;
        }
        const WindowImpl* window = app_.win_window(dialog.window);
        ask_plainly(dialog, window != nullptr ? window->box_owner() : nullptr,
                    app_.context().config.product_name, app_.open_boxes());
    });
}

}  // namespace platform::win32
