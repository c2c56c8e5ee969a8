/*
 * xmapwatch: watches an X server from the outside for the start-up benchmark.
 *
 *   xmapwatch wm [--timeout-ms N]
 *       Waits until an EWMH window manager manages the screen and prints its
 *       name. Exit 0 once it does, 2 on timeout.
 *
 *   xmapwatch first-map [--ready-file F] [--timeout-ms N]
 *       Start BEFORE the program. Prints one JSON line the moment the first new
 *       top-level client window becomes viewable, and exits 0 (2 on timeout):
 *
 *         {"t_mono":123.456789,"window":"0x..","toplevel":"0x..","pid":N,
 *          "class":"...","w":600,"h":430}
 *
 *       t_mono is CLOCK_MONOTONIC in seconds, read when the event that made the
 *       window viewable came off the connection. "New" means not present when
 *       the watch started. A client window is one carrying WM_CLASS; windows of
 *       10x10 or less (GDK's leader and other helpers) and override-redirect
 *       windows (menus, tooltips, the window manager's own popups) do not count.
 *
 *       Under a reparenting window manager the client is mapped inside a frame,
 *       and it only becomes viewable once both are mapped, in whichever order
 *       the manager does it. So every MapNotify on the root (frames, or clients
 *       when nothing manages them) and inside each top-level window (clients in
 *       their frames) triggers a look at that top-level window's subtree.
 *       --ready-file is created once the root is being watched.
 */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static Display *dpy;
static Window root;

static int ignore_x_errors(Display *d, XErrorEvent *e)
{
    /* Windows come and go while we look at them; a vanished one is just skipped. */
    (void)d;
    (void)e;
    return 0;
}

static double now_mono(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static _Noreturn void usage(void)
{
    fputs("usage: xmapwatch wm [--timeout-ms N]\n"
          "       xmapwatch first-map [--ready-file F] [--timeout-ms N]\n",
          stderr);
    exit(1);
}

/* ---------- windows present before the watch started ---------------------- */

static Window *known;
static size_t nknown, capknown;

static void remember(Window w)
{
    if (nknown == capknown) {
        capknown = capknown ? capknown * 2 : 256;
        known = realloc(known, capknown * sizeof *known);
        if (!known) {
            fputs("xmapwatch: out of memory\n", stderr);
            exit(1);
        }
    }
    known[nknown++] = w;
}

static int is_known(Window w)
{
    for (size_t i = 0; i < nknown; i++)
        if (known[i] == w)
            return 1;
    return 0;
}

/* Every window in the subtree of w, w included. */
static void remember_tree(Window w, int depth)
{
    remember(w);
    if (depth == 0)
        return;
    Window r, p, *kids = NULL;
    unsigned int nk = 0;
    if (!XQueryTree(dpy, w, &r, &p, &kids, &nk))
        return;
    for (unsigned int i = 0; i < nk; i++)
        remember_tree(kids[i], depth - 1);
    if (kids)
        XFree(kids);
}

/* ---------- helpers --------------------------------------------------------- */

/* The child of the root that holds w (w itself for a top-level window). */
static Window toplevel_of(Window w)
{
    for (int guard = 0; guard < 32; guard++) {
        Window r, parent, *kids = NULL;
        unsigned int nk;
        if (!XQueryTree(dpy, w, &r, &parent, &kids, &nk))
            return None;
        if (kids)
            XFree(kids);
        if (parent == root || parent == None)
            return w;
        w = parent;
    }
    return None;
}

static long net_wm_pid(Window w)
{
    Atom actual;
    int fmt;
    unsigned long n = 0, after;
    unsigned char *data = NULL;
    long pid = -1;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &actual, &fmt, &n, &after, &data) == Success &&
        data && n == 1 && fmt == 32)
        pid = (long)*(unsigned long *)data;
    if (data)
        XFree(data);
    return pid;
}

static void print_json_string(const char *s)
{
    putchar('"');
    for (const unsigned char *p = (const unsigned char *)s; *p; p++) {
        if (*p == '"' || *p == '\\')
            printf("\\%c", *p);
        else if (*p < 0x20)
            printf("\\u%04x", *p);
        else
            putchar(*p);
    }
    putchar('"');
}

/* ---------- wm ------------------------------------------------------------- */

static int wm_name(char *buf, size_t len)
{
    Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    Atom actual;
    int fmt;
    unsigned long n = 0, after;
    unsigned char *data = NULL;
    Window w = None;
    if (XGetWindowProperty(dpy, root, check, 0, 1, False, XA_WINDOW, &actual, &fmt, &n, &after,
                           &data) == Success &&
        data && n == 1)
        w = (Window)*(unsigned long *)data;
    if (data)
        XFree(data);
    if (w == None)
        return 0;
    data = NULL;
    n = 0;
    int ok = 0;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 256, False,
                           XInternAtom(dpy, "UTF8_STRING", False), &actual, &fmt, &n, &after,
                           &data) == Success &&
        data && n > 0) {
        snprintf(buf, len, "%.*s", (int)n, (const char *)data);
        ok = 1;
    }
    if (data)
        XFree(data);
    return ok;
}

static int cmd_wm(long timeout_ms)
{
    double deadline = now_mono() + (double)timeout_ms / 1000.0;
    char name[256];
    for (;;) {
        if (wm_name(name, sizeof name)) {
            printf("%s\n", name);
            return 0;
        }
        if (now_mono() >= deadline)
            return 2;
        struct timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, NULL);
    }
}

