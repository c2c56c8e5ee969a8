/* Times how long the game window takes to change its full-screen state after an F11 press:
 * from the synthetic key press (XTest) to the window manager's _NET_WM_STATE change, which is
 * what the player sees. Prints the median and spread over many presses.
 *
 *   key_latency WINDOW_ID [PRESSES]
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* Each round reads the window's full-screen state, sends F11 down and up, then takes property
   events until that state differs from the reading. Presses that work therefore alternate between
   entering and leaving full screen, and both directions go into the same figures. Only rounds that
   saw a change leave a sample, in milliseconds, and the samples are sorted at the end for the
   summary. */
static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static int fullscreen(Display* d, Window w, Atom state, Atom fs) {
    Atom type;
    int format;
    unsigned long count, rest;
    unsigned char* data = NULL;
    int found = 0;
    if (XGetWindowProperty(d, w, state, 0, 64, False, XA_ATOM, &type, &format, &count, &rest,
                           &data) == Success && data) {
        /* Xlib delivers 32-bit property items as an array of longs, so they are read as Atom, not
           as a 4-byte type. */
        for (unsigned long i = 0; i < count; i++) found |= ((Atom*)data)[i] == fs;
        XFree(data);
    }
    return found;
}

static int by_value(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    /* Comparing instead of subtracting keeps the sign of small gaps: 5.2 against 5.6 would
       truncate to 0 as an int. */
    return (x > y) - (x < y);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: key_latency WINDOW_ID [PRESSES]\n");
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (!d) return 1;
    Window w = (Window)strtoul(argv[1], NULL, 0);
    int presses = argc > 2 ? atoi(argv[2]) : 40;
    Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    Atom fs = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    KeyCode f11 = XKeysymToKeycode(d, XK_F11);
    /* Without this mask the server sends this client no PropertyNotify for the window. */
    XSelectInput(d, w, PropertyChangeMask);
    double* samples = calloc((size_t)presses, sizeof *samples);
    int done = 0;
    for (int i = 0; i < presses; i++) {
        int before = fullscreen(d, w, state, fs);
        double start = now_ms();
        XTestFakeKeyEvent(d, f11, True, 0);
        XTestFakeKeyEvent(d, f11, False, 0);
        XFlush(d);
        while (now_ms() - start < 3000) {
            XEvent e;
            XNextEvent(d, &e);
            /* The property also lists other states, such as maximized, so a change counts only if
               the full-screen atom came or went. */
            if (e.type == PropertyNotify && e.xproperty.atom == state &&
                fullscreen(d, w, state, fs) != before) {
                samples[done++] = now_ms() - start;
                break;
            }
        }
        struct timespec settle = {0, 150 * 1000000};
        nanosleep(&settle, NULL);
    }
    if (done == 0) {
        fprintf(stderr, "the window never changed its full-screen state\n");
        return 1;
    }
    qsort(samples, (size_t)done, sizeof *samples, by_value);
    /* With 40 samples the median is samples[20], the upper of the middle two, and p90 is
       samples[36]. */
    printf("F11 to full-screen change over %d presses: median %.2f ms, p90 %.2f ms, min %.2f ms, "
           "max %.2f ms\n",
           done, samples[done / 2], samples[(done * 9) / 10], samples[0], samples[done - 1]);
    return 0;
}
