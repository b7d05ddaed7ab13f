// What the downloader writes to the program's log: the fixed messages of each outcome,
// the failing option, and never a proxy password.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "download/event_recorder.h"
#include "download/v_http_download.h"
#include "shell/log_writer.h"
#include "support/servers/http_server.h"
#include "support/servers/proxies.h"
#include "support/temp_dir.h"

namespace {

// Runs VHttpDownload against a local server with the log writer pointed at a file in a temporary
// folder. Each test does its downloads first and reads the log last.
class DownloadLog : public ::testing::Test {
protected:
    void SetUp() override {
        server_.routes().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("fine", "text/plain");
        });
        ASSERT_TRUE(server_.Start()) << server_.error();
        ASSERT_TRUE(LogWriter::Instance().Start(testsupport::Widen(dir_ / "Patchdesk.log")));
    }
    // Everything logged so far.
    std::string Log() {
        // The writer is stopped before the file is read, so that the text is complete. Nothing is
        // logged after that, so call this once, after the last download.
        LogWriter::Instance().Stop();
        return testsupport::ReadFile(dir_ / "Patchdesk.log");
    }

    testservers::TestHttpServer server_;
    testsupport::TempDir dir_;
};

// One download for each outcome: success, a path without a route (404), a scheme the URL parser
// refuses, and a port where nothing listens, for which libcurl gives error 7, could not connect.
TEST_F(DownloadLog, OutcomesAreLoggedWithTheDownloadTag) {
    VHttpDownload d;
    std::string ok = server_.Url("/ok"), missing = server_.Url("/missing"), bad = "ftp://x/y";
    std::string refused = "http://127.0.0.1:1/x";
    d.Download(dir_ / "a", ok);
    d.Download(dir_ / "b", missing);
    d.Download(dir_ / "c", bad);
    d.Download(dir_ / "d", refused);
    std::string log = Log();
    for (const char* line : {"[VHttpDownload::Download,", "]Download succeed.\r\n", "]CURLINFO_RESPONSE_CODE:404\r\n",
                             "]Parsing url fails.\r\n", "]curl_easy_perform err:7\r\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
}

// Ports end at 65535, so libcurl rejects 70000 with error 43, bad function argument, before
// anything is sent. The two forms of Download differ here: the one to a file returns without an
// event, the one to a stream reports 23 and then 1.
TEST_F(DownloadLog, FailingProxyOptionEndsTheCallAtOnce) {
    VHttpDownload d;
    EventRecorder events;
    d.callback = &events;
    d.proxyType = VHttpDownload::kProxyHttp;
    d.SetProxy("127.0.0.1", "70000");  // no such port: libcurl refuses the option
    std::string dest = dir_ / "kept";
    testsupport::WriteFile(dest, "earlier");
    std::string url = server_.Url("/ok");
    EXPECT_EQ(d.Download(dest, url), 0);
    EXPECT_EQ(events.Sequence(), "");  // no event, and the file stays as it was
    EXPECT_EQ(testsupport::ReadFile(dest), "earlier");

    std::ostringstream out;
    EXPECT_EQ(d.Download(url, out), 0);
    EXPECT_EQ(events.Sequence(), "23 1");
    // Neither call got as far as a transfer, so the server saw no request.
    EXPECT_EQ(server_.RequestCount(), 0);
    std::string log = Log();
    EXPECT_NE(log.find("]Set CURLOPT_PROXYPORT fail:43  proxyport:70000\r\n"), std::string::npos) << log;
    // The stream download names the port option as the proxy option.
    EXPECT_NE(log.find("]Set CURLOPT_PROXY fail:43  proxyport:70000\r\n"), std::string::npos) << log;
}

// Unlike a failing proxy option, a failing URL option reports event 1 and removes the file that
// was at the destination.
TEST_F(DownloadLog, OtherFailingOptionDeletesTheDestination) {
    VHttpDownload d;
    EventRecorder events;
    d.callback = &events;
    std::string dest = dir_ / "gone";
    testsupport::WriteFile(dest, "earlier");
    // libcurl takes strings of up to 8,000,000 bytes, so setting this URL fails and no connection
    // is tried.
    std::string url = "http://127.0.0.1/" + std::string(8100000, 'u');  // beyond libcurl's input limit
    EXPECT_EQ(d.Download(dest, url), 0);
    EXPECT_EQ(events.Sequence(), "1");
    EXPECT_NE(access(dest.c_str(), F_OK), 0);
    // Only the start of the message is matched; the URL itself runs to millions of characters.
    EXPECT_NE(Log().find("]Set CURLOPT_URL fail:43  Url:http://127.0.0.1/uuu"), std::string::npos);
}

// The proxy wants one password and the client sends another. Both contain the same fragment, so
// one search of the log covers the two of them.
TEST_F(DownloadLog, ProxyPasswordNeverReachesTheLog) {
    testservers::MicroSocks socks;
    ASSERT_TRUE(socks.Start("bob", "Zq7-secret")) << socks.error();
    VHttpDownload d;
    d.proxyType = VHttpDownload::kProxySocks5;
    d.SetProxy("127.0.0.1", std::to_string(socks.port()).c_str());
    d.proxyAuth = true;
    d.SetProxyAuth("bob", "wrong-Zq7-guess");
    std::string url = server_.Url("/ok");
    EXPECT_EQ(d.Download(dir_ / "x", url), 0);
    std::string log = Log();
    // Shows that the failure was logged at all; with an empty log the next check would pass
    // without proving anything.
    EXPECT_NE(log.find("curl_easy_perform err:"), std::string::npos);
    EXPECT_EQ(log.find("Zq7"), std::string::npos) << log;
}

}  // namespace
