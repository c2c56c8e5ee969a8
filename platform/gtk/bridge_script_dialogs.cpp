// The pages' alert and confirm, for the documents that may use the dialog service: the engine's
// script-dialog signal hands them over, and they are the dialog service's boxes. The engine holds
// the page's call until the dialog is closed, so they block the page as the engine's own boxes
// do, and confirm gets a real boolean. Every other box (a prompt, a page being left, a page
// without the service) stays the engine's own.
#include <memory>

#include "bridge.hpp"
#include "platform/core/calling_document.hpp"
#include "platform/core/page_boxes.hpp"
#include "platform/core/page_scripts.hpp"
#include "backend.hpp"

namespace platform::gtk {

gboolean Bridge::on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog,
                                  gpointer self) {
    auto& bridge = *static_cast<Bridge*>(self);
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    WindowImpl* window = bridge.app_.window_of(view);
    if ((type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) ||
        window == nullptr) {
        return FALSE;
    }
    const auto document = bridge.documents_.find(window->label());
    if (document == bridge.documents_.end()) {
        return FALSE;
    }
    // The engine does not say which frame asked: the box is the top-level document's.
    const std::string& address = document->second.address;
    const auto caller = core::top_level_caller(core::app_origin, window->label(), address);
    if (!caller ||
        !core::shows_page_boxes(*bridge.services_, bridge.router_.authority(), *caller)) {
        return FALSE;
    }
    // Held until the box is answered; a dialog let go unanswered is closed as dismissed.
    const std::shared_ptr<WebKitScriptDialog> held(webkit_script_dialog_ref(dialog),
                                                   webkit_script_dialog_unref);
    const bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
    bridge.router_.dispatch(
        core::page_box_request(confirm ? core::PageBoxKind::confirm : core::PageBoxKind::alert,
                               webkit_script_dialog_get_message(dialog)),
        *caller, [held, confirm](const std::string& reply) {
            if (confirm) {
                webkit_script_dialog_confirm_set_confirmed(held.get(),
                                                           core::page_box_accepted(reply));
            }
            webkit_script_dialog_close(held.get());
        });
    return TRUE;
}

}  // namespace platform::gtk
