// Closing the main window at the end of a run, a hundred times: window_close_driver makes
// the real window in a program folder of its own (a library on one local server, its patches
// on another), downloads and closes it while the download's last events are on their way.
// Built with the thread sanitizer, a race between a worker's callback and the window's
// destruction ends the driver with the sanitizer's report.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "publisher.h"
#include "support/process.h"
#include "support/servers/http_server.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

std::string BinaryDir() {
    const char* dir = std::getenv("PATCHDESK_BINARY_DIR");
    return dir ? dir : ".";
}

// The sanitizer's options of the test run, and the races inside Qt's own (uninstrumented)
// libraries that are not ours to report.
std::string SanitizerOptions() {
    const char* given = std::getenv("TSAN_OPTIONS");
    const char* source = std::getenv("PATCHDESK_SOURCE_DIR");
    return "TSAN_OPTIONS=" + std::string(given ? given : "") + " suppressions=" + (source ? source : ".") +
           "/tests/mainwnd/qt_internals.tsan-suppressions";
}

std::string Update(int kb, const std::string& url) {
    return "<u><KBID>" + std::to_string(kb) + "</KBID><Name>Security update " + std::to_string(kb) +
           "</Name><Pubdate>2020-1-" + std::to_string(kb) + "</Pubdate><WarnLevel>3</WarnLevel><Subitems><s>"
           "<Condition os=\"win7\"/><CN><DownURL>" + url + "</DownURL><Size>40000</Size></CN></s></Subitems></u>";
}

TEST(MainWindowClose, WindowClosedAsItsDownloadEndsHundredTimes) {
    testsupport::TempDir dir;
    testservers::TestHttpServer library, patches;
    fs::create_directories(dir / "server");
    ASSERT_TRUE(library.routes().set_mount_point("/lib", dir / "server"));
    patches.routes().Get("/w/(kb[0-9]+)\\.msu", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::string(40000, req.matches[1].str().back()), "application/octet-stream");
    });
    for (auto* server : {&library, &patches}) ASSERT_TRUE(server->Start()) << server->error();

    std::string catalogue = "<lib><Updates>";
    for (int kb = 1; kb <= 3; ++kb) catalogue += Update(kb, patches.Url("/w/kb" + std::to_string(kb) + ".msu"));
    catalogue += "</Updates></lib>";
    std::string error;
    ASSERT_TRUE(patchlib::Publish({{"system.dat", catalogue, 0x11}}, {}, dir.wpath() + L"server", error)) << error;

    const std::string app = dir / "app/";
    fs::create_directories(app);
    fs::copy_file(BinaryDir() + "/tests/window_close_driver", app + "window_close_driver");
    WriteFile(app + "Config.INI", "[Leaks]\r\nURL=" + library.Url("/lib/") +
                                      "\r\nList=system.dat\r\n[Patch]\r\nMirrorHost=127.0.0.1:" +
                                      std::to_string(patches.port()) + "\r\n");
    const std::string output = dir / "output.txt";
    const int status = testsupport::RunProgram(
        {app + "window_close_driver", "100"}, output,
        {"PATCHDESK_REGISTRY=" + (dir / "registry.reg"), "XDG_RUNTIME_DIR=" + dir.path(),
         "XDG_CONFIG_HOME=" + (dir / "config"), SanitizerOptions(), "no_proxy=127.0.0.1,localhost", "NO_PROXY=127.0.0.1,localhost"});
    const std::string printed = ReadFile(output);
    EXPECT_EQ(status, 0) << printed << "\nThe program's log:\n" << ReadFile(app + "Patchdesk.log");
    EXPECT_NE(printed.find("closed 100\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("ThreadSanitizer"), std::string::npos) << printed;
    // Every run downloaded: the patches server saw more than the odd runs' stops allow.
    EXPECT_GE(patches.RequestCount(), 150) << ReadFile(app + "Patchdesk.log");
}

}  // namespace
