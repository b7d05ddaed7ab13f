/*
 * Starts an X server with a window manager and drives the windows on it by running command-line
 * tools, whose exit status and printed text supply the answers. Shared() hands out one desktop per
 * program, built by Start(), which must learn the display number before it can launch the window
 * manager. That number reaches the tools through Env(), so the window methods need a started
 * desktop, while the picture comparison needs none. The X side works on its own time, so the waits
 * poll a condition until it holds or a time limit passes.
 */
#include "support/desktop.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace testsupport {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(50);

// Empty text gives no lines, and a newline at the end adds no empty last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Picks the lines that are plain numbers out of output that may hold messages too. The empty
// string is refused, so a blank line is never taken for a display or window number.
bool AllDigits(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string FindTool(const std::string& name) {
    // A name with a slash is already a path and is not looked up, as in a shell.
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty entry in PATH means the current directory.
        std::string full = (dir.empty() ? "." : dir) + "/" + name;
        if (access(full.c_str(), X_OK) == 0) return full;
    }
    return "";
}

// Goes on after a missing tool, so one run reports them all.
bool RequireTools(const std::vector<std::string>& names) {
    bool all = true;
    for (const auto& name : names) {
        if (FindTool(name).empty()) {
            ADD_FAILURE() << "required tool missing: " << name << " (scripts/setup installs it)";
            all = false;
        }
    }
    return all;
}

// argv must hold at least the program name, which is replaced by its full path. If the program is
// not found, the status stays at -1, so callers that test for 0 treat it like a failed run.
ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    ToolResult result;
    std::vector<std::string> args = argv;
    args[0] = FindTool(argv[0]);
    if (args[0].empty()) {
        result.output = "not found: " + argv[0];
        return result;
    }
    TempDir dir;
    // The output goes through a file in a directory made for this call, so calls do not mix their
    // output.
    const std::string out = dir / "output";
    result.status = RunProgram(args, out, extraEnv);
    result.output = ReadFile(out);
    return result;
}

Desktop* Desktop::Shared() {
    // Being static, the desktop lives until the program ends, when its destructor stops the server
    // and the window manager.
    static std::unique_ptr<Desktop> desktop;
    static bool tried = false;
    if (!tried) {
        // Set before the first try, so a failed start is not repeated by every later test.
        tried = true;
        if (!RequireTools({"Xvfb", "openbox", "xcompmgr", "xdotool", "xprop", "import", "compare", "identify",
                           "convert"}))
            return nullptr;
        // Desktops that other test programs start at the same moment can make the window
        // manager miss its display: a second desktop is tried before giving up.
        std::string error;
        for (int attempt = 0; attempt < 2 && !desktop; ++attempt) {
            // A failed desktop is destroyed at the end of its round, which stops its processes
            // before the next try. Its error text is copied out before that.
            std::unique_ptr<Desktop> d(new Desktop());
            if (d->Start()) desktop = std::move(d);
            else error = d->startError_;
        }
        if (!desktop) ADD_FAILURE() << error;
    }
    // Later calls after a failed start come here too, so each test that asks for the desktop gets
    // a failure of its own.
    if (!desktop) ADD_FAILURE() << "no desktop: Xvfb or openbox did not start";
    return desktop.get();
}

bool Desktop::Start() {
    // mkdtemp writes the final name into this array, so it cannot be a string constant.
    char dirTemplate[] = "/tmp/desktop-XXXXXX";
    if (!mkdtemp(dirTemplate)) return false;
    logDir_ = dirTemplate;
    const std::string xvfbLog = logDir_ + "/xvfb.log";
    // -displayfd: the server takes the first free display and writes its number when ready.
    // Programs whose windows are larger than the default screen ask for a larger one.
    const char* size = std::getenv("PATCHDESK_DESKTOP_SIZE");
    // The server wants width, height and depth: "1600x1000" becomes "1600x1000x24".
    const std::string screen = std::string(size && *size ? size : "1280x800") + "x24";
    xvfb_ = std::make_unique<Child>(std::vector<std::string>{FindTool("Xvfb"), "-displayfd", "1", "-screen", "0",
                                                             screen, "-nolisten", "tcp"},
                                    xvfbLog);
    const bool ready = WaitUntil(
        [&] {
            // Descriptor 1 is standard output, so the number lands in the log beside any messages.
            // A line "7" gives display ":7".
            for (const auto& line : Lines(ReadFile(xvfbLog)))
                if (AllDigits(line)) {
                    display_ = ":" + line;
                    return true;
                }
            return false;
        },
        std::chrono::seconds(20));
    if (!ready) {
        // The log is copied into the error now, because the destructor deletes the directory it is
        // in.
        startError_ = "Xvfb did not start:\n" + ReadFile(xvfbLog);
        return false;
    }
    // Can start only now: Env() carries the display number found above.
    wm_ = std::make_unique<Child>(std::vector<std::string>{FindTool("openbox"), "--sm-disable"},
                                  logDir_ + "/openbox.log", Env());
    // The window manager has announced itself early in its start; it manages windows once
    // it has published its (empty) client list.
    const bool managed = WaitUntil(
        [&] {
            // xprop can succeed even when a property is not set, so the exit status is not enough.
            // The name followed by its type, "(WINDOW)", is printed only for a property that
            // exists.
            ToolResult r = RunTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST"}, Env());
            return r.status == 0 && r.output.find("_NET_SUPPORTING_WM_CHECK(WINDOW)") != std::string::npos &&
                   r.output.find("_NET_CLIENT_LIST(WINDOW)") != std::string::npos;
        },
        std::chrono::seconds(20));
    if (!managed) startError_ = "openbox did not start:\n" + ReadFile(logDir_ + "/openbox.log");
    return managed;
}

