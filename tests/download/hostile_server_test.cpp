// The downloader against a server that misbehaves on purpose: bodies ended by closing the
// connection half-way, empty answers, redirects from https to plain http, and a link
// planted where the file is to be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "download/event_recorder.h"
#include "download/v_http_download.h"
#include "shell/log_writer.h"
#include "support/servers/http_server.h"
#include "support/servers/raw_server.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testservers::RawHttpServer;

// Puts the downloader in front of a server whose answers are written byte by byte, and checks for
// each one the return value, the event giving the reason and what is left on disk. The path
// selects the answer, and the fixture joins the server, the downloader and a recorder. Existence
// is tested with lstat, so a link counts as present even when its target is missing. A return of 1
// does not by itself mean that a file was kept, which is why the tests look at all three.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<RawHttpServer::Step> Answer(const std::string& path) {
    const std::string body(5000, 'b');
    // No length is announced, so the client cannot tell a complete body from a broken one by the
    // protocol alone.
    if (path == "/closed") return {{RawHttpServer::Head(200, "Connection: close\r\n") + body}};
    if (path == "/empty") return {{RawHttpServer::Head(200, "Content-Length: 0\r\n")}};
    // Announces more than it sends, then hangs up.
    if (path == "/cut") return {{RawHttpServer::Head(200, "Content-Length: 10000\r\n") + body}};
    return {{RawHttpServer::Head(404, "Content-Length: 0\r\n")}};
}

class HostileServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(raw_.Start());
        d_.callback = &events_;
    }
    RawHttpServer raw_{Answer, 60s};
    testsupport::TempDir dir_;
    VHttpDownload d_;
    EventRecorder events_;
};

TEST_F(HostileServer, BodyEndedByClosingCountsOnlyWithTheCatalogueSize) {
    struct Case {
        int64_t expected;
        // Only 5000, the exact number of bytes sent, passes. 4999 shows that a body that is too
        // long is refused too, and 0 gives no size to compare with, so it cannot confirm the body.
        bool complete;
    } cases[] = {{10000, false}, {0, false}, {4999, false}, {5000, true}};
    // The accepted case comes last because all cases share one destination: a file kept earlier
    // could otherwise blur the check that nothing is there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EventRecorder events;
        d_.callback = &events;
        d_.expectedSize = c.expected;
        std::string url = raw_.Url("/closed");
        const std::string dest = dir_ / "closed.bin";
        EXPECT_EQ(d_.Download(dest, url), 1);  // libcurl saw nothing wrong
        EXPECT_EQ(Exists(dest), c.complete);
        EXPECT_EQ(events.Count(kDownloadComplete), c.complete ? 1 : 0);
        EXPECT_EQ(events.Count(kDownloadBodyIncomplete), c.complete ? 0 : 1);
        if (!c.complete) {
            // The event carries the number of bytes that arrived, not the number expected.
            EXPECT_EQ(events.LastLparam(kDownloadBodyIncomplete), 5000);
        }
    }
}

TEST_F(HostileServer, EmptyAndCutAnswersGiveAReason) {
    std::string empty = raw_.Url("/empty");
    // An empty answer is a transfer without error, hence 1, yet no file is kept and the reason
    // reports 0 bytes.
    EXPECT_EQ(d_.Download(dir_ / "empty.bin", empty), 1);
    EXPECT_EQ(events_.LastLparam(kDownloadBodyIncomplete), 0);
    EXPECT_EQ(events_.Count(kDownloadIncomplete), 1);
    EXPECT_FALSE(Exists(dir_ / "empty.bin"));

    std::string cut = raw_.Url("/cut");
    EXPECT_EQ(d_.Download(dir_ / "cut.bin", cut), 0);
    EXPECT_EQ(events_.LastLparam(kDownloadTransferFailed), 18);  // CURLE_PARTIAL_FILE: a transfer error
    EXPECT_FALSE(Exists(dir_ / "cut.bin"));
}

