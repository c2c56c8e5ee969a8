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

// The box has no owner and is not modal: the game window stays usable while it is open. The
// caller waits for the answer right here, in a loop of its own on the UI thread, since the caller
// is the event loop's own thread and posting the box to the loop and waiting would never finish.
bool DialogsImpl::ask(const MessageBox& box) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags{}, message_type(box.kind),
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

    struct Wait {
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        gint response = GTK_RESPONSE_NONE;
    } wait;
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog*, gint response, gpointer data) {
                         auto* waiting = static_cast<Wait*>(data);
                         waiting->response = response;
                         g_main_loop_quit(waiting->loop);
                     }),
                     &wait);
    // The dialog's own handler has already answered with GTK_RESPONSE_DELETE_EVENT; the box stays
    // until the wait is over.
    g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
    ++asking_;
    {
        const core::OpenBox open(boxes_, [dialog] {
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
        });
        gtk_widget_show(dialog);
        gtk_window_present(GTK_WINDOW(dialog));
        g_main_loop_run(wait.loop);
    }
    --asking_;
    g_main_loop_unref(wait.loop);
    gtk_widget_destroy(dialog);
    return wait.response == GTK_RESPONSE_ACCEPT;
}

}  // namespace platform::gtk
