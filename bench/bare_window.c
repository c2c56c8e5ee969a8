/*
 * bare_window: the floor for the start-up benchmark. The least a GTK 3 +
 * WebKitGTK 4.1 program can do to show a page: one 600x430 window holding a
 * web view, loading the URL given as the only argument. No settings, no
 * handlers beyond quitting when the window goes, and no timing of its own:
 * the benchmark measures it from the outside, as it does every contender.
 */
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    if (argc != 2) {
        fputs("usage: bare_window URL\n", stderr);
        return 2;
    }

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 430);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    GtkWidget *view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);

    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
