/*
 * xwatch: small X11 helper for the integration tests. Every sub-command prints
 * one JSON line on stdout (or nothing, for the ones that only send).
 *
 *   xwatch first-map [--pid N] [--pid-file F] [--class S] [--settle-ms N]
 *                    [--timeout-ms N] [--ready-file F]
 *       Start BEFORE the program. Watches the root window and reports the first
 *       top-level client window (not override-redirect) whose _NET_WM_PID is N
 *       (or the pid in F, read when a candidate shows up) or whose WM_CLASS
 *       instance or class is S, at the moment it first becomes visible: the
 *       client's inner size and the root-relative geometry of the top-level
 *       window holding it (the WM frame, or the client itself without a WM).
 *       Frame positions come from the root's SubstructureNotify stream, so they
 *       are the ones in force at that moment, not read back later. Keeps
 *       watching for --settle-ms (default 1500) and reports every later
 *       ConfigureNotify of the frame and of the client. --ready-file is created
 *       once the root is being watched. Exit 0 on success, 2 on timeout.
 *
 *   xwatch props WIN        properties and geometry of a client window
 *   xwatch root             screen size, monitors, active window, client list
 *   xwatch find [--pid N] [--class S] [--name S]
 *       managed clients (from _NET_CLIENT_LIST) with that _NET_WM_PID or
 *       WM_CLASS (any client when neither is given) and, with --name, exactly
 *       that _NET_WM_NAME
 *   xwatch popups           mapped override-redirect top-level windows (menus,
 *                           tooltips): id and geometry
 *   xwatch ping WIN [--timeout-ms N]
 *       sends _NET_WM_PING and waits for the client's answer: the client's
 *       event loop has run and has read everything sent to it before. Exit 0
 *       when answered, 2 on timeout.
 *   xwatch grab-key KEYSYM [--hold]
 *       tries a passive grab of the bare key (no modifiers, with Caps Lock and
 *       Num Lock either way) on the root window, as another program would, and
 *       prints {"key":..,"grabbed":..}; exit 0 when the grab succeeded (nobody
 *       else holds the key), 3 when it was refused. Without --hold the grab is
 *       let go at once; with --hold a successful grab is kept until the process
 *       ends, and each press of the key prints {"event":"press",...}.
 *   xwatch close WIN        send WM_DELETE_WINDOW to the client, as a WM would
 *   xwatch wm-close WIN     ask the WM to close it (_NET_CLOSE_WINDOW), as a pager would
 *   xwatch wm-state WIN add|remove|toggle ATOM [ATOM]   _NET_WM_STATE request
 *   xwatch wm-moveresize WIN X Y W H     _NET_MOVERESIZE_WINDOW (-1 leaves a value)
 *   xwatch configure WIN X Y W H         plain ConfigureWindow (-1 leaves a value)
 *   xwatch dummy [--geometry WxH+X+Y] [--class S] [--move-after-ms N --move-to X,Y]
 *       A plain resizable client window, for checking the checks: prints its id
 *       once mapped, optionally moves itself N ms after it is first mapped,
 *       and exits when asked to close (WM_DELETE_WINDOW).
 *
 * WIN is a window id in any base strtoul understands (0x... or decimal).
 */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <errno.h>
#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* main opens the connection and stores the default root window here before it runs a sub-command,
   so the helpers below use both without checking them. */
static Display* dpy;
static Window root;
/* Number of X errors the handler has seen. Requests without a reply report failure no other way,
   so cmd_grab_key compares this count before and after its requests. */
static int x_error_count;

/* Takes the place of Xlib's default handler, which prints the error and ends the process. A window
   can vanish between being listed and being queried; with this handler the query just reports
   failure to its caller and the command goes on. */
static int on_x_error(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    x_error_count++;
    return 0;
}

/* Seconds on the monotonic clock, so changes to the wall clock do not shift deadlines or
   intervals. The t_mono value printed by first-map is on this clock. */
