/*
 * bare_window: the floor for the start-up benchmark. The least a GTK 3 +
 * WebKitGTK 4.1 program can do to show a page: one 600x430 window holding a
 * web view, loading the URL given as the only argument. No settings, no
 * handlers beyond quitting when the window goes. The benchmark measures it
 * from the outside, as it does every contender; with VELMORIA_TRACE_STARTUP
 * set (startup.sh --trace) it also stamps its steps as the client does, so
 * that the two can be compared step by step.
 */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <webkit2/webkit2.h>

static int tracing;

static void trace(const char *step)
{
    if (!tracing)
        return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    fprintf(stderr, "velmoria-trace %lld.%06ld %s\n", (long long)now.tv_sec, now.tv_nsec / 1000,
            step);
}

static gboolean on_map(GtkWidget *widget, GdkEvent *event, gpointer data)
{
    (void)widget, (void)event, (void)data;
    trace("window mapped");
    return FALSE;
}

static void on_load(WebKitWebView *view, WebKitLoadEvent load, gpointer data)
{
    static const char *const steps[] = {"page load started", "page load redirected",
                                        "page load committed", "page load finished"};
    (void)view, (void)data;
    trace(steps[load]);
}

int main(int argc, char **argv)
{
    tracing = getenv("VELMORIA_TRACE_STARTUP") != NULL;
    trace("backend entered");
    gtk_init(&argc, &argv);
    trace("toolkit ready");
    if (argc != 2) {
        fputs("usage: bare_window URL\n", stderr);
        return 2;
    }

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 430);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    GtkWidget *view = webkit_web_view_new();
    trace("window made");
    gtk_container_add(GTK_CONTAINER(window), view);
    if (tracing) {
        g_signal_connect(window, "map-event", G_CALLBACK(on_map), NULL);
        g_signal_connect(view, "load-changed", G_CALLBACK(on_load), NULL);
    }
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    trace("page load asked");

    gtk_widget_show_all(window);
    trace("window shown");
    trace("event loop entered");
    gtk_main();
    return 0;
}