/* ---------- first-map ------------------------------------------------------ */

typedef struct {
    Window window, toplevel;
    int w, h;
} Found;

/* Looks for a new, viewable client window inside top-level window top. */
static int find_client(Window top, Window w, int depth, Found *out)
{
    if (!is_known(w)) {
        XWindowAttributes wa;
        XClassHint hint = {0};
        if (XGetWindowAttributes(dpy, w, &wa) && wa.map_state == IsViewable && wa.width > 10 &&
            wa.height > 10 && XGetClassHint(dpy, w, &hint)) {
            XFree(hint.res_name);
            XFree(hint.res_class);
            out->window = w;
            out->toplevel = top;
            out->w = wa.width;
            out->h = wa.height;
            return 1;
        }
    }
    if (depth == 0)
        return 0;
    Window r, p, *kids = NULL;
    unsigned int nk = 0;
    if (!XQueryTree(dpy, w, &r, &p, &kids, &nk))
        return 0;
    int hit = 0;
    for (unsigned int i = 0; i < nk && !hit; i++)
        hit = find_client(top, kids[i], depth - 1, out);
    if (kids)
        XFree(kids);
    return hit;
}

static int check_toplevel(Window top, Found *out)
{
    if (top == None)
        return 0;
    XWindowAttributes wa;
    if (!XGetWindowAttributes(dpy, top, &wa) || wa.override_redirect || wa.map_state != IsViewable)
        return 0;
    /* A frame holds the client a level or two down; four covers every manager we know. */
    return find_client(top, top, 4, out);
}

static int cmd_first_map(const char *ready_file, long timeout_ms)
{
    /* Snapshot and start listening atomically, so no map falls between the two. */
    XGrabServer(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    {
        Window r, p, *kids = NULL;
        unsigned int nk = 0;
        XQueryTree(dpy, root, &r, &p, &kids, &nk);
        for (unsigned int i = 0; i < nk; i++) {
            XSelectInput(dpy, kids[i], SubstructureNotifyMask);
            remember_tree(kids[i], 4);
        }
        if (kids)
            XFree(kids);
    }
    XUngrabServer(dpy);
    XSync(dpy, False);
    if (ready_file) {
        FILE *f = fopen(ready_file, "w");
        if (!f) {
            fprintf(stderr, "xmapwatch: cannot write %s\n", ready_file);
            return 1;
        }
        fclose(f);
    }

    double deadline = now_mono() + (double)timeout_ms / 1000.0;
    for (;;) {
        double now = now_mono();
        if (now >= deadline)
            return 2;
        if (!XPending(dpy)) {
            struct pollfd pfd = {ConnectionNumber(dpy), POLLIN, 0};
            poll(&pfd, 1, (int)((deadline - now) * 1000.0) + 1);
            if (!XPending(dpy))
                continue;
        }
        XEvent ev;
        XNextEvent(dpy, &ev);
        double t = now_mono();

        Window top = None;
        if (ev.type == CreateNotify && ev.xcreatewindow.parent == root) {
            /* A new top level (a frame, usually): watch inside it too. Anything that
             * happened in it before this took effect is caught by the look below. */
            top = ev.xcreatewindow.window;
            XSelectInput(dpy, top, SubstructureNotifyMask);
        } else if (ev.type == MapNotify) {
            top = ev.xmap.event == root ? ev.xmap.window : toplevel_of(ev.xmap.event);
        } else if (ev.type == ReparentNotify) {
            top = toplevel_of(ev.xreparent.window);
        } else {
            continue;
        }

        Found found;
        if (check_toplevel(top, &found)) {
            XClassHint hint = {0};
            XGetClassHint(dpy, found.window, &hint);
            printf("{\"t_mono\":%.6f,\"window\":\"0x%lx\",\"toplevel\":\"0x%lx\",\"pid\":%ld,"
                   "\"class\":",
                   t, (unsigned long)found.window, (unsigned long)found.toplevel,
                   net_wm_pid(found.window));
            print_json_string(hint.res_class ? hint.res_class : "");
            printf(",\"w\":%d,\"h\":%d}\n", found.w, found.h);
            if (hint.res_name)
                XFree(hint.res_name);
            if (hint.res_class)
                XFree(hint.res_class);
            return 0;
        }
    }
}

int main(int argc, char **argv)
{
    if (argc < 2)
        usage();
    const char *ready_file = NULL;
    long timeout_ms = 60000;
    for (int i = 2; i < argc; i++) {
        if (i + 1 >= argc)
            usage();
        if (!strcmp(argv[i], "--ready-file"))
            ready_file = argv[++i];
        else if (!strcmp(argv[i], "--timeout-ms"))
            timeout_ms = strtol(argv[++i], NULL, 10);
        else
            usage();
    }

    dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "xmapwatch: cannot open display '%s'\n",
                getenv("DISPLAY") ? getenv("DISPLAY") : "");
        return 1;
    }
    XSetErrorHandler(ignore_x_errors);
    root = DefaultRootWindow(dpy);

    int rc;
    if (!strcmp(argv[1], "wm"))
        rc = cmd_wm(timeout_ms);
    else if (!strcmp(argv[1], "first-map"))
        rc = cmd_first_map(ready_file, timeout_ms);
    else
        usage();
    fflush(stdout);
    XCloseDisplay(dpy);
    return rc;
}