static double now_mono(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

/* Does not return, and callers rely on that: the code after a failed check assumes the check held.
   Exit code 1 keeps such errors apart from 2 (timeout) and 3 (grab refused). */
static void die(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    fputs("xwatch: ", stderr);
    vfprintf(stderr, fmt, ap);
    fputc('\n', stderr);
    va_end(ap);
    exit(1);
}

/* Passing False makes the server create the atom when nobody has used the name yet, so looking up
   a property that no program has set simply finds it absent. */
static Atom atom(const char* name) {
    return XInternAtom(dpy, name, False);
}

/* ---------- JSON output ---------------------------------------------------- */

static void json_str(const char* s) {
    /* An absent property arrives as NULL and becomes JSON null, which keeps it distinct from a
       property holding an empty string. */
    if (!s) {
        fputs("null", stdout);
        return;
    }
    putchar('"');
    for (const unsigned char* p = (const unsigned char*)s; *p; p++) {
        if (*p == '"' || *p == '\\')
            printf("\\%c", *p);
        else if (*p < 0x20)
            printf("\\u%04x", *p);
        else
            putchar(*p);
    }
    putchar('"');
}

/* Printed as a quoted hex string, a form that parse_win reads back, so an id from one command can
   be handed to another. */
static void json_win(Window w) {
    printf("\"0x%lx\"", (unsigned long)w);
}

static void json_atom_list(const Atom* atoms, unsigned long n) {
    putchar('[');
    for (unsigned long i = 0; i < n; i++) {
        /* Zero is not a valid atom and is not looked up. A zero entry, or an atom the server
           cannot name, is printed as "?" so the list keeps its length. */
        char* name = atoms[i] ? XGetAtomName(dpy, atoms[i]) : NULL;
        if (i) putchar(',');
        json_str(name ? name : "?");
        if (name) XFree(name);
    }
    putchar(']');
}

/* ---------- property helpers ----------------------------------------------- */

/* Returns malloc'd copy (caller frees) and item count; NULL if absent. */
static void* get_prop(Window w, Atom prop, Atom type, int* format, unsigned long* n) {
    Atom actual;
    int fmt = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = NULL;
    /* Reads from the start of the property, at most 1 << 20 units of four bytes (4 MiB). If the
       property exists with a type other than the one asked for, the server reports the real type
       and zero items, so the result can be non-NULL with *n equal to 0. Callers that read items
       must check the count as well as the pointer. */
    if (XGetWindowProperty(dpy, w, prop, 0, 1 << 20, False, type, &actual, &fmt, &count, &after,
                           &data) != Success ||
        actual == None || !data) {
        if (data) XFree(data);
        *n = 0;
        return NULL;
    }
    /* Xlib hands over format 32 data as an array of long, whatever the size of long, so on a
       64-bit system each item takes 8 bytes and not 4. This is why callers read such properties
       through long* or Atom*. */
    size_t unit = fmt == 8 ? 1 : fmt == 16 ? sizeof(short) : sizeof(long);
    /* X text properties carry a length and need not end in a NUL. The extra zeroed item ends the
       text, so a 5-byte title gets a 6-byte copy that string functions can read. */
    void* copy = calloc(count + 1, unit);
    memcpy(copy, data, count * unit);
    XFree(data);
    if (format) *format = fmt;
    *n = count;
    return copy;
}

static long get_cardinal(Window w, const char* name, long fallback) {
    unsigned long n;
    long* v = get_prop(w, atom(name), XA_CARDINAL, NULL, &n);
    /* The fallback covers both an absent property and one that came back without items. */
    long r = (v && n >= 1) ? v[0] : fallback;
    free(v);
    return r;
}

static char* get_utf8(Window w, const char* name) {
    unsigned long n;
    /* The caller frees the result, which is NULL when the property is absent. The type must be
       UTF8_STRING for the text to be returned. */
    return get_prop(w, atom(name), atom("UTF8_STRING"), NULL, &n);
}

static char* get_latin1(Window w, Atom prop) {
    unsigned long n;
    return get_prop(w, prop, XA_STRING, NULL, &n);
}

/* WM_CLASS: "instance\0class\0" */
static int get_wm_class(Window w, char** inst, char** cls) {
    unsigned long n;
    char* v = get_prop(w, XA_WM_CLASS, XA_STRING, NULL, &n);
    *inst = *cls = NULL;
    /* On this path both outputs are already NULL, so a caller may free them whatever the return
       value. Otherwise both are separate heap copies that the caller owns. */
    if (!v) return 0;
    *inst = strdup(v);
    /* The class starts one byte after the instance's NUL. For "xterm\0XTerm\0", n is 12 and l is
       5, so the class is read from offset 6. With just "foo\0", n is 4 and l + 1 is 4, so the
       class becomes an empty string instead of being read past the data. */
    size_t l = strlen(v);
    *cls = strdup(l + 1 < n ? v + l + 1 : "");
    free(v);
    return 1;
}

/* Climbs one parent at a time until the next one up is the root. For a client inside a WM's inner
   window inside a frame, the result is the frame; for an unmanaged client it is the client itself.
   The result is None if a window on the way disappears during the climb. */
static Window top_level_of(Window w) {
    for (;;) {
        Window r, parent, *kids = NULL;
        unsigned int nk;
        if (!XQueryTree(dpy, w, &r, &parent, &kids, &nk)) return None;
        /* Only the parent is of interest, but XQueryTree also allocates the list of children,
           which has to be freed on every step. */
        if (kids) XFree(kids);
        if (parent == root || parent == None) return w;
        w = parent;
    }
}

static Window parse_win(const char* s) {
    char* end;
    errno = 0;
    unsigned long v = strtoul(s, &end, 0);
    /* Refuses numbers that overflow, trailing characters after the number, and 0, which is None in
       X and not a window. */
    if (errno || *end || !v) die("bad window id '%s'", s);
    return (Window)v;
}

/* ---------- first-map ------------------------------------------------------ */

typedef struct {
    Window w;
    /* As X reports them: x and y locate the outer corner, border included, while width and height
       leave the border out. The full width is therefore width + 2 * border. */
    int x, y, width, height, border;
    int mapped, override;
} Top;

/* The root's current children as the event stream describes them. cmd_first_map fills the table
   from a snapshot and then keeps it up to date from events. A pointer into it lasts only until the
   next top_add or top_remove, since the array may be reallocated or its last entry moved. */
static Top* tops;
static size_t ntops, captops;

static Top* top_find(Window w) {
    for (size_t i = 0; i < ntops; i++)
        if (tops[i].w == w) return &tops[i];
    return NULL;
}

/* Adding a window that is already listed returns its entry with the old values, so a window never
   has two entries. A new entry is zeroed, which means unmapped and not override-redirect until the
   caller fills it in. */
static Top* top_add(Window w) {
    Top* t = top_find(w);
    if (t) return t;
    if (ntops == captops) {
        captops = captops ? captops * 2 : 64;
        tops = realloc(tops, captops * sizeof *tops);
    }
    t = &tops[ntops++];
    memset(t, 0, sizeof *t);
    t->w = w;
    return t;
}

static void top_remove(Window w) {
    for (size_t i = 0; i < ntops; i++)
        if (tops[i].w == w) {
            /* The last entry fills the gap, as the order of the table carries no meaning. If the
               removed entry is itself the last, it is copied onto itself and then dropped by the
               smaller count. */
            tops[i] = tops[--ntops];
            return;
        }
}

typedef struct {
    /* Monotonic time at which the event was read from the queue, not the time at which the server
       produced it. */
    double t;
    int x, y, width, height, border, synthetic;
} Conf;

typedef struct {
    Conf* v;
    size_t n, cap;
} ConfList;

static void conf_push(ConfList* l, double t, int x, int y, int w, int h, int b, int synth) {
    /* A zeroed ConfList is a valid empty list: n and cap are both 0, so the first push allocates
       16 entries through realloc(NULL, ...), and later growth doubles that. */
    if (l->n == l->cap) {
        l->cap = l->cap ? l->cap * 2 : 16;
        l->v = realloc(l->v, l->cap * sizeof *l->v);
    }
    l->v[l->n++] = (Conf){t, x, y, w, h, b, synth};
}

static void conf_print(const char* key, const ConfList* l, double t0) {
    /* Begins with a comma because it adds a member to an object that is already open. Times are
       relative to t0: an event read at 12.345 s with t0 at 12.300 s prints 45.0, and events from
       before t0 come out negative. */
    printf(",\"%s\":[", key);
    for (size_t i = 0; i < l->n; i++) {
        const Conf* c = &l->v[i];
        printf(
            "%s{\"t_ms\":%.1f,\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"border\":%d,\"synthetic\":%s}",
            i ? "," : "", (c->t - t0) * 1000.0, c->x, c->y, c->width, c->height, c->border,
            c->synthetic ? "true" : "false");
    }
    putchar(']');
}

static struct {
    /* Search criteria shared by first-map and find: the command's option parsing fills them in and
       matches() reads them. A pid of -1 means none was given. */
    long pid;
    const char* pid_file;
    const char* cls;
} want = {-1, NULL, NULL};

static long wanted_pid(void) {
    /* An explicit --pid wins over the file. The file is opened again on every call, because the
       program's pid may be written long after the watch began. A missing or unreadable number
       gives -1, which matches() treats as no pid to look for. */
    if (want.pid > 0 || !want.pid_file) return want.pid;
    FILE* f = fopen(want.pid_file, "r");
    long pid = -1;
    if (f) {
        if (fscanf(f, "%ld", &pid) != 1) pid = -1;
        fclose(f);
    }
    return pid;
}

/* 0: no match; else bit 1 = pid, bit 2 = class */
static int matches(Window w, long* pid_out, char** inst_out, char** cls_out) {
    long pid = get_cardinal(w, "_NET_WM_PID", -1);
    char *inst = NULL, *cls = NULL;
    get_wm_class(w, &inst, &cls);
    /* Pid and class are alternatives, so one of them is enough; the result is 3 when both agree.
       The three outputs are set even when the result is 0, so the caller has to free the strings
       in either case. */
    int m = 0;
    long wp = wanted_pid();
    /* The test for wp > 0 matters: a window without _NET_WM_PID has pid -1, which would otherwise
       equal the -1 that stands for no wanted pid. */
    if (wp > 0 && pid == wp) m |= 1;
    if (want.cls && ((inst && !strcmp(inst, want.cls)) || (cls && !strcmp(cls, want.cls)))) m |= 2;
    *pid_out = pid;
    *inst_out = inst;
    *cls_out = cls;
    return m;
}

static int cmd_first_map(int argc, char** argv) {
    long settle_ms = 1500, timeout_ms = 30000;
    const char* ready_file = NULL;
    for (int i = 0; i < argc; i++) {
        const char* a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : NULL;
        /* Each option takes a value, so arguments are consumed in pairs; the i++ at the end of the
           loop body steps over the value. */
        if (!v) die("option %s needs a value", a);
        if (!strcmp(a, "--pid"))
            want.pid = strtol(v, NULL, 10);
        else if (!strcmp(a, "--pid-file"))
            want.pid_file = v;
        else if (!strcmp(a, "--class"))
            want.cls = v;
        else if (!strcmp(a, "--settle-ms"))
            settle_ms = strtol(v, NULL, 10);
        else if (!strcmp(a, "--timeout-ms"))
            timeout_ms = strtol(v, NULL, 10);
        else if (!strcmp(a, "--ready-file"))
            ready_file = v;
        else
            die("unknown option %s", a);
        i++;
    }
    if (want.pid <= 0 && !want.pid_file && !want.cls)
        die("first-map needs --pid, --pid-file or --class");

    /* Snapshot the root's children and start listening atomically. */
    XGrabServer(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    {
        Window r, p, *kids = NULL;
        unsigned int nk = 0;
        XQueryTree(dpy, root, &r, &p, &kids, &nk);
        for (unsigned int i = 0; i < nk; i++) {
            XWindowAttributes wa;
            if (!XGetWindowAttributes(dpy, kids[i], &wa)) continue;
            Top* t = top_add(kids[i]);
            t->x = wa.x;
            t->y = wa.y;
            t->width = wa.width;
            t->height = wa.height;
            t->border = wa.border_width;
            /* Windows that are already mapped enter the table but are not tested against the
               criteria here. That happens in the MapNotify and ReparentNotify cases, so a window
               that is already up is not reported merely for being there. */
            t->mapped = wa.map_state != IsUnmapped;
            t->override = wa.override_redirect;
        }
        if (kids) XFree(kids);
    }
    XUngrabServer(dpy);
    /* Sends the ungrab and waits until the server has handled everything so far. It must come
       before the ready file is created, because whoever waits for that file may start the program
       at once. */
    XSync(dpy, False);
    if (ready_file) {
        FILE* f = fopen(ready_file, "w");
        if (!f) die("cannot write %s", ready_file);
        fclose(f);
    }

    XWindowAttributes rootattr;
    XGetWindowAttributes(dpy, root, &rootattr);

    /* Both are set together when a candidate matches, and from then on no other window is
       considered. Without a reparenting window manager they are the same window. */
    Window client = None, frame = None;
    int client_mapped = 0, match_bits = 0;
    long client_pid = -1;
    char *inst = NULL, *cls = NULL;
    int shown = 0;
    double t_shown = 0;
    /* A copy and not a pointer, because table entries are updated by later events and can move in
       memory. */
    Top at_map = {0};
    int cw = 0, ch = 0, crx = 0, cry = 0;
    int client_mapped_before_frame = 0;
    /* Configures of the frame go to frame_premap between the match and the moment of becoming
       visible, and to frame_conf afterwards. client_conf is filled only after that moment. */
    ConfList frame_conf = {0}, frame_premap = {0}, client_conf = {0};
    int frame_unmapped = 0, destroyed = 0;

    double start = now_mono();
    /* At first this limits the wait for the window to appear. Once it has appeared, the same
       variable is set to the end of the settle period, so one test in the loop serves both phases. */
    double deadline = start + (double)timeout_ms / 1000.0;

    for (;;) {
        double now = now_mono();
        if (now >= deadline) break;
        /* Events may already sit in Xlib's own queue, where poll() on the socket would not see
           them, so the queue has to be checked before sleeping. */
        if (!XPending(dpy)) {
            struct pollfd pfd = {ConnectionNumber(dpy), POLLIN, 0};
            /* Adding 1 rounds the wait up: with 0.4 ms left the cast gives 0, and poll() would
               return at once and make the loop spin until the deadline. */
            int ms = (int)((deadline - now) * 1000.0) + 1;
            poll(&pfd, 1, ms);
            /* poll() can also end by timeout, by a signal, or with data that holds no event. Going
               round again checks the deadline instead of blocking in XNextEvent. */
            if (!XPending(dpy)) continue;
        }
        XEvent ev;
        XNextEvent(dpy, &ev);
        double t = now_mono();

        switch (ev.type) {
            case CreateNotify:
                if (ev.xcreatewindow.parent == root) {
                    Top* tp = top_add(ev.xcreatewindow.window);
                    tp->x = ev.xcreatewindow.x;
                    tp->y = ev.xcreatewindow.y;
                    tp->width = ev.xcreatewindow.width;
                    tp->height = ev.xcreatewindow.height;
                    tp->border = ev.xcreatewindow.border_width;
                    tp->override = ev.xcreatewindow.override_redirect;
                    tp->mapped = 0;
                }
                break;
            case DestroyNotify:
                /* The event field names the window whose selection delivered the event. The client
                   is selected too, so without a window manager the same change arrives twice, once
                   through the root and once through the client; the table follows the root's copy. */
                if (ev.xdestroywindow.event == root) top_remove(ev.xdestroywindow.window);
                if (client &&
                    (ev.xdestroywindow.window == client || ev.xdestroywindow.window == frame))
                    destroyed = 1;
                break;
            case ConfigureNotify:
                /* The root's copy describes the top-level window, and the client's own copy goes
                   to client_conf below. When the client is its own top level, one move is
                   therefore recorded in both lists. */
                if (ev.xconfigure.event == root) {
                    Top* tp = top_find(ev.xconfigure.window);
                    if (tp) {
                        tp->x = ev.xconfigure.x;
                        tp->y = ev.xconfigure.y;
                        tp->width = ev.xconfigure.width;
                        tp->height = ev.xconfigure.height;
                        tp->border = ev.xconfigure.border_width;
                    }
                    if (frame && ev.xconfigure.window == frame)
                        conf_push(shown ? &frame_conf : &frame_premap, t, ev.xconfigure.x,
                                  ev.xconfigure.y, ev.xconfigure.width, ev.xconfigure.height,
                                  ev.xconfigure.border_width, ev.xconfigure.send_event);
                } else if (client && ev.xconfigure.window == client && shown) {
                    /* In a real event x and y are relative to the parent, while in a synthetic one
                       sent by a window manager they are relative to the root. The stored
                       send_event flag lets the reader tell which applies. */
                    conf_push(&client_conf, t, ev.xconfigure.x, ev.xconfigure.y,
                              ev.xconfigure.width, ev.xconfigure.height, ev.xconfigure.border_width,
                              ev.xconfigure.send_event);
                }
                break;
            case ReparentNotify:
                if (ev.xreparent.event == root) {
                    Window w = ev.xreparent.window;
                    /* The window has become a child of the root, for instance because a window
                       manager released it. The server unmaps a mapped window before reparenting it
                       and maps it again afterwards, so it is entered as unmapped and a MapNotify
                       follows if it was mapped. */
                    if (ev.xreparent.parent == root) {
                        XWindowAttributes wa;
                        Top* tp = top_add(w);
                        tp->x = ev.xreparent.x;
                        tp->y = ev.xreparent.y;
                        /* The event carries the position but no size, so the size has to be asked
                           for; this fails if the window is already gone. */
                        if (XGetWindowAttributes(dpy, w, &wa)) {
                            tp->width = wa.width;
                            tp->height = wa.height;
                            tp->border = wa.border_width;
                        }
                        tp->override = ev.xreparent.override_redirect;
                        tp->mapped = 0;
                    } else {
                        Top* tp = top_find(w);
                        /* Must be read before top_remove, which may move another window's entry
                           into the place tp points to. The flag in the event serves when the
                           window was not in the table. */
                        int override = tp ? tp->override : ev.xreparent.override_redirect;
                        top_remove(w);
                        /* The usual path under a reparenting window manager: the client leaves the
                           root for a frame, often before either is mapped, and is recognised here. */
                        if (!client && !override) {
                            int m = matches(w, &client_pid, &inst, &cls);
                            if (m) {
                                client = w;
                                match_bits = m;
                                /* The new parent may be an inner window of the decoration, so the
                                   climb continues to the child of the root, which is the window
                                   the table knows. */
                                frame = top_level_of(ev.xreparent.parent);
                                /* Select first, then ask for the map state. The client may have
                                   been mapped before the selection took effect, which the query
                                   finds; a map after it arrives as an event. In the opposite order
                                   a map between the two steps would be missed. */
                                XSelectInput(dpy, client, StructureNotifyMask);
                                XWindowAttributes wa;
                                if (XGetWindowAttributes(dpy, client, &wa))
                                    client_mapped = wa.map_state != IsUnmapped;
                            } else {
                                /* matches() allocates the strings for a rejected window as well,
                                   and the next candidate would overwrite the pointers. */
                                free(inst);
                                free(cls);
                                inst = cls = NULL;
                            }
                        }
                    }
                }
                break;
            case MapNotify: {
                Window w = ev.xmap.window;
                if (ev.xmap.event == root) {
                    Top* tp = top_find(w);
                    if (tp) tp->mapped = 1;
                    /* No window manager: the client is its own top level. */
                    if (!client && tp && !tp->override) {
                        int m = matches(w, &client_pid, &inst, &cls);
                        if (m) {
                            /* The client was mapped while still a direct child of the root, so its
                               own geometry serves as the frame geometry, and this one event makes
                               both of them mapped. */
                            client = frame = w;
                            match_bits = m;
                            client_mapped = 1;
                            XSelectInput(dpy, client, StructureNotifyMask);
                        } else {
                            free(inst);
                            free(cls);
                            inst = cls = NULL;
                        }
                    }
                    /* The frame is now mapped, but no map of the client has been seen yet, so the
                       server is asked. The answer also decides whether the client counts as mapped
                       before its frame. For an unmanaged client neither branch applies and the
                       flag stays 0. */
                    if (client && w == frame && !client_mapped) {
                        XWindowAttributes wa;
                        if (XGetWindowAttributes(dpy, client, &wa))
                            client_mapped = wa.map_state != IsUnmapped;
                        client_mapped_before_frame = client_mapped;
                    } else if (client && w == frame && frame != client) {
                        client_mapped_before_frame = 1;
                    }
                }
                /* Under a window manager the client's own map arrives here through the selection
                   made on the client, since the root's stream covers only its direct children. */
                if (client && w == client) client_mapped = 1;
                break;
            }
            case UnmapNotify:
                if (ev.xunmap.event == root) {
                    Top* tp = top_find(ev.xunmap.window);
                    if (tp) tp->mapped = 0;
                }
                /* Only unmaps after the window was shown are noted. The name mentions the frame,
                   but an unmap of the client sets it too. */
                if (shown && (ev.xunmap.window == frame || ev.xunmap.window == client))
                    frame_unmapped = 1;
                break;
            default:
                break;
        }

        /* Checked after every event, because the frame and the client can be mapped in either
           order and the window is visible only once both are. Whichever map comes last triggers
           this. */
        if (client && !shown) {
            Top* ft = top_find(frame);
            if (ft && ft->mapped && client_mapped) {
                shown = 1;
                t_shown = t;
                /* The table holds the geometry as of the event just processed. Asking the server
                   now could already return the result of a later move whose event is still in the
                   queue. */
                at_map = *ft;
                Window child;
                unsigned int uw, uh, ub, ud;
                Window r;
                int gx, gy;
                /* The position from this call is relative to the parent and goes unused; the root
                   position of the client's inner corner comes from the translation below. */
                if (XGetGeometry(dpy, client, &r, &gx, &gy, &uw, &uh, &ub, &ud)) {
                    cw = (int)uw;
                    ch = (int)uh;
                }
                XTranslateCoordinates(dpy, client, root, 0, 0, &crx, &cry, &child);
                /* Starts the settle period. With --settle-ms 0 the loop ends at its next deadline
                   check, and the lists hold no configures from after the map. */
                deadline = t + (double)settle_ms / 1000.0;
            }
        }
        /* Nothing more can be learned from a destroyed window, so the rest of the settle period is
           skipped. */
        if (shown && destroyed) break;
    }

    if (!shown) {
        printf("{\"ok\":false,\"error\":\"no matching window was mapped within %ld ms\"",
               timeout_ms);
        /* The client id is added when a window matched but did not become visible, which tells
           that case from one where nothing matched. */
        if (client) {
            printf(",\"client\":");
            json_win(client);
        }
        printf("}\n");
        return 2;
    }

    /* Each later configure is compared with the geometry at map time, not just the last one. A
       frame going from x 100 to 120 and back to 100 counts as moved, while a configure that
       repeats the same values does not count. */
    int moved = 0, resized = 0;
    for (size_t i = 0; i < frame_conf.n; i++) {
        const Conf* c = &frame_conf.v[i];
        if (c->x != at_map.x || c->y != at_map.y) moved = 1;
        if (c->width != at_map.width || c->height != at_map.height || c->border != at_map.border)
            resized = 1;
    }
    int client_resized = 0;
    for (size_t i = 0; i < client_conf.n; i++)
        if (client_conf.v[i].width != cw || client_conf.v[i].height != ch) client_resized = 1;

    printf("{\"ok\":true,\"client\":");
    json_win(client);
    printf(",\"frame\":");
    json_win(frame);
    printf(",\"matched_by\":\"%s\"", match_bits == 3   ? "pid+class"
                                     : match_bits == 1 ? "pid"
                                                       : "class");
    printf(",\"pid\":%ld,\"wm_class\":[", client_pid);
    json_str(inst);
    putchar(',');
    json_str(cls);
    printf("],\"t_mono\":%.6f", t_shown);
    printf(",\"client_w\":%d,\"client_h\":%d,\"client_root_x\":%d,\"client_root_y\":%d", cw, ch,
           crx, cry);
    printf(",\"frame_x\":%d,\"frame_y\":%d,\"frame_w\":%d,\"frame_h\":%d,\"frame_border\":%d",
           at_map.x, at_map.y, at_map.width, at_map.height, at_map.border);
    /* The border lies outside width and height on both sides: a frame 300 wide with a border of 1
       has an outer width of 302. */
    printf(",\"frame_outer_w\":%d,\"frame_outer_h\":%d", at_map.width + 2 * at_map.border,
           at_map.height + 2 * at_map.border);
    printf(",\"root_w\":%d,\"root_h\":%d", rootattr.width, rootattr.height);
    printf(",\"client_mapped_before_frame\":%s", client_mapped_before_frame ? "true" : "false");
    printf(",\"settle_ms\":%ld", settle_ms);
    conf_print("frame_configures_before_map", &frame_premap, t_shown);
    conf_print("frame_configures", &frame_conf, t_shown);
    conf_print("client_configures", &client_conf, t_shown);
    printf(",\"frame_moved_after_map\":%s,\"frame_resized_after_map\":%s", moved ? "true" : "false",
           resized ? "true" : "false");
    printf(",\"client_resized_after_map\":%s", client_resized ? "true" : "false");
    printf(",\"unmapped_after_map\":%s,\"destroyed\":%s}\n", frame_unmapped ? "true" : "false",
           destroyed ? "true" : "false");
    return 0;
}

/* ---------- props / root / find -------------------------------------------- */

static void print_atom_prop(const char* key, Window w, const char* prop) {
    unsigned long n;
    Atom* v = get_prop(w, atom(prop), XA_ATOM, NULL, &n);
    printf(",\"%s\":", key);
    /* An absent property prints null, while one that came back without items prints an empty list. */
    if (v)
        json_atom_list(v, n);
    else
        fputs("null", stdout);
    free(v);
}

static int cmd_props(int argc, char** argv) {
    if (argc != 1) die("usage: xwatch props WIN");
    Window w = parse_win(argv[0]);
    XWindowAttributes wa;
    /* Also serves as the test that the window exists, before any output is started. The error is
       still a JSON line on stdout, with exit code 1. */
    if (!XGetWindowAttributes(dpy, w, &wa)) {
        printf("{\"ok\":false,\"error\":\"no such window\"}\n");
        return 1;
    }
    printf("{\"ok\":true,\"id\":");
    json_win(w);

    char* s = get_utf8(w, "_NET_WM_NAME");
    printf(",\"net_wm_name\":");
    json_str(s);
    free(s);
    s = get_latin1(w, XA_WM_NAME);
    printf(",\"wm_name\":");
    json_str(s);
    free(s);

    char *inst, *cls;
    printf(",\"wm_class\":");
    if (get_wm_class(w, &inst, &cls)) {
        putchar('[');
        json_str(inst);
        putchar(',');
        json_str(cls);
        putchar(']');
        free(inst);
        free(cls);
    } else {
        fputs("null", stdout);
    }
    printf(",\"pid\":%ld", get_cardinal(w, "_NET_WM_PID", -1));

    XSizeHints hints;
    long supplied = 0;
    printf(",\"normal_hints\":");
    /* The call fails when the window has no WM_NORMAL_HINTS. Otherwise the bits in flags say which
       fields the client filled in, so the limits are read only behind their bit and print null
       without it. */
    if (XGetWMNormalHints(dpy, w, &hints, &supplied)) {
        printf("{\"flags\":%ld,\"user_pos\":%s,\"program_pos\":%s", hints.flags,
               hints.flags & USPosition ? "true" : "false",
               hints.flags & PPosition ? "true" : "false");
        if (hints.flags & PMinSize)
            printf(",\"min\":[%d,%d]", hints.min_width, hints.min_height);
        else
            printf(",\"min\":null");
        if (hints.flags & PMaxSize)
            printf(",\"max\":[%d,%d]", hints.max_width, hints.max_height);
        else
            printf(",\"max\":null");
        if (hints.flags & PWinGravity) printf(",\"gravity\":%d", hints.win_gravity);
        putchar('}');
    } else {
        fputs("null", stdout);
    }

    unsigned long n;
    /* The property's type is an atom of the same name as the property. The first three items are
       flags, functions and decorations, so fewer than three print null. */
    long* mwm = get_prop(w, atom("_MOTIF_WM_HINTS"), atom("_MOTIF_WM_HINTS"), NULL, &n);
    printf(",\"motif\":");
    if (mwm && n >= 3) {
        /* flags bit 0: functions field valid; functions bit 0 (ALL) inverts the rest. */
        long flags = mwm[0], fn = mwm[1], deco = mwm[2];
        int have_fn = (flags & 1) != 0;
        int all = (fn & 1) != 0;
/* Example with flags 1: functions 36 (4 + 32) allows move and close and nothing else, while
   functions 3 (ALL + 2) allows everything but resize. With bit 0 of flags clear, the functions
   field is ignored and all five are allowed. */
#define MWM_ALLOWS(bit) (!have_fn ? 1 : all ? !(fn & (bit)) : !!(fn & (bit)))
        printf(
            "{\"flags\":%ld,\"functions\":%ld,\"decorations\":%ld,\"allows\":{\"resize\":%s,"
            "\"move\":%s,\"minimize\":%s,\"maximize\":%s,\"close\":%s}}",
            flags, fn, deco, MWM_ALLOWS(2) ? "true" : "false", MWM_ALLOWS(4) ? "true" : "false",
            MWM_ALLOWS(8) ? "true" : "false", MWM_ALLOWS(16) ? "true" : "false",
            MWM_ALLOWS(32) ? "true" : "false");
#undef MWM_ALLOWS
    } else {
        fputs("null", stdout);
    }
    free(mwm);

    /* ICCCM WM_STATE, set by the window manager: 0 withdrawn, 1 normal, 3 iconic */
    long* wm_state = get_prop(w, atom("WM_STATE"), atom("WM_STATE"), NULL, &n);
    printf(",\"wm_state\":");
    if (wm_state && n >= 1)
        json_str(wm_state[0] == 0   ? "withdrawn"
                 : wm_state[0] == 1 ? "normal"
                 : wm_state[0] == 3 ? "iconic"
                                    : "other");
    else
        fputs("null", stdout);
    free(wm_state);

    print_atom_prop("allowed_actions", w, "_NET_WM_ALLOWED_ACTIONS");
    print_atom_prop("state", w, "_NET_WM_STATE");
    print_atom_prop("window_type", w, "_NET_WM_WINDOW_TYPE");
    {
        Atom* protos = NULL;
        int np = 0;
        printf(",\"protocols\":");
        /* A window without WM_PROTOCOLS makes this fail and prints null. The list is allocated by
           Xlib, hence XFree and not free. */
        if (XGetWMProtocols(dpy, w, &protos, &np)) {
            json_atom_list(protos, (unsigned long)np);
            XFree(protos);
        } else {
            fputs("null", stdout);
        }
    }

    /* Set by the window manager, in the order left, right, top, bottom. */
    long* ext = get_prop(w, atom("_NET_FRAME_EXTENTS"), XA_CARDINAL, NULL, &n);
    printf(",\"frame_extents\":");
    if (ext && n == 4)
        printf("[%ld,%ld,%ld,%ld]", ext[0], ext[1], ext[2], ext[3]);
    else
        fputs("null", stdout);
    free(ext);

    int rx = 0, ry = 0;
    Window child;
    /* The x and y in wa are relative to the parent, which may be a frame, so the inner corner is
       translated to root coordinates instead. */
    XTranslateCoordinates(dpy, w, root, 0, 0, &rx, &ry, &child);
    printf(",\"w\":%d,\"h\":%d,\"root_x\":%d,\"root_y\":%d,\"map_state\":\"%s\"", wa.width,
           wa.height, rx, ry,
           wa.map_state == IsViewable     ? "viewable"
           : wa.map_state == IsUnviewable ? "unviewable"
                                          : "unmapped");

    /* The frame is read from the server at the time of the call, unlike in first-map. For an
       unmanaged window it is the window itself, and the key is left out if the window disappears
       meanwhile. */
    Window top = top_level_of(w);
    XWindowAttributes ta;
    if (top && XGetWindowAttributes(dpy, top, &ta)) {
        printf(",\"frame\":{\"id\":");
        json_win(top);
        printf(",\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"border\":%d,\"outer_w\":%d,\"outer_h\":%d}",
               ta.x, ta.y, ta.width, ta.height, ta.border_width, ta.width + 2 * ta.border_width,
               ta.height + 2 * ta.border_width);
    }
    long* active = get_prop(root, atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, NULL, &n);
    printf(",\"active\":%s}\n", active && n && (Window)active[0] == w ? "true" : "false");
    free(active);
    return 0;
}

static int cmd_root(void) {
    XWindowAttributes wa;
    XGetWindowAttributes(dpy, root, &wa);
    printf("{\"w\":%d,\"h\":%d,\"monitors\":[", wa.width, wa.height);
    int nmon = 0;
    /* True asks for active monitors only. The sizes are in pixels of the root window's coordinate
       system. */
    XRRMonitorInfo* mons = XRRGetMonitors(dpy, root, True, &nmon);
    for (int i = 0; i < nmon; i++)
        printf("%s{\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"primary\":%s}", i ? "," : "", mons[i].x,
               mons[i].y, mons[i].width, mons[i].height, mons[i].primary ? "true" : "false");
    if (mons) XRRFreeMonitors(mons);
    unsigned long n;
    long* active = get_prop(root, atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, NULL, &n);
    printf("],\"active\":");
    /* Window managers set this property to 0 when no window is active, so that value prints null
       just like a missing property. */
    if (active && n && active[0])
        json_win((Window)active[0]);
    else
        fputs("null", stdout);
    free(active);
    long* list = get_prop(root, atom("_NET_CLIENT_LIST"), XA_WINDOW, NULL, &n);
    printf(",\"clients\":[");
    for (unsigned long i = 0; list && i < n; i++) {
        if (i) putchar(',');
        json_win((Window)list[i]);
    }
    free(list);
    /* The root property names a helper window owned by the window manager, and the manager's own
       name is stored on that window. If either property is missing, wm prints null. */
    long* check = get_prop(root, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, NULL, &n);
    char* wm = check && n ? get_utf8((Window)check[0], "_NET_WM_NAME") : NULL;
    printf("],\"wm\":");
    json_str(wm);
    printf("}\n");
    free(wm);
    free(check);
    return 0;
}

static int cmd_find(int argc, char** argv) {
    const char* name = NULL;
    for (int i = 0; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--pid"))
            want.pid = strtol(argv[i + 1], NULL, 10);
        else if (!strcmp(argv[i], "--class"))
            want.cls = argv[i + 1];
        else if (!strcmp(argv[i], "--name"))
            name = argv[i + 1];
        else
            die("unknown option %s", argv[i]);
    }
    const int any_client = want.pid <= 0 && !want.cls;
    unsigned long n;
    long* list = get_prop(root, atom("_NET_CLIENT_LIST"), XA_WINDOW, NULL, &n);
    putchar('[');
    int first = 1;
    for (unsigned long i = 0; list && i < n; i++) {
        long pid;
        char *inst, *cls;
        /* matches() has to stay on the left of the ||, so that it runs even when any client will
           do: it is what sets inst and cls, and both are freed at the end of the loop body. */
        int m = matches((Window)list[i], &pid, &inst, &cls) || any_client;
        /* The name narrows the selection further and must match exactly, case included. A window
           without a _NET_WM_NAME is dropped. */
        if (m && name) {
            char* title = get_utf8((Window)list[i], "_NET_WM_NAME");
            m = title && !strcmp(title, name);
            free(title);
        }
        if (m) {
            if (!first) putchar(',');
            first = 0;
            json_win((Window)list[i]);
        }
        free(inst);
        free(cls);
    }
    printf("]\n");
    free(list);
    return 0;
}

static int cmd_popups(void) {
    Window r, p, *kids = NULL;
    unsigned int nk = 0;
    /* XQueryTree lists children from bottom to top of the stacking order, so later entries in the
       output lie above earlier ones. Windows that vanish before their attributes are read are
       skipped. */
    XQueryTree(dpy, root, &r, &p, &kids, &nk);
    putchar('[');
    int first = 1;
    for (unsigned int i = 0; i < nk; i++) {
        XWindowAttributes wa;
        if (!XGetWindowAttributes(dpy, kids[i], &wa) || !wa.override_redirect ||
            wa.map_state != IsViewable)
            continue;
        if (!first) putchar(',');
        first = 0;
        printf("{\"id\":");
        json_win(kids[i]);
        printf(",\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d}", wa.x, wa.y, wa.width, wa.height);
    }
    printf("]\n");
    if (kids) XFree(kids);
    return 0;
}

static int cmd_ping(int argc, char** argv) {
    if (argc != 1 && argc != 3) die("usage: xwatch ping WIN [--timeout-ms N]");
    Window w = parse_win(argv[0]);
    long timeout_ms = 10000;
    if (argc == 3) {
        if (strcmp(argv[1], "--timeout-ms")) die("unknown option %s", argv[1]);
        timeout_ms = strtol(argv[2], NULL, 10);
    }
    Atom protocols = atom("WM_PROTOCOLS"), ping = atom("_NET_WM_PING");
    /* The answer goes to the root window with SubstructureNotify among its masks. */
    XSelectInput(dpy, root, SubstructureNotifyMask);
    /* A stamp of our own, so an answer to somebody else's ping is not taken for ours. */
    long stamp = (long)(((unsigned long)getpid() << 12) ^ (unsigned long)(now_mono() * 1000.0)) &
                 0x7fffffffL;
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = protocols;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)ping;
    /* Masked to 31 bits, the stamp fits the 32-bit field used on the wire and comes back with the
       same value and sign, so the comparison below is exact. */
    ev.xclient.data.l[1] = stamp;
    ev.xclient.data.l[2] = (long)w;
    /* With an empty event mask the server delivers the message to the client that created the
       window, without passing through the window manager. */
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XSync(dpy, False);
    double start = now_mono(), deadline = start + (double)timeout_ms / 1000.0;
    for (;;) {
        double now = now_mono();
        if (now >= deadline) break;
        if (!XPending(dpy)) {
            struct pollfd pfd = {ConnectionNumber(dpy), POLLIN, 0};
            poll(&pfd, 1, (int)((deadline - now) * 1000.0) + 1);
            /* Goes back to the deadline check, because poll() may have ended without an event to
               read. */
            continue;
        }
        XNextEvent(dpy, &ev);
        /* The root also receives unrelated events and other programs' messages. The stamp is
           compared as well as the ping atom, since a window manager may be pinging clients at the
           same time. */
        if (ev.type == ClientMessage && ev.xclient.message_type == protocols &&
            (Atom)ev.xclient.data.l[0] == ping && ev.xclient.data.l[1] == stamp) {
            printf("{\"ok\":true,\"ms\":%.1f}\n", (now_mono() - start) * 1000.0);
            return 0;
        }
    }
    printf("{\"ok\":false,\"error\":\"no answer within %ld ms\"}\n", timeout_ms);
    return 2;
}

static int cmd_grab_key(int argc, char** argv) {
    if (argc < 1 || argc > 2 || (argc == 2 && strcmp(argv[1], "--hold")))
        die("usage: xwatch grab-key KEYSYM [--hold]");
    KeySym sym = XStringToKeysym(argv[0]);
    /* The argument is an X keysym name such as Escape, and case matters. */
    if (sym == NoSymbol) die("unknown key %s", argv[0]);
    KeyCode code = XKeysymToKeycode(dpy, sym);
    if (!code) die("the keyboard has no key %s", argv[0]);
    /* Not AnyModifier: that would also clash with the window manager's own
     * bindings on the key with modifiers (openbox has Alt+Escape). */
    static const unsigned int locks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
    /* A passive grab fires only for the exact modifier state it names. A grab for state 0 alone
       would miss the key while Caps Lock is on, hence one grab for each of the four lock
       combinations. Mod2 is where Num Lock usually sits. */
    const size_t nlocks = sizeof locks / sizeof locks[0];
    int before = x_error_count;
    for (size_t i = 0; i < nlocks; i++)
        XGrabKey(dpy, code, locks[i], root, False, GrabModeAsync, GrabModeAsync);
    /* XGrabKey gets no reply, and a conflict comes back later as an error. The sync makes the
       errors of all four requests arrive before the counter is compared; without it a refused grab
       would look successful. */
    XSync(dpy, False);
    int grabbed = x_error_count == before;
    /* One refused combination is enough to count as not grabbed. The others may have succeeded, so
       they are released instead of being left half held. */
    if (!grabbed) {
        /* only our own grabs are let go */
        for (size_t i = 0; i < nlocks; i++) XUngrabKey(dpy, code, locks[i], root);
        XSync(dpy, False);
    }
    printf("{\"key\":");
    json_str(argv[0]);
    printf(",\"keycode\":%d,\"grabbed\":%s}\n", code, grabbed ? "true" : "false");
    /* stdout is fully buffered and --hold keeps the process running, so without the flush a
       waiting reader would not see the result. */
    fflush(stdout);
    if (!grabbed) return 3;
    if (argc == 1) {
        for (size_t i = 0; i < nlocks; i++) XUngrabKey(dpy, code, locks[i], root);
        return 0;
    }
    /* This selection also lets through presses of other keys, which is why the loop checks the
       keycode. The loop has no exit of its own; when the process ends, the server drops its grabs. */
    XSelectInput(dpy, root, KeyPressMask);
    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == KeyPress && ev.xkey.keycode == code) {
            printf("{\"event\":\"press\",\"key\":");
            json_str(argv[0]);
            /* The raw modifier mask: 0 for the bare key, 2 with Caps Lock on, 16 with Mod2, 18
               with both. */
            printf(",\"state\":%u}\n", ev.xkey.state);
            fflush(stdout);
        }
    }
}

