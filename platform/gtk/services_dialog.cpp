// The dialog service's boxes and file dialogs. A box does not block the UI thread: the call is
// answered when the player does, while the page (waiting in a blocking alert or confirm, or on
// its promise) and the window go on.
#include <utility>

#include "platform/core/service_requests.hpp"
#include "services.hpp"

namespace platform::gtk {

namespace {

using core::FileDialogRequest;
using core::MessageBoxRequest;

// Transient for the calling window while it is on screen, so that the box comes up over it.
GtkWindow* owner_of(WindowImpl* window) {
    if (window == nullptr || window->widget() == nullptr ||
        !gtk_widget_get_visible(GTK_WIDGET(window->widget()))) {
        return nullptr;
    }
    return window->widget();
}

void on_box_response(GtkDialog* dialog, gint response, gpointer data) {
    (*static_cast<core::ServiceHost::BoxDone*>(data))(response == GTK_RESPONSE_ACCEPT);
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void show(WindowImpl* window, const MessageBoxRequest& box, core::ServiceHost::BoxDone done) {
    GtkWindow* owner = owner_of(window);
    GtkWidget* dialog =
        gtk_message_dialog_new(owner, owner != nullptr ? GTK_DIALOG_MODAL : GtkDialogFlags{},
                               message_type(box.kind), GTK_BUTTONS_NONE, "%s", box.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), box.title.c_str());
    if (owner == nullptr) {
        gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    }
    gtk_dialog_add_button(GTK_DIALOG(dialog), box.labels.front().c_str(), GTK_RESPONSE_ACCEPT);
    if (box.labels.size() > 1) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), box.labels.back().c_str(), GTK_RESPONSE_REJECT);
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(on_box_response),
        new core::ServiceHost::BoxDone(std::move(done)),
        [](gpointer data, GClosure*) { delete static_cast<core::ServiceHost::BoxDone*>(data); },
        GConnectFlags{});
    gtk_widget_show(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
}

using FilesDone = core::ServiceHost::FilesDone;

void on_file_response(GtkDialog* dialog, gint response, gpointer data) {
    auto& done = *static_cast<FilesDone*>(data);
    if (response != GTK_RESPONSE_ACCEPT) {
        done(std::nullopt);
    } else {
        std::vector<std::string> paths;
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        for (GSList* item = files; item != nullptr; item = item->next) {
            paths.emplace_back(static_cast<const char*>(item->data));
        }
        g_slist_free_full(files, g_free);
        done(std::move(paths));
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void show(WindowImpl* window, const FileDialogRequest& request, FilesDone done) {
    const bool save = request.save;
    const GtkFileChooserAction action = save                ? GTK_FILE_CHOOSER_ACTION_SAVE
                                        : request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                            : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkWindow* owner = owner_of(window);
    GtkWidget* dialog = gtk_file_chooser_dialog_new(request.title.c_str(), owner, action, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open",
                                                    GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), owner != nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, request.multiple);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    const std::string& default_path = request.default_path;
    if (!default_path.empty()) {
        if (g_file_test(default_path.c_str(), G_FILE_TEST_IS_DIR)) {
            gtk_file_chooser_set_current_folder(chooser, default_path.c_str());
        } else if (save) {
            gchar* folder = g_path_get_dirname(default_path.c_str());
            gchar* name = g_path_get_basename(default_path.c_str());
            if (g_file_test(folder, G_FILE_TEST_IS_DIR)) {
                gtk_file_chooser_set_current_folder(chooser, folder);
            }
            gtk_file_chooser_set_current_name(chooser, name);
            g_free(folder);
            g_free(name);
        } else {
            gtk_file_chooser_set_filename(chooser, default_path.c_str());
        }
    }
    for (const core::FileFilter& filter : request.filters) {
        GtkFileFilter* file_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(file_filter, filter.name.c_str());
        for (const auto& extension : filter.extensions) {
            gtk_file_filter_add_pattern(file_filter, ("*." + extension).c_str());
        }
        gtk_file_chooser_add_filter(chooser, file_filter);  // takes the floating reference
    }
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(on_file_response), new FilesDone(std::move(done)),
        [](gpointer data, GClosure*) { delete static_cast<FilesDone*>(data); }, GConnectFlags{});
    gtk_widget_show(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

void GtkServices::show_box(std::string_view window_label, const MessageBoxRequest& box,
                           BoxDone done) {
    show(app_.gtk_window(window_label), box, std::move(done));
}

void GtkServices::show_file_dialog(std::string_view window_label, const FileDialogRequest& request,
                                   FilesDone done) {
    show(app_.gtk_window(window_label), request, std::move(done));
}

}  // namespace platform::gtk
