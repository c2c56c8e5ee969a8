// Pages' menus as a window's menu bar above its web view, or popped up at the pointer.
#include <memory>

#include "menus.hpp"
#include "services.hpp"

namespace platform::gtk {

namespace {

// A popup goes once GTK has finished with it: its chosen item is activated after it closes.
void on_popup_closed(GtkMenuShell* menu, gpointer) {
    auto held = std::make_unique<GRef<GtkMenuShell>>(GRef<GtkMenuShell>::share(menu));
    g_idle_add(
        [](gpointer done) -> gboolean {
            const std::unique_ptr<GRef<GtkMenuShell>> closed(
                static_cast<GRef<GtkMenuShell>*>(done));
            gtk_widget_destroy(GTK_WIDGET(closed->get()));
            return G_SOURCE_REMOVE;
        },
        held.release());
}

}  // namespace

Result<void> GtkServices::show_menu_bar(Window& window, const MenuLayout& bar,
                                        core::MenuChosen chosen) {
    auto accelerators = GRef<GtkAccelGroup>::adopt(gtk_accel_group_new());
    GtkWidget* menu_bar = gtk_menu_bar_new();
    fill_menu(GTK_MENU_SHELL(menu_bar), bar, accelerators.get(), chosen);
    gtk_window_of(window).set_menu_bar(menu_bar, std::move(accelerators));
    return {};
}

void GtkServices::remove_menu_bar(Window& window) {
    gtk_window_of(window).set_menu_bar(nullptr, {});
}

Result<void> GtkServices::popup_menu(Window& window, const MenuLayout& menu,
                                     core::MenuChosen chosen) {
    GtkWidget* popup = gtk_menu_new();
    fill_menu(GTK_MENU_SHELL(popup), menu, nullptr, chosen);
    gtk_menu_attach_to_widget(GTK_MENU(popup), GTK_WIDGET(gtk_window_of(window).widget()),
                              nullptr);
    g_signal_connect(popup, "deactivate", G_CALLBACK(on_popup_closed), nullptr);
    gtk_widget_show_all(popup);
    // A page's call is no input event that GTK could find the pointer from: ask the seat.
    GtkWidget* toplevel = GTK_WIDGET(gtk_window_of(window).widget());
    GdkWindow* surface = gtk_widget_get_window(toplevel);
    GdkDevice* pointer =
        gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(toplevel)));
    GdkRectangle at{0, 0, 1, 1};
    gdk_window_get_device_position(surface, pointer, &at.x, &at.y, nullptr);
    gtk_menu_popup_at_rect(GTK_MENU(popup), surface, &at, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, nullptr);
    if (!gtk_widget_get_visible(popup)) {
        g_signal_handlers_disconnect_by_func(popup, reinterpret_cast<gpointer>(on_popup_closed),
                                             nullptr);
        gtk_widget_destroy(popup);
        return fail("the menu cannot be shown: another program holds the pointer");
    }
    return {};
}

std::optional<std::chrono::milliseconds> GtkServices::since_page_input(Window& window) {
    return gtk_window_of(window).since_page_input();
}

}  // namespace platform::gtk