/* ---------- senders -------------------------------------------------------- */

static void send_to_root(Window w, const char* type, long l0, long l1, long l2, long l3, long l4) {
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = atom(type);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = l0;
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    ev.xclient.data.l[3] = l3;
    ev.xclient.data.l[4] = l4;
    /* Sent to the root with these masks, the message reaches the window manager, which holds the
       redirect on the root. No answer comes back, so the callers return 0 once the request is
       sent, whether or not it is honoured. */
    XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

static int cmd_close(int argc, char** argv) {
    if (argc != 1) die("usage: xwatch close WIN");
    Window w = parse_win(argv[0]);
    Atom* protos = NULL;
    int np = 0, found = 0;
    if (XGetWMProtocols(dpy, w, &protos, &np)) {
        for (int i = 0; i < np; i++) found |= protos[i] == atom("WM_DELETE_WINDOW");
        XFree(protos);
    }
    /* A client that does not list the protocol has not agreed to handle the message, so the
       command stops here instead of sending it. */
    if (!found) die("window 0x%lx does not take WM_DELETE_WINDOW", (unsigned long)w);
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = atom("WM_PROTOCOLS");
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)atom("WM_DELETE_WINDOW");
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    return 0;
}

static int cmd_wm_close(int argc, char** argv) {
    if (argc != 1) die("usage: xwatch wm-close WIN");
    /* source indication 2: a pager, i.e. direct user action */
    send_to_root(parse_win(argv[0]), "_NET_CLOSE_WINDOW", CurrentTime, 2, 0, 0, 0);
    return 0;
}

