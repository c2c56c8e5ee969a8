// The boxes and file dialogs, the program's and the pages'. A box does not block the UI thread:
// its caller hears the answer when the player gives it, while the page (waiting in a blocking
// alert or confirm, or on its promise) and the window go on; the program's blocking box waits in
// a loop of its own (GtkServices::wait_until).
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/service_requests.hpp"
#include "services.hpp"

namespace platform::gtk {

namespace {

using core::FileDialogRequest;
using core::MessageBoxRequest;
using BoxDone = core::ServiceHost::BoxDone;
// A box's entry among the program's open boxes, closed when the box has its answer.
struct Listed {
    // A reference, so the list must outlive every dialog that has an entry in it.
    core::OpenBoxes& boxes;
    core::OpenBoxes::Id id;
};

// Listed under the page's window, so that the box goes when the page's document goes.
Listed list(core::OpenBoxes& boxes, GtkWidget* dialog, gint dismissal, std::string_view window) {
    return {boxes,
            boxes.open([dialog, dismissal] { gtk_dialog_response(GTK_DIALOG(dialog), dismissal); },
                       std::string(window))};
}

// What a dialog's response handler needs. The signal connection owns it and deletes it when the
// handler is disconnected, which destroying the dialog brings about.
template <typename Done>
struct Pending {
    Done done;
    Listed listed;
};

// The handler gets its data as an untyped pointer, so on_response must cast it to Pending of
// exactly this Done; the compiler cannot check the match.
template <typename Done>
void answer_on_response(GtkWidget* dialog, GCallback on_response, Done done, Listed listed) {
    g_signal_connect_data(
        dialog, "response", on_response, new Pending<Done>{std::move(done), listed},
        [](gpointer data, GClosure*) { delete static_cast<Pending<Done>*>(data); },
        GConnectFlags{});
}

// Transient for the calling window while it is on screen, so that the box comes up over it.
GtkWindow* owner_of(WindowImpl* window) {
    // A null result, for a missing or hidden window, makes the callers show a dialog that is
    // neither transient nor modal.
    if (window == nullptr || window->widget() == nullptr ||
        !gtk_widget_get_visible(GTK_WIDGET(window->widget()))) {
        return nullptr;
    }
    return window->widget();
}

void present(GtkWidget* dialog) {
    gtk_widget_show(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
}

gboolean on_window_focused(GtkWindow* window, GdkEvent*, gpointer dialog) {
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(on_window_focused),
                                         dialog);
    gtk_window_set_urgency_hint(window, FALSE);
    present(GTK_WIDGET(dialog));
    return FALSE;
}

// The box has gone (answered, or dismissed before it showed): the window asks no more.
void on_waiting_box_gone(GtkWindow* window, GtkWidget*) {
    gtk_window_set_urgency_hint(window, FALSE);
}

// A page's box comes up only while the program's window has the focus: one that came up while
// the player types in another program would take the keys meant for it. Until then the window
// asks for the player's attention. The wait ends with the box (a dismissal before it showed).
void present_when_focused(GtkWidget* dialog, WindowImpl* window) {
    GtkWindow* game = window != nullptr ? window->widget() : nullptr;
    if (game == nullptr || gtk_window_is_active(game)) {
        present(dialog);
        return;
    }
    gtk_window_set_urgency_hint(game, TRUE);
    g_signal_connect_object(game, "focus-in-event", G_CALLBACK(on_window_focused), dialog,
                            GConnectFlags{});
    g_signal_connect_object(dialog, "destroy", G_CALLBACK(on_waiting_box_gone), game,
                            G_CONNECT_SWAPPED);
}

void on_box_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<Pending<BoxDone>*>(data);
    // The entry goes first: once it is closed, the list can no longer send a response to a dialog
    // that is about to be destroyed.
    pending->listed.boxes.close(pending->listed.id);
    // Only the first button counts as yes. The second button, Escape, the title bar's close and a
    // dismissal by the program all answer false.
    pending->done(response == GTK_RESPONSE_ACCEPT);
    // Comes last, because it drops the connection that owns pending.
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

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

// The box's owner, modality and default button: the program's own box (no label) has no owner
// and is not modal, so that the game window stays usable while it waits; its accept button is the
// default. A page's box is modal over the page's window and defaults as core::accept_is_default
// says.
GtkWidget* make_box(GtkWindow* owner, const MessageBoxRequest& box, bool program) {
    GtkWidget* dialog =
        gtk_message_dialog_new(owner, owner != nullptr ? GTK_DIALOG_MODAL : GtkDialogFlags{},
                               message_type(box.kind), GTK_BUTTONS_NONE, "%s", box.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), box.title.c_str());
    // GTK 3 no longer draws the kind's icon by itself.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(
        GTK_MESSAGE_DIALOG(dialog),
        gtk_image_new_from_icon_name(icon_name(box.kind), GTK_ICON_SIZE_DIALOG));
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (owner == nullptr) {
        gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    }
    gtk_dialog_add_button(GTK_DIALOG(dialog), box.labels.front().c_str(), GTK_RESPONSE_ACCEPT);
    if (box.labels.size() > 1) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), box.labels.back().c_str(), GTK_RESPONSE_REJECT);
    }
    const gint preset =
        program || core::accept_is_default(box.buttons) ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_REJECT;
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), preset);
    gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), preset));
    return dialog;
}

