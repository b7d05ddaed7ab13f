#pragma once
// A real desktop for end-to-end tests: Xvfb with the openbox window manager on a free
// display, and the tools a user's hands would be — xdotool for the mouse and keyboard,
// ImageMagick's import for screenshots and compare for checking them against reviewed
// reference pictures. One desktop per test program: Desktop::Shared() starts it on first
// use and it is stopped when the program ends. A missing tool fails the test. The screen is
// 1280x800 unless PATCHDESK_DESKTOP_SIZE names another size ("1600x1000").
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"

namespace testsupport {

// The full path of a program on PATH, or empty.
std::string FindTool(const std::string& name);
// Adds a test failure for every tool that is missing; answers whether all are there.
bool RequireTools(const std::vector<std::string>& names);

// Runs a program (looked up on PATH) and answers its exit status and its output.
struct ToolResult {
    int status = -1;
    std::string output;
};
ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {});

class Desktop {
public:
    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };
    using WindowId = unsigned long;

    // The desktop of this test program, started on first use; null (and a test failure)
    // when it cannot start.
    static Desktop* Shared();
    ~Desktop();

    const std::string& Display() const { return display_; }
    // "DISPLAY=:n" for programs started on this desktop.
    // Qt programs are told to use the X server even where the caller runs offscreen.
    std::vector<std::string> Env() const { return {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb"}; }

    // The visible top-level window of process `pid` whose title matches `titleRegex`.
    std::optional<WindowId> WaitForWindow(pid_t pid, const std::string& titleRegex,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool WaitWindowGone(WindowId window, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::optional<Geometry> GetGeometry(WindowId window);
    // Waits until the window's geometry satisfies `pred`.
    bool WaitGeometry(WindowId window, const std::function<bool(const Geometry&)>& pred,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool Activate(WindowId window);

    // Mouse at a point of the window's client area (the element coordinates of its layout).
    bool MoveTo(WindowId window, int x, int y);
    bool Click(WindowId window, int x, int y, int button = 1);
    bool DoubleClick(WindowId window, int x, int y);
    bool ButtonDown(int button = 1);
    bool ButtonUp(int button = 1);
    // The pointer's screen position, and moving it there.
    std::pair<int, int> MouseLocation();
    bool MoveMouse(int screenX, int screenY);
    // Moves by steps to an absolute screen point (a drag, with a button held).
    bool DragTo(int screenX, int screenY);
    // Keys in xdotool's names ("Return", "ctrl+Return", "alt+F4") to the window, activated first.
    bool Key(WindowId window, const std::string& keys);

    // A PNG of the window as it is on the screen.
    bool Screenshot(WindowId window, const std::string& pngPath);
    // The number of pixels that differ by more than `fuzzPercent`; -1 when the pictures do
    // not compare (missing, or of different sizes).
    static long DifferingPixels(const std::string& a, const std::string& b, int fuzzPercent = 10);

private:
    Desktop() = default;
    bool Start();

    std::unique_ptr<Child> xvfb_;
    std::unique_ptr<Child> wm_;
    std::string display_;
    std::string logDir_;
    std::string startError_;
};

// Compares a screenshot with the reviewed reference picture `referencePath`: at most
// `maxFraction` of the pixels may differ. With PATCHDESK_UPDATE_REFERENCES=1 the screenshot
// becomes the reference instead (to be reviewed before it is committed).
bool MatchesReference(const std::string& screenshot, const std::string& referencePath, double maxFraction = 0.01);

// Waits until the file holds `text`.
bool WaitForText(const std::string& path, const std::string& text,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace testsupport