static int cmd_wm_state(int argc, char** argv) {
    if (argc < 3 || argc > 4) die("usage: xwatch wm-state WIN add|remove|toggle ATOM [ATOM]");
    /* These numbers are the action codes _NET_WM_STATE defines for its first field. */
    long action = !strcmp(argv[1], "remove")   ? 0
                  : !strcmp(argv[1], "add")    ? 1
                  : !strcmp(argv[1], "toggle") ? 2
                                               : -1;
    if (action < 0) die("bad action %s", argv[1]);
    /* One request can change two states together, as maximizing in both directions needs; an
       unused second atom is 0. The 2 marks the source as a pager. */
    send_to_root(parse_win(argv[0]), "_NET_WM_STATE", action, (long)atom(argv[2]),
                 argc == 4 ? (long)atom(argv[3]) : 0, 2, 0);
    return 0;
}

static int cmd_wm_moveresize(int argc, char** argv) {
    if (argc != 5) die("usage: xwatch wm-moveresize WIN X Y W H");
    long v[4];
    long flags = 0; /* gravity 0: the window's own */
    for (int i = 0; i < 4; i++) {
        v[i] = strtol(argv[i + 1], NULL, 10);
        /* Bits 8 to 11 say which of x, y, width and height are present. For "100 -1 640 -1" bits 8
           and 10 are set, and with the source bits below flags becomes 0x2500. The negative values
           are still sent, but their bits are clear. */
        if (v[i] >= 0) flags |= 1L << (8 + i);
    }
    flags |= 2L << 12; /* source: pager */
    send_to_root(parse_win(argv[0]), "_NET_MOVERESIZE_WINDOW", flags, v[0], v[1], v[2], v[3]);
    return 0;
}

