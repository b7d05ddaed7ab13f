// Several transfers to a server that offers HTTP/2 (a real nginx over TLS on loopback)
// share one connection as streams side by side.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "download/logic_fixture.h"
#include "download/nuv_patch_download_logic.h"
#include "platform/ini.h"
#include "shell/nuv_global_config.h"
#include "support/process.h"
#include "support/servers/programs.h"
#include "support/servers/test_ca.h"
#include "support/temp_dir.h"

namespace {

using logictest::LogicTest;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Starts an nginx of its own for the test and uses its access log as the witness for how the
// transfers were carried. SetUp makes certificates, writes a configuration kept inside the test's
// folder, starts the server and makes its authority the downloader's default. The queue then
// fetches eight files, and the log gives protocol and connection number for each request. The
// default authority has to be set before the queue is made, and TearDown takes it back.
class Http2Download : public LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        const std::string root = dir_ / "nginx/";
        for (const char* folder : {"temp", "files"}) std::filesystem::create_directories(root + folder);
        std::string error;
        ASSERT_TRUE(testservers::MakeTestCertificates(root, certificates_, error)) << error;
        port_ = testservers::FreePort();
        // As root the workers would switch to nobody, who cannot read the test's folder.
        std::string conf = "worker_processes 1;\npid " + root + "nginx.pid;\nerror_log " + root + "error.log;\n";
        // The account is the one running the test, which can read the folder it created.
        if (geteuid() == 0) conf += std::string("user ") + getpwuid(geteuid())->pw_name + " " + getgrgid(getegid())->gr_name + ";\n";
        conf += "events { worker_connections 64; }\nhttp {\n    log_format streams '$server_protocol $connection';\n"
                "    access_log " + root + "access.log streams;\n";
        // nginx prepares these folders when it starts, and its built-in places may not be writable
        // for the test's user.
        for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            conf += std::string("    ") + kind + "_temp_path " + root + "temp/" + kind + ";\n";
        conf += "    server {\n        listen 127.0.0.1:" + std::to_string(port_) + " ssl http2;\n        ssl_certificate " +
                certificates_.serverCert + ";\n        ssl_certificate_key " + certificates_.serverKey + ";\n        root " + root +
                "files;\n    }\n}\n";
        WriteFile(root + "nginx.conf", conf);
        // "daemon off" keeps nginx in the foreground as a direct child, so the signal in TearDown
        // reaches it.
        nginx_ = testservers::StartListeningProgram("nginx", {"-p", root, "-c", root + "nginx.conf", "-e", root + "error.log", "-g", "daemon off;"},
                                                    port_, root + "output.log", error);
        ASSERT_TRUE(nginx_) << error << ReadFile(root + "error.log");
        VHttpDownload::SetDefaultCaBundle(certificates_.caCert);
        platform::WriteProfileString(L"Patch", L"MirrorHost", L"localhost:1/", NuvGlobalConfig::Instance().ConfigIniPath());
    }
    void TearDown() override {
        VHttpDownload::SetDefaultCaBundle("");
        // TearDown also runs after a failed SetUp, when there may be no server to stop.
        if (nginx_) {
            // SIGQUIT asks nginx for a graceful end, and Wait collects the process before the
            // folder is cleaned up.
            nginx_->Signal(SIGQUIT);
            nginx_->Wait();
        }
        LogicTest::TearDown();
    }

    testservers::TestCertificates certificates_;
    int port_ = 0;
    std::unique_ptr<testsupport::Child> nginx_;
};

TEST_F(Http2Download, TransfersShareOneConnectionAsStreams) {
    NuvPatchDownloadLogic logic;  // made after the test's authority is trusted
    logic.SetCallback(&recorder_);
    NuvNetOptions options;
    // Eight files with four at a time: the later ones must join the existing connection as well,
    // not just the first group.
    options.maxTransfers = 4;
    logic.SetNetOptions(options);
    std::vector<PatchFileRecord*> records;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "kb" + std::to_string(i) + ".msu";
        // Each file repeats its own letter, from 'a' for kb0.msu to 'h' for kb7.msu.
        WriteFile(dir_ / ("nginx/files/" + name), std::string(300000, static_cast<char>('a' + i)));
        records.push_back(AddRecord(L"https://localhost:" + std::to_wstring(port_) + L"/" + std::wstring(name.begin(), name.end()), 0, 300000));
        logic.AddTask(records.back(), i);
    }
    ASSERT_TRUE(logic.Start());
    ASSERT_TRUE(recorder_.WaitDownload(kDownloadQueueEnded, 1, 60));
    for (PatchFileRecord* r : records) EXPECT_EQ(r->State.load(), kStateDownloaded);

    const std::string log = ReadFile(dir_ / "nginx/access.log");
    std::istringstream lines(log);
    std::set<std::string> connections;
    int requests = 0;
    // Reads the log as pairs of words, one pair per request, as the log format above writes them.
    for (std::string protocol, connection; lines >> protocol >> connection; ++requests) {
        EXPECT_EQ(protocol, "HTTP/2.0") << log;
        connections.insert(connection);
    }
    EXPECT_EQ(requests, 8) << log;
    // The set keeps each connection number once, so eight requests with a single entry all went
    // over the same connection.
    EXPECT_EQ(connections.size(), 1u) << log;
}

}  // namespace