Desktop::~Desktop() {
    // Asked to end, so the server removes its lock file and socket.
    for (auto* child : {&wm_, &xvfb_}) {
        // A start that failed early leaves one or both of these empty.
        if (!*child) continue;
        (*child)->Signal(SIGTERM);
        (*child)->Wait(std::chrono::seconds(5));
        // Released before the loop goes on, so the window manager is gone before the server it is
        // connected to.
        child->reset();
    }
    // Comes last, since both programs log into this directory.
    if (!logDir_.empty()) RunProgram({"/bin/rm", "-rf", logDir_});
}

std::optional<Desktop::WindowId> Desktop::WaitForWindow(pid_t pid, const std::string& titleRegex,
                                                        std::chrono::milliseconds timeout) {
    std::optional<WindowId> found;
    WaitUntil(
        [&] {
            // --all requires a window to match both the process and the title; xdotool would
            // otherwise accept either one.
            ToolResult r = RunTool({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid),
                                    "--name", titleRegex},
                                   Env());
            // With several matches the first one listed is taken. On a timeout found stays empty.
            for (const auto& line : Lines(r.output))
                if (AllDigits(line)) {
                    found = std::stoul(line);
                    return true;
                }
            return false;
        },
        timeout);
    return found;
}

// Asking for the name of a window that no longer exists fails, and that failure is the sign waited
// for.
bool Desktop::WaitWindowGone(WindowId window, std::chrono::milliseconds timeout) {
    return WaitUntil(
        [&] {
            ToolResult r = RunTool({"xdotool", "getwindowname", std::to_string(window)}, Env());
            return r.status != 0;
        },
        timeout);
}

std::optional<Desktop::Geometry> Desktop::GetGeometry(WindowId window) {
    ToolResult r = RunTool({"xdotool", "getwindowgeometry", "--shell", std::to_string(window)}, Env());
    if (r.status != 0) return std::nullopt;
    Geometry g;
    // The tool prints KEY=value lines. For "WIDTH=640" the key is the text before the sign and the
    // number starts right after it. Other keys are passed over, and a key that is not printed
    // leaves its field at 0.
    for (const auto& line : Lines(r.output)) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X") g.x = value;
        else if (key == "Y") g.y = value;
        else if (key == "WIDTH") g.width = value;
        else if (key == "HEIGHT") g.height = value;
    }
    return g;
}

bool Desktop::WaitGeometry(WindowId window, const std::function<bool(const Geometry&)>& pred,
                           std::chrono::milliseconds timeout) {
    return WaitUntil(
        [&] {
            // A geometry that cannot be read counts as not yet matching, so pred is called only
            // with a real one.
            auto g = GetGeometry(window);
            return g && pred(*g);
        },
        timeout);
}

bool Desktop::Activate(WindowId window) {
    // A window the manager has not taken in yet (just mapped, or busy painting its first
    // page) refuses activation for a moment: try again until it takes it.
    return WaitUntil(
        [&] { return RunTool({"xdotool", "windowactivate", "--sync", std::to_string(window)}, Env()).status == 0; },
        std::chrono::seconds(5));
}

// Turns window coordinates into screen coordinates: with the window at (100, 50), the point (20,
// 30) is (120, 80) on the screen. The position is read anew each time because the window may have
// moved.
bool Desktop::MoveTo(WindowId window, int x, int y) {
    auto g = GetGeometry(window);
    return g && MoveMouse(g->x + x, g->y + y);
}

std::pair<int, int> Desktop::MouseLocation() {
    ToolResult r = RunTool({"xdotool", "getmouselocation", "--shell"}, Env());
    int x = 0, y = 0;
    for (const auto& line : Lines(r.output)) {
        // Matches only at the start of the line, so other keys are not mistaken for a coordinate.
        if (line.rfind("X=", 0) == 0) x = std::atoi(line.c_str() + 2);
        if (line.rfind("Y=", 0) == 0) y = std::atoi(line.c_str() + 2);
    }
    return {x, y};
}