static int cmd_configure(int argc, char** argv) {
    if (argc != 5) die("usage: xwatch configure WIN X Y W H");
    /* Left uninitialised on purpose of the mask: XConfigureWindow reads only the fields whose bit
       is set in it. */
    XWindowChanges ch;
    unsigned int mask = 0;
    long v[4];
    for (int i = 0; i < 4; i++) v[i] = strtol(argv[i + 1], NULL, 10);
    if (v[0] >= 0) {
        ch.x = (int)v[0];
        mask |= CWX;
    }
    if (v[1] >= 0) {
        ch.y = (int)v[1];
        mask |= CWY;
    }
    /* Unlike a position, a size of 0 is not valid in X, so 0 leaves the width or height alone just
       as -1 does. */
    if (v[2] > 0) {
        ch.width = (int)v[2];
        mask |= CWWidth;
    }
    if (v[3] > 0) {
        ch.height = (int)v[3];
        mask |= CWHeight;
    }
    /* If a window manager has redirected configuration for the parent, the server turns this into
       a request to that manager, which decides on the result. Otherwise it takes effect directly. */
    XConfigureWindow(dpy, parse_win(argv[0]), mask, &ch);
    return 0;
}

/* ---------- dummy client --------------------------------------------------- */

static int cmd_dummy(int argc, char** argv) {
    int w = 300, h = 200, x = 20, y = 20, mx = 0, my = 0;
    long move_after = -1;
    const char* cls = "xwatch-dummy";
    for (int i = 0; i + 1 < argc; i += 2) {
        const char *a = argv[i], *v = argv[i + 1];
        if (!strcmp(a, "--geometry")) {
            if (sscanf(v, "%dx%d+%d+%d", &w, &h, &x, &y) != 4) die("bad geometry %s", v);
        } else if (!strcmp(a, "--class")) {
            cls = v;
        } else if (!strcmp(a, "--move-after-ms")) {
            move_after = strtol(v, NULL, 10);
        } else if (!strcmp(a, "--move-to")) {
            if (sscanf(v, "%d,%d", &mx, &my) != 2) die("bad position %s", v);
        } else {
            die("unknown option %s", a);
        }
    }
    int scr = DefaultScreen(dpy);
    Window win = XCreateSimpleWindow(dpy, root, x, y, (unsigned)w, (unsigned)h, 0,
                                     BlackPixel(dpy, scr), WhitePixel(dpy, scr));
    XSizeHints* sh = XAllocSizeHints();
    /* The P flags mark position and size as chosen by the program and not by the user, which
       leaves a window manager freer to place the window. No minimum or maximum is given, so it
       stays resizable. */
    sh->flags = PPosition | PSize;
    sh->x = x;
    sh->y = y;
    sh->width = w;
    sh->height = h;
    XSetWMNormalHints(dpy, win, sh);
    XFree(sh);
    XClassHint ch = {(char*)cls, (char*)cls};
    XSetClassHint(dpy, win, &ch);
    XStoreName(dpy, win, cls);
    /* A long, because Xlib expects format 32 data as an array of long; a 4-byte variable would be
       read past its end where long has 8 bytes. */
    long pid = (long)getpid();
    XChangeProperty(dpy, win, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    (unsigned char*)&pid, 1);
    Atom del = atom("WM_DELETE_WINDOW");
    XSetWMProtocols(dpy, win, &del, 1);
    /* Selected before the map request, so that the MapNotify which triggers the output is not
       missed. */
    XSelectInput(dpy, win, StructureNotifyMask);
    XMapWindow(dpy, win);
    XFlush(dpy);

    /* Time of the planned move; -1 means none is pending, and then the loop simply blocks in
       XNextEvent. */
    double move_at = -1;
    for (;;) {
        /* Waits with a limit only while a move is pending and the queue is empty. Queued events
           are handled first, so a close request is not held up by the timer. */
        if (move_at > 0 && !XPending(dpy)) {
            double left = move_at - now_mono();
            if (left <= 0) {
                XMoveWindow(dpy, win, mx, my);
                XFlush(dpy);
                move_at = -1;
                continue;
            }
            struct pollfd pfd = {ConnectionNumber(dpy), POLLIN, 0};
            poll(&pfd, 1, (int)(left * 1000.0) + 1);
            continue;
        }
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == MapNotify && ev.xmap.window == win) {
            printf("{\"id\":");
            json_win(win);
            printf(",\"pid\":%ld}\n", pid);
            fflush(stdout);
            /* Clearing move_after makes the delay count from the first map only. If the window is
               unmapped and mapped again, its id is printed once more but no second move is
               planned. */
            if (move_after >= 0) {
                move_at = now_mono() + (double)move_after / 1000.0;
                move_after = -1;
            }
        } else if (ev.type == ClientMessage && (Atom)ev.xclient.data.l[0] == del) {
            break;
        }
    }
    XDestroyWindow(dpy, win);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2)
        die("usage: xwatch "
            "first-map|props|root|find|popups|ping|grab-key|close|wm-close|wm-state|wm-moveresize|"
            "configure|dummy ...");
    /* Full buffering lets a command build its JSON from many small writes and send it out
       together. Commands that keep running after printing must flush themselves, as grab-key and
       dummy do. */
    setvbuf(stdout, NULL, _IOFBF, 1 << 16);
    dpy = XOpenDisplay(NULL);
    if (!dpy) die("cannot open display '%s'", getenv("DISPLAY") ? getenv("DISPLAY") : "");
    /* Installed before any sub-command runs, since several of them query windows that may already
       be gone. */
    XSetErrorHandler(on_x_error);
    root = DefaultRootWindow(dpy);

    const char* cmd = argv[1];
    int rc;
    if (!strcmp(cmd, "first-map"))
        rc = cmd_first_map(argc - 2, argv + 2);
    else if (!strcmp(cmd, "props"))
        rc = cmd_props(argc - 2, argv + 2);
    else if (!strcmp(cmd, "root"))
        rc = cmd_root();
    else if (!strcmp(cmd, "find"))
        rc = cmd_find(argc - 2, argv + 2);
    else if (!strcmp(cmd, "popups"))
        rc = cmd_popups();
    else if (!strcmp(cmd, "ping"))
        rc = cmd_ping(argc - 2, argv + 2);
    else if (!strcmp(cmd, "grab-key"))
        rc = cmd_grab_key(argc - 2, argv + 2);
    else if (!strcmp(cmd, "close"))
        rc = cmd_close(argc - 2, argv + 2);
    else if (!strcmp(cmd, "wm-close"))
        rc = cmd_wm_close(argc - 2, argv + 2);
    else if (!strcmp(cmd, "wm-state"))
        rc = cmd_wm_state(argc - 2, argv + 2);
    else if (!strcmp(cmd, "wm-moveresize"))
        rc = cmd_wm_moveresize(argc - 2, argv + 2);
    else if (!strcmp(cmd, "configure"))
        rc = cmd_configure(argc - 2, argv + 2);
    else if (!strcmp(cmd, "dummy"))
        rc = cmd_dummy(argc - 2, argv + 2);
    else
        die("unknown command %s", cmd);
    /* Makes sure the server has processed the requests of commands that only send before the
       connection closes, and lets their errors reach the handler. */
    XSync(dpy, False);
    fflush(stdout);
    XCloseDisplay(dpy);
    return rc;
}
