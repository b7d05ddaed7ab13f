/*
 * Prepares the process for the web container tests and offers helpers that wait while Qt handles
 * events. main sets display, platform, PATH and profile folder before it creates the application,
 * because these are read from then on. WaitFor is the base of the waiting, and RunJs uses it to
 * turn an asynchronous script call into a plain return value.
 */
#include "web_test_env.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEnginePage>

#include "support/desktop.h"
#include "support/temp_dir.h"
#include "viewer/container_profile.h"

namespace webtest {

std::string g_openedFile;

bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before the time, so one that already holds succeeds without running
    // any events.
    while (!pred()) {
        if (t.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QVariant RunJs(QWebEnginePage* page, const QString& script) {
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    WaitFor([&] { return done; });
    return result;
}

std::string OpenedAddresses() {
    std::ifstream in(g_openedFile);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace webtest

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::Desktop* desktop = testsupport::Desktop::Shared();
    // Without a desktop no test can run, so the program fails instead of passing with nothing
    // done.
    if (!desktop) return 1;
    setenv("DISPLAY", desktop->Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    // xdg-open is the system's handler for addresses; the stand-in notes what it gets.
    static testsupport::TempDir bin;
    webtest::g_openedFile = bin / "opened.txt";
    const std::string tool = bin / "xdg-open";
    // Adds one line per call with the first argument only, so an empty or absent file means
    // nothing was opened.
    std::ofstream(tool) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << webtest::g_openedFile << "'\n";
    std::system(("chmod +x '" + tool + "'").c_str());
    setenv("PATH", (bin.path() + ":" + std::getenv("PATH")).c_str(), 1);

    // The profile is kept in a folder of the run, not beside the test program.
    static testsupport::TempDir profile;
    viewer::SetProfileBase(profile.wpath());
    // Qt WebEngine needs this set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