bool Desktop::MoveMouse(int x, int y) {
    // "--sync" waits for the pointer to move, which it never does when it is there already.
    if (MouseLocation() == std::pair{x, y}) return true;
    return RunTool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)}, Env()).status == 0;
}

// The click goes to wherever the pointer is, so it is sent only after the move succeeded.
bool Desktop::Click(WindowId window, int x, int y, int button) {
    return MoveTo(window, x, y) && RunTool({"xdotool", "click", std::to_string(button)}, Env()).status == 0;
}

// Both clicks come from one xdotool run, 80 milliseconds apart. Two separate runs would add their
// start-up time to the gap and could miss the double-click limit.
bool Desktop::DoubleClick(WindowId window, int x, int y) {
    return MoveTo(window, x, y) &&
           RunTool({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"}, Env()).status == 0;
}

// The button stays down after the call. A drag is ButtonDown, DragTo, ButtonUp, in that order.
bool Desktop::ButtonDown(int button) {
    return RunTool({"xdotool", "mousedown", std::to_string(button)}, Env()).status == 0;
}

bool Desktop::ButtonUp(int button) {
    return RunTool({"xdotool", "mouseup", std::to_string(button)}, Env()).status == 0;
}

// From (100, 100) to (200, 140) the pointer visits (101, 100), (125, 110), (150, 120), (175, 130)
// and (200, 140). The nudge is horizontal only; for a purely vertical drag it is the starting
// point itself.
bool Desktop::DragTo(int screenX, int screenY) {
    const auto [x, y] = MouseLocation();
    // As a hand moves: a first nudge of a pixel (windows start a caption move on the first
    // motion), then a few steps.
    std::vector<std::pair<int, int>> points = {{x + (screenX > x ? 1 : screenX < x ? -1 : 0), y}};
    constexpr int kSteps = 4;
    // Multiplying before dividing makes the last step land exactly on the target, whatever the
    // rounding of the steps before it.
    for (int i = 1; i <= kSteps; ++i) points.emplace_back(x + (screenX - x) * i / kSteps, y + (screenY - y) * i / kSteps);
    for (const auto& [px, py] : points)
        if (!MoveMouse(px, py)) return false;
    return true;
}

// The keys go to the window that has the focus, hence the activation first. --clearmodifiers keeps
// a held modifier from changing them.
bool Desktop::Key(WindowId window, const std::string& keys) {
    return Activate(window) && RunTool({"xdotool", "key", "--clearmodifiers", keys}, Env()).status == 0;
}

bool Desktop::Screenshot(WindowId window, const std::string& pngPath) {
    // The "png:" prefix fixes the format whatever the file's extension is.
    return RunTool({"import", "-window", std::to_string(window), "png:" + pngPath}, Env()).status == 0;
}

long Desktop::DifferingPixels(const std::string& a, const std::string& b, int fuzzPercent) {
    ToolResult r = RunTool({"compare", "-metric", "AE", "-fuzz", std::to_string(fuzzPercent) + "%", a, b, "null:"});
    // compare answers 0 (same) or 1 (different) with the count; 2 is an error (sizes differ).
    if (r.status != 0 && r.status != 1) return -1;
    try {
        // Large counts can be printed with an exponent: "1.024e+06" is 1024000 here, where an
        // integer conversion would stop at 1. Text without a number throws and gives -1.
        return static_cast<long>(std::stod(r.output));
    } catch (...) {
        return -1;
    }
}

bool MatchesReference(const std::string& screenshot, const std::string& referencePath, double maxFraction) {
    const char* update = std::getenv("PATCHDESK_UPDATE_REFERENCES");
    // Only the exact value "1" replaces references. This comes before the check for a missing
    // reference, so it can also create one.
    if (update && std::string(update) == "1") {
        WriteFile(referencePath, ReadFile(screenshot));
        return true;
    }
    if (ReadFile(referencePath).empty()) {
        ADD_FAILURE() << "no reference picture " << referencePath << "; the screenshot is " << screenshot;
        return false;
    }
    ToolResult size = RunTool({"identify", "-format", "%w %h", screenshot});
    int w = 0, h = 0;
    std::istringstream(size.output) >> w >> h;
    const long differing = Desktop::DifferingPixels(screenshot, referencePath);
    // A picture of 200 by 100 with a fraction of 0.01 may differ in 200 pixels. If the size cannot
    // be read, w and h stay 0 and no difference is allowed.
    const long allowed = static_cast<long>(maxFraction * w * h);
    if (differing < 0 || differing > allowed) {
        ADD_FAILURE() << screenshot << " differs from " << referencePath << " in " << differing << " pixels (at most "
                      << allowed << " allowed)";
        return false;
    }
    return true;
}

bool WaitForText(const std::string& path, const std::string& text, std::chrono::milliseconds timeout) {
    // Searches the whole file each time, so text written before the call counts too.
    return WaitUntil([&] { return ReadFile(path).find(text) != std::string::npos; }, timeout);
}

}  // namespace testsupport
