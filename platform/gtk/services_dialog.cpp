// The dialog service's page commands: message boxes (message, ask, confirm) and the file
// dialogs. A box does not block the UI thread: the call is answered when the player does, while
// the page (waiting in a blocking alert or confirm, or on its promise) and the window go on.
#include <utility>

#include "services.hpp"

namespace platform::gtk {

namespace {

enum class Buttons { ok, yes_no, ok_cancel };

struct Pending {
    Call call;
    Buttons buttons;
};

std::optional<GtkMessageType> message_type(std::string_view kind) {
    if (kind == "info") return GTK_MESSAGE_INFO;
    if (kind == "warning") return GTK_MESSAGE_WARNING;
    if (kind == "error") return GTK_MESSAGE_ERROR;
    return std::nullopt;
}

// Transient for the calling window while it is on screen, so that the box comes up over it.
GtkWindow* owner_of(WindowImpl* window) {
    if (window == nullptr || window->widget() == nullptr ||
        !gtk_widget_get_visible(GTK_WIDGET(window->widget()))) {
        return nullptr;
    }
    return window->widget();
}

void on_box_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    if (pending->buttons == Buttons::ok) {
        pending->call->resolve(nullptr);
    } else {
        pending->call->resolve(response == GTK_RESPONSE_ACCEPT);
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void show_box(const Call& call, WindowImpl* window, Buttons buttons,
              const std::string& default_title) {
    const Args args(call);
    const auto message = args.text("message");
    const auto title = message ? args.text_or("title", default_title) : std::nullopt;
    const auto kind = title ? args.text_or("kind", "info") : std::nullopt;
    if (!kind) {
        return;
    }
    const auto type = message_type(*kind);
    if (!type) {
        args.invalid("kind", "expected \"info\", \"warning\" or \"error\"");
        return;
    }
    std::optional<std::string> accept;
    std::optional<std::string> decline;
    switch (buttons) {
        case Buttons::ok:
            accept = args.text_or("ok_label", "OK");
            break;
        case Buttons::yes_no:
            accept = args.text_or("yes_label", "Yes");
            decline = accept ? args.text_or("no_label", "No") : std::nullopt;
            break;
        case Buttons::ok_cancel:
            accept = args.text_or("ok_label", "OK");
            decline = accept ? args.text_or("cancel_label", "Cancel") : std::nullopt;
            break;
    }
    if (!accept || (buttons != Buttons::ok && !decline)) {
        return;
    }
    GtkWindow* owner = owner_of(window);
    GtkWidget* dialog =
        gtk_message_dialog_new(owner, owner != nullptr ? GTK_DIALOG_MODAL : GtkDialogFlags{}, *type,
                               GTK_BUTTONS_NONE, "%s", message->c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title->c_str());
    if (owner == nullptr) {
        gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    }
    gtk_dialog_add_button(GTK_DIALOG(dialog), accept->c_str(), GTK_RESPONSE_ACCEPT);
    if (decline) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), decline->c_str(), GTK_RESPONSE_REJECT);
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(on_box_response), new Pending{call, buttons},
        [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags{});
    gtk_widget_show(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
}

struct Filter {
    std::string name;
    std::vector<std::string> extensions;
};

std::optional<std::vector<Filter>> filters_of(const Args& args) {
    const nlohmann::json value = args.value("filters");
    std::vector<Filter> filters;
    if (value.is_null()) {
        return filters;
    }
    const auto bad = [&] {
        return args.invalid("filters", "expected a list of {name, extensions: [strings]}");
    };
    if (!value.is_array()) {
        return bad();
    }
    for (const auto& item : value) {
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string() ||
            !item.contains("extensions") || !item["extensions"].is_array()) {
            return bad();
        }
        Filter filter{item["name"].get<std::string>(), {}};
        for (const auto& extension : item["extensions"]) {
            if (!extension.is_string()) {
                return bad();
            }
            filter.extensions.push_back(extension.get<std::string>());
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

struct FilePending {
    Call call;
    bool multiple;
};

void on_file_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<FilePending*>(data);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (response != GTK_RESPONSE_ACCEPT) {
        pending->call->resolve(nullptr);
    } else if (pending->multiple) {
        nlohmann::json paths = nlohmann::json::array();
        GSList* files = gtk_file_chooser_get_filenames(chooser);
        for (GSList* item = files; item != nullptr; item = item->next) {
            paths.push_back(static_cast<const char*>(item->data));
        }
        g_slist_free_full(files, g_free);
        pending->call->resolve(std::move(paths));
    } else {
        gchar* path = gtk_file_chooser_get_filename(chooser);
        pending->call->resolve(path != nullptr ? nlohmann::json(path) : nlohmann::json(nullptr));
        g_free(path);
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void show_file_dialog(const Call& call, WindowImpl* window, bool save) {
    const Args args(call);
    const auto title = args.text_or("title", save ? "Save" : "Open");
    const auto directory = title ? args.flag_or("directory", false) : std::nullopt;
    const auto multiple = directory ? args.flag_or("multiple", false) : std::nullopt;
    const auto default_path = multiple ? args.text_or("default_path", "") : std::nullopt;
    const auto filters = default_path ? filters_of(args) : std::nullopt;
    if (!filters) {
        return;
    }
    const GtkFileChooserAction action = save         ? GTK_FILE_CHOOSER_ACTION_SAVE
                                        : *directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                     : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkWindow* owner = owner_of(window);
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(title->c_str(), owner, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                    save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), owner != nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, !save && *multiple);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!default_path->empty()) {
        if (g_file_test(default_path->c_str(), G_FILE_TEST_IS_DIR)) {
            gtk_file_chooser_set_current_folder(chooser, default_path->c_str());
        } else if (save) {
            gchar* folder = g_path_get_dirname(default_path->c_str());
            gchar* name = g_path_get_basename(default_path->c_str());
            if (g_file_test(folder, G_FILE_TEST_IS_DIR)) {
                gtk_file_chooser_set_current_folder(chooser, folder);
            }
            gtk_file_chooser_set_current_name(chooser, name);
            g_free(folder);
            g_free(name);
        } else {
            gtk_file_chooser_set_filename(chooser, default_path->c_str());
        }
    }
    for (const Filter& filter : *filters) {
        GtkFileFilter* file_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(file_filter, filter.name.c_str());
        for (const auto& extension : filter.extensions) {
            gtk_file_filter_add_pattern(file_filter, ("*." + extension).c_str());
        }
        gtk_file_chooser_add_filter(chooser, file_filter);  // takes the floating reference
    }
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(on_file_response), new FilePending{call, !save && *multiple},
        [](gpointer data, GClosure*) { delete static_cast<FilePending*>(data); }, GConnectFlags{});
    gtk_widget_show(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

void GtkServices::dialogs(const Call& call, std::string_view command) {
    WindowImpl* window = app_.gtk_window(call->caller().window);
    const std::string& product = app_.context().config.product_name;
    if (command == "message") {
        show_box(call, window, Buttons::ok, product);
    } else if (command == "ask") {
        show_box(call, window, Buttons::yes_no, product);
    } else if (command == "confirm") {
        show_box(call, window, Buttons::ok_cancel, product);
    } else if (command == "open") {
        show_file_dialog(call, window, false);
    } else if (command == "save") {
        show_file_dialog(call, window, true);
    } else {
        not_available(call);
    }
}

}  // namespace platform::gtk
