#include "backend.hpp"

namespace platform::gtk {

GtkMessageType message_type(MessageKind kind) {
    switch (kind) {
        case MessageKind::information:
            return GTK_MESSAGE_INFO;
        case MessageKind::warning:
            return GTK_MESSAGE_WARNING;
        case MessageKind::error:
            return GTK_MESSAGE_ERROR;
    }
    return GTK_MESSAGE_INFO;
}

namespace {

const char* icon_name(MessageKind kind) {
    switch (kind) {
        case MessageKind::information:
            return "dialog-information";
        case MessageKind::warning:
            return "dialog-warning";
        case MessageKind::error:
            return "dialog-error";
    }
    return "dialog-information";
}

}  // namespace

// Runs the box modally right here on the UI thread: the caller is the event loop's own thread,
// so posting it to the loop and waiting would never finish.
bool DialogsImpl::ask(const MessageBox& box) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, message_type(box.kind),
                                               GTK_BUTTONS_NONE, "%s", box.text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), box.caption.c_str());
    // GTK 3 no longer draws the kind's icon by itself.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(
        GTK_MESSAGE_DIALOG(dialog),
        gtk_image_new_from_icon_name(icon_name(box.kind), GTK_ICON_SIZE_DIALOG));
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_dialog_add_button(GTK_DIALOG(dialog), box.accept_label.c_str(), GTK_RESPONSE_ACCEPT);
    gtk_dialog_add_button(GTK_DIALOG(dialog), box.decline_label.c_str(), GTK_RESPONSE_REJECT);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_widget_grab_focus(
        gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT));
    open_boxes_.push_back(GTK_DIALOG(dialog));
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    open_boxes_.pop_back();
    gtk_widget_destroy(dialog);
    return response == GTK_RESPONSE_ACCEPT;
}

bool DialogsImpl::dismiss() {
    if (open_boxes_.empty()) {
        return false;
    }
    gtk_dialog_response(open_boxes_.back(), GTK_RESPONSE_DELETE_EVENT);
    return true;
}

bool AppImpl::dismiss_open_box(App& app) {
    auto& self = static_cast<AppImpl&>(app);
    return self.dialogs_ && self.dialogs_->dismiss();
}

}  // namespace platform::gtk