TEST_F(HostileServer, APlantedLinkAtTheDestinationIsReplacedNotFollowed) {
    testsupport::WriteFile(dir_ / "outside", "keep me");
    ASSERT_EQ(symlink((dir_ / "outside").c_str(), (dir_ / "kb.msu.tmp").c_str()), 0);
    // The answer has no length, so without this size the body would be refused and the link test
    // would prove nothing.
    d_.expectedSize = 5000;
    std::string url = raw_.Url("/closed");
    EXPECT_EQ(d_.Download(dir_ / "kb.msu.tmp", url), 1);
    EXPECT_EQ(testsupport::ReadFile(dir_ / "outside"), "keep me");
    struct stat st;
    // lstat looks at the name itself; stat would follow a link and report a regular file in either
    // case.
    ASSERT_EQ(lstat((dir_ / "kb.msu.tmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(testsupport::ReadFile(dir_ / "kb.msu.tmp"), std::string(5000, 'b'));

    // A failed download removes the link itself, never its target.
    ASSERT_EQ(unlink((dir_ / "kb.msu.tmp").c_str()), 0);
    // The first download left a regular file here, so the link has to be planted again for the
    // failing case.
    ASSERT_EQ(symlink((dir_ / "outside").c_str(), (dir_ / "kb.msu.tmp").c_str()), 0);
    std::string missing = raw_.Url("/missing");
    EXPECT_EQ(d_.Download(dir_ / "kb.msu.tmp", missing), 0);
    EXPECT_FALSE(Exists(dir_ / "kb.msu.tmp"));
    EXPECT_EQ(testsupport::ReadFile(dir_ / "outside"), "keep me");
}

TEST_F(HostileServer, HttpsNeverRedirectsToPlainHttp) {
    testsupport::TempDir certDir;
    testservers::TestCertificates certs;
    std::string error;
    ASSERT_TRUE(testservers::MakeTestCertificates(certDir.path(), certs, error)) << error;
    testservers::TestHttpServer https(certs);
    https.routes().Get("/down", [this](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(raw_.Url("/closed"), 302);
    });
    https.routes().Get("/self", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/file", 302); });
    https.routes().Get("/file", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    ASSERT_TRUE(https.Start()) << https.error();
    // Ended before the server, so the server does not wait for its idle connection.
    VHttpDownload d;
    d.callback = &events_;
    d.caBundle = certs.caCert;
    // This is the true size of /closed, so a followed redirect would give a complete file; the
    // failure comes from the change of protocol alone.
    d.expectedSize = 5000;
    std::string url = https.Url("/down");
    EXPECT_EQ(d.Download(dir_ / "down.bin", url), 0);
    EXPECT_EQ(events_.LastLparam(kDownloadTransferFailed), 1);  // CURLE_UNSUPPORTED_PROTOCOL
    EXPECT_EQ(raw_.RequestCount(), 0);
    EXPECT_FALSE(Exists(dir_ / "down.bin"));
    std::ostringstream out;
    url = https.Url("/down");
    // The variant that writes to a stream is held to the same rule.
    EXPECT_EQ(d.Download(url, out), 0);
    EXPECT_EQ(raw_.RequestCount(), 0);
    // Within https a redirect is followed.
    url = https.Url("/self");
    // The body is 2 bytes while expectedSize is still 5000: a body whose length the server
    // announced is not measured against the catalogue size.
    EXPECT_EQ(d.Download(dir_ / "self.bin", url), 1);
    EXPECT_EQ(testsupport::ReadFile(dir_ / "self.bin"), "ok");
}

TEST_F(HostileServer, AFailedStreamTransferStillLogsItsStatus) {
    ASSERT_TRUE(LogWriter::Instance().Start(testsupport::Widen(dir_ / "Patchdesk.log")));
    std::ostringstream out;
    std::string url = raw_.Url("/cut");
    EXPECT_EQ(d_.Download(url, out), 0);  // a cut 200 body is no answer
    // The writer is stopped before the log is read, so the test does not look at a file still
    // being written.
    LogWriter::Instance().Stop();
    const std::string log = testsupport::ReadFile(dir_ / "Patchdesk.log");
    EXPECT_NE(log.find("]curl_easy_perform err:18\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("]CURLINFO_RESPONSE_CODE:200\r\n"), std::string::npos) << log;
}

}  // namespace
