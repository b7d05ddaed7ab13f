// The window's opening as a user meets it: the program started in an installation folder on
// a running X display with a window manager, timed from the start to the first rows of the
// not-downloaded list on the screen; meanwhile the window is pinged (_NET_WM_PING, which the
// window's thread answers between its events), so the longest answer is the longest time the
// window's thread was kept from its events. Then the program's peak memory, and it is ended.
//
//   DISPLAY=:N opening_probe <folder holding ./patchdesk> [runs] [seconds watched after the rows]
//
// The rows are seen by the blue of their ticked boxes in the list's left margin, so every
// record of the catalogue should be listed and ticked (requested), as in the 1M bench folder.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The client window whose _NET_WM_PID is `pid`, among those the window manager lists.
Window FindWindow(Display* display, pid_t pid) {
    const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    const Atom wmPid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    Window found = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display), clientList, 0, 1024, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) != Success || !data)
        return 0;
    const auto* windows = reinterpret_cast<const Window*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) {
        unsigned char* value = nullptr;
        unsigned long n = 0;
        if (XGetWindowProperty(display, windows[i], wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                               &value) == Success && value) {
            if (n == 1 && static_cast<pid_t>(*reinterpret_cast<const unsigned long*>(value)) == pid) found = windows[i];
            XFree(value);
        }
    }
    XFree(data);
    return found;
}

// Ticked boxes in the list's left margin (window coordinates of the 600×400 main window).
bool RowsShown(Display* display, Window window) {
    int x = 0, y = 0;
    Window child;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 15, 110, &x, &y, &child)) return false;
    XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 20, 250, AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(old);
    if (!image) return false;
    int blue = 0;
    for (int row = 0; row < image->height; ++row)
        for (int col = 0; col < image->width; ++col) {
            const unsigned long p = XGetPixel(image, col, row);
            const int r = static_cast<int>((p >> 16) & 0xff), b = static_cast<int>(p & 0xff);
            if (r < 100 && b > 110 && b > r + 50) ++blue;
        }
    XDestroyImage(image);
    return blue >= 20;
}

long PeakKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

struct Run {
    double windowMs = -1, rowsMs = -1, longestEventMs = 0, longestAtMs = 0;
    long peakKiB = -1;
};

Run Once(Display* display, const std::string& folder, double watchAfterRows) {
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    const Window root = DefaultRootWindow(display);
    // The answer comes to the root window with the structure masks of a window manager's ping.
    XSelectInput(display, root, SubstructureNotifyMask | StructureNotifyMask);
    Run run;
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        execl("./patchdesk", "./patchdesk", static_cast<char*>(nullptr));
        _exit(127);
    }
    Window window = 0;
    Clock::time_point pingSent{}, rowsAt{};
    unsigned long serial = 0, outstanding = 0;
    for (;;) {
        const auto now = Clock::now();
        if (Ms(now - start) > 30000) break;  // no window or no rows: the run failed
        if (!window) {
            window = FindWindow(display, child);
            if (window) run.windowMs = Ms(Clock::now() - start);
        }
        if (window && run.rowsMs < 0 && RowsShown(display, window)) {
            rowsAt = Clock::now();
            run.rowsMs = Ms(rowsAt - start);
        }
        if (run.rowsMs >= 0 && Ms(now - rowsAt) > watchAfterRows * 1000) break;
        // One ping at a time; an unanswered one counts for as long as it waits.
        if (window && outstanding) {
            const double waited = Ms(now - pingSent);
            if (waited > run.longestEventMs) {
                run.longestEventMs = waited;
                run.longestAtMs = Ms(pingSent - start);
            }
        }
        if (window && !outstanding) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = window;
            e.xclient.message_type = protocols;
            e.xclient.format = 32;
            e.xclient.data.l[0] = static_cast<long>(ping);
            e.xclient.data.l[1] = static_cast<long>(++serial);  // stands for the time stamp
            e.xclient.data.l[2] = static_cast<long>(window);
            XSendEvent(display, window, False, NoEventMask, &e);
            XFlush(display);
            pingSent = Clock::now();
            outstanding = serial;
        }
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == ping &&
                static_cast<unsigned long>(e.xclient.data.l[1]) == outstanding)
                outstanding = 0;
        }
        usleep(5000);
    }
    run.peakKiB = PeakKiB(child);
    kill(child, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500 && waitpid(child, &status, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: opening_probe <folder holding ./patchdesk> [runs] [seconds watched after the rows]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const double watch = argc > 3 ? std::atof(argv[3]) : 3.0;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display (DISPLAY)\n");
        return 2;
    }
    std::printf("%-4s %10s %10s %16s %12s %10s\n", "run", "window_ms", "rows_ms", "longest_event_ms", "at_ms", "peak_mib");
    int failed = 0;
    for (int i = 1; i <= runs; ++i) {
        const Run r = Once(display, argv[1], watch);
        if (r.rowsMs < 0) ++failed;
        std::printf("%-4d %10.0f %10.0f %16.0f %12.0f %10.1f\n", i, r.windowMs, r.rowsMs, r.longestEventMs, r.longestAtMs,
                    static_cast<double>(r.peakKiB) / 1024);
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return failed ? 1 : 0;
}