void show(AppImpl& app, std::string_view label, const MessageBoxRequest& box, BoxDone done) {
    const bool program = label.empty();
    WindowImpl* window = program ? nullptr : app.gtk_window(label);
    GtkWidget* dialog = make_box(owner_of(window), box, program);
    if (program) {
        // A close request that comes while the close box is open is that box's to answer.
        app.ask_begins();
        done = [&app, done = std::move(done)](bool accepted) {
            app.ask_ends();
            done(accepted);
        };
    }
    answer_on_response(dialog, G_CALLBACK(on_box_response), std::move(done),
                       list(app.open_boxes(), dialog, GTK_RESPONSE_DELETE_EVENT, label));
    present_when_focused(dialog, window);
}

using FilesDone = core::ServiceHost::FilesDone;

// The file names a chooser hands back, each a string of the list's.
void free_names(GSList* names) {
    g_slist_free_full(names, g_free);
}

void on_file_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<Pending<FilesDone>*>(data);
    pending->listed.boxes.close(pending->listed.id);
    auto& done = pending->done;
    if (response != GTK_RESPONSE_ACCEPT) {
        done(std::nullopt);
    } else {
        std::vector<std::string> paths;
        const GOwned<GSList, free_names> files(
            gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog)));
        for (const GSList* item = files.get(); item != nullptr; item = item->next) {
            paths.emplace_back(static_cast<const char*>(item->data));
        }
        done(std::move(paths));
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void show(AppImpl& app, std::string_view label, const FileDialogRequest& request, FilesDone done) {
    WindowImpl* window = app.gtk_window(label);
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
            const GCharsPtr folder(g_path_get_dirname(default_path.c_str()));
            const GCharsPtr name(g_path_get_basename(default_path.c_str()));
            if (g_file_test(folder.get(), G_FILE_TEST_IS_DIR)) {
                gtk_file_chooser_set_current_folder(chooser, folder.get());
            }
            gtk_file_chooser_set_current_name(chooser, name.get());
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
    answer_on_response(dialog, G_CALLBACK(on_file_response), std::move(done),
                       list(app.open_boxes(), dialog, GTK_RESPONSE_CANCEL, label));
    present_when_focused(dialog, window);
}

}  // namespace

core::OpenBoxes& GtkServices::open_boxes() {
    return app_.open_boxes();
}

void GtkServices::show_box(std::string_view window_label, const MessageBoxRequest& box,
                           BoxDone done) {
    show(app_, window_label, box, std::move(done));
}

void GtkServices::show_file_dialog(std::string_view window_label, const FileDialogRequest& request,
                                   FilesDone done) {
    show(app_, window_label, request, std::move(done));
}

}  // namespace platform::gtk
