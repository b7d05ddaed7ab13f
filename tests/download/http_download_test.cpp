// File and stream downloads against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "download/event_recorder.h"
#include "download/v_http_download.h"
#include "support/servers/http_server.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testservers::TestHttpServer;

// Runs VHttpDownload against a local server and compares what it returns, what it leaves in the
// file or stream, what the server was asked for, and the codes its callback received, joined in
// order into one string. SetUp registers the routes, starts the server and hooks up the recorder;
// the tests then adjust the downloader's settings and call Download, which blocks until the
// outcome is known. The handlers run on the server's threads and share the fixture's body, header
// fields and request counter with the tests.
std::string Body(size_t size) {
    std::string body(size, '\0');
    // The i / 251 term breaks up the 26-byte cycle of i * 7, so that a piece written at a wrong
    // offset shows. At i = 251 the sum is 1757 + 1, which leaves 16 and gives 'q', where the plain
    // cycle would give 'p'. The whole pattern repeats after 26 * 251 = 6526 bytes.
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return body;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class HttpDownload : public ::testing::Test {
protected:
    void SetUp() override {
        auto& r = server_.routes();
        r.Get("/files/a.bin", [this](const httplib::Request& req, httplib::Response& res) {
            lastPath_ = req.path;
            connectionHeader_ = req.get_header_value("Connection");
            res.set_content(body_, "application/octet-stream");
        });
        r.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content(std::string(40000, 'x'), "text/plain");
        });
        r.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/files/a.bin", 302);
        });
        r.Get("/chunked", [this](const httplib::Request&, httplib::Response& res) {
            // No length is announced. httplib calls the provider again with the bytes sent so far
            // as offset, until done(): six writes of 50000 at offsets 0 to 250000, then a seventh
            // call at 300000 that ends the reply.
            res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
                if (offset >= body_.size()) {
                    sink.done();
                    return true;
                }
                return sink.write(body_.data() + offset, std::min<size_t>(50000, body_.size() - offset));
            });
        });
        // Sends a little, then nothing for up to 30 seconds.
        // A stable file (it names its version, so a break is resumed with a Range) that
        // stalls after its first 1000 bytes.
        r.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_header("ETag", "\"stall\"");
            res.set_content_provider(100000, "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == 0) return sink.write(body_.data(), 1000);
                                         // Reached with offset 1000, or at once by a request
                                         // resumed there. Returning false drops the connection
                                         // with 99000 announced bytes unsent.
                                         server_.SleepUnlessStopping(30s);
                                         return false;
                                     });
        });
        // Takes longer than the idle time-out in all, but never pauses for long.
        r.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
                if (offset >= 8000) {
                    sink.done();
                    return true;
                }
                // Eight pieces with a pause before each but the first: 7 * 400 ms = 2.8 s in all,
                // against the 2 s time-out the test sets.
                if (offset > 0 && !server_.SleepUnlessStopping(400ms)) return false;
                return sink.write(body_.data() + offset, 1000);
            });
        });
        // Announces 5 GiB, sends a little and hangs up.
        r.Get("/huge", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(5ull << 30, "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         return offset == 0 && sink.write(body_.data(), 1000);
                                     });
        });
        // The first request breaks off half-way, later ones get the whole body.
        r.Get("/flaky", [this](const httplib::Request&, httplib::Response& res) {
            // Decided once per request and captured by value, so later provider calls of the first
            // request still see true. That reply sends 100000 of the announced 300000 bytes and
            // stops at its second call.
            bool breakOff = flakyRequests_++ == 0;
            res.set_content_provider(body_.size(), "application/octet-stream",
                                     [this, breakOff](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (breakOff && offset > 0) return false;
                                         return sink.write(body_.data() + offset, std::min<size_t>(100000, body_.size() - offset));
                                     });
        });
        ASSERT_TRUE(server_.Start()) << server_.error();
        d_.callback = &events_;
    }

    // Declared before server_, because members are destroyed in reverse order: the server goes
    // first, while the body, strings and counter its handlers use still exist.
    std::string body_ = Body(300000);
    std::string lastPath_, connectionHeader_;
    std::atomic<int> flakyRequests_{0};
    TestHttpServer server_;
    testsupport::TempDir dir_;
    VHttpDownload d_;
    EventRecorder events_;
};

TEST_F(HttpDownload, TrimmedReslashedUrlIsFetchedAndWrittenWhole) {
    std::string url = "  HTTP://127.0.0.1:" + std::to_string(server_.port()) + "\\files\\a.bin  ";
    std::string dest = dir_ / "a.bin";
    EXPECT_EQ(d_.Download(dest, url), 1);
    EXPECT_EQ(url, "HTTP://127.0.0.1:" + std::to_string(server_.port()) + "/files/a.bin");
    EXPECT_EQ(lastPath_, "/files/a.bin");
    EXPECT_EQ(testsupport::ReadFile(dest), body_);
    EXPECT_EQ(events_.Sequence(), "5 13 11 3 4 0");
    EXPECT_EQ(events_.LastContentLength(), 300000);
    EXPECT_EQ(connectionHeader_, "");  // plain headers: libcurl's own only
}

TEST_F(HttpDownload, ConnectionCloseHeaderWhenPlainHeadersAreOff) {
    std::string url = server_.Url("/files/a.bin");
    d_.plainHeaders = false;
    EXPECT_EQ(d_.Download(dir_ / "a.bin", url), 1);
    EXPECT_EQ(connectionHeader_, "close");
}

TEST_F(HttpDownload, RejectedUrlsMakeNoRequest) {
    const std::string port = std::to_string(server_.port());
    // A wrong scheme, a missing path, a local file and mere blanks. The loop copies each URL
    // because Download takes it by non-const reference and may rewrite it; a recorder per round
    // keeps the sequences apart.
    for (std::string url : {"ftp://127.0.0.1:" + port + "/files/a.bin", "http://127.0.0.1:" + port,
                            std::string("file:///etc/passwd"), std::string("   ")}) {
        EventRecorder events;
        d_.callback = &events;
        EXPECT_EQ(d_.Download(dir_ / "x", url), 0) << url;
        EXPECT_EQ(events.Sequence(), "26") << url;
    }
    EXPECT_EQ(server_.RequestCount(), 0);
    EXPECT_FALSE(Exists(dir_ / "x"));
}

TEST_F(HttpDownload, NotFoundWithBodyWritesNothing) {
    std::string url = server_.Url("/missing");
    std::string dest = dir_ / "missing";
    testsupport::WriteFile(dest, "old");  // whatever was there goes
    EXPECT_EQ(d_.Download(dest, url), 0);
    EXPECT_EQ(events_.Sequence(), "5 13 11 4 25 1");
    EXPECT_EQ(events_.Count(kDownloadHeader), 0);
    // The event carries the HTTP status here; when the transfer itself breaks, the same field
    // holds libcurl's error code, as the tests below show.
    EXPECT_EQ(events_.LastLparam(kDownloadTransferFailed), 404);
    EXPECT_FALSE(Exists(dest));
}

TEST_F(HttpDownload, RedirectToOkCounts) {
    std::string url = server_.Url("/moved");
    std::string dest = dir_ / "moved";
    EXPECT_EQ(d_.Download(dest, url), 1);
    EXPECT_EQ(testsupport::ReadFile(dest), body_);
    EXPECT_EQ(events_.Count(kDownloadComplete), 1);
    EXPECT_EQ(events_.Count(kDownloadTransferFailed), 0);
}

TEST_F(HttpDownload, ChunkedOkIsKept) {
    std::string url = server_.Url("/chunked");
    std::string dest = dir_ / "chunked";
    EXPECT_EQ(d_.Download(dest, url), 1);
    EXPECT_EQ(events_.LastContentLength(), -1);
    EXPECT_EQ(testsupport::ReadFile(dest), body_);
    EXPECT_EQ(events_.Sequence(), "5 13 11 3 4 0");
}

TEST_F(HttpDownload, BreakAtContinueMakesNoRequest) {
    events_.answerToContinue = 0;
    std::string url = server_.Url("/files/a.bin");
    std::string dest = dir_ / "a.bin";
    // A refusal through the callback still returns 1, so the result alone does not prove that a
    // file was written.
    EXPECT_EQ(d_.Download(dest, url), 1);
    EXPECT_EQ(events_.Sequence(), "5");
    EXPECT_EQ(server_.RequestCount(), 0);
    EXPECT_FALSE(Exists(dest));
}

TEST_F(HttpDownload, IdleTimeoutEndsAStalledTransfer) {
    d_.timeout = 2;
    std::string url = server_.Url("/stall");
    std::string dest = dir_ / "stall";
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(d_.Download(dest, url), 0);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 2s);
    // Well under the 30 s the handler sleeps, so the end must come from the downloader's time-out,
    // yet with room for resumed tries.
    EXPECT_LT(took, 15s);
    EXPECT_EQ(events_.LastLparam(kDownloadTransferFailed), 28);  // CURLE_OPERATION_TIMEDOUT
    EXPECT_FALSE(Exists(dest));
    EXPECT_EQ(events_.Sequence().back(), '1');
}

TEST_F(HttpDownload, SlowButSteadyTransferOutlastsTheTimeout) {
    d_.timeout = 2;
    std::string url = server_.Url("/slow");
    std::string dest = dir_ / "slow";
    EXPECT_EQ(d_.Download(dest, url), 1);
    EXPECT_EQ(testsupport::ReadFile(dest), body_.substr(0, 8000));
}

TEST_F(HttpDownload, CancelFromAnotherThreadEndsTheTransfer) {
    std::string url = server_.Url("/stall");
    std::string dest = dir_ / "stall";
    // Download blocks the test's thread, so the cancel has to come from a second one. The 500 ms
    // give the route time to send its 1000 bytes and begin to stall.
    std::thread canceller([this] {
        std::this_thread::sleep_for(500ms);
        d_.RequestCancel();
    });
    auto start = std::chrono::steady_clock::now();
    // EXPECT, not ASSERT: returning before join() would destroy a joinable std::thread, which
    // terminates the process.
    EXPECT_EQ(d_.Download(dest, url), 0);
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(events_.LastLparam(kDownloadTransferFailed), 42);  // CURLE_ABORTED_BY_CALLBACK
    EXPECT_FALSE(Exists(dest));
    d_.ClearCancel();
    std::string again = server_.Url("/files/a.bin");
    EXPECT_EQ(d_.Download(dest, again), 1);
}

TEST_F(HttpDownload, FurtherAttemptsAfterTheDelay) {
    std::string url = "http://127.0.0.1:1/nothing-listens";
    d_.attempts = 2;
    d_.retryDelay = 0;
    EXPECT_EQ(d_.Download(dir_ / "x", url), 0);
    // attempts is the total, not the number of retries: 5 25 is the first try, 5 30 25 the second,
    // and the single 1 closes the call. Code 30 appears only on the further try.
    EXPECT_EQ(events_.Sequence(), "5 25 5 30 25 1");
    EXPECT_EQ(events_.LastLparam(kDownloadTransferFailed), 7);  // CURLE_COULDNT_CONNECT

    EventRecorder none;
    d_.callback = &none;
    d_.attempts = 0;
    EXPECT_EQ(d_.Download(dir_ / "x", url), 0);
    EXPECT_EQ(none.Sequence(), "1");
}

TEST_F(HttpDownload, LengthsBeyondFourGibibytesAreKept) {
    std::string url = server_.Url("/huge");
    std::string dest = dir_ / "huge";
    EXPECT_EQ(d_.Download(dest, url), 0);
    // 5 GiB is 5368709120 bytes; cut to 32 bits it would read 1073741824, which is 1 GiB.
    EXPECT_EQ(events_.LastContentLength(), int64_t(5) << 30);
    EXPECT_EQ(events_.LastLparam(kDownloadTransferFailed), 18);  // CURLE_PARTIAL_FILE
    EXPECT_FALSE(Exists(dest));
}

TEST_F(HttpDownload, RetryAfterABrokenTransferStartsTheFileAfresh) {
    std::string url = server_.Url("/flaky");
    std::string dest = dir_ / "flaky";
    d_.attempts = 3;
    d_.retryDelay = 0;
    d_.resumeAttempts = 0;  // no Range: the whole file is asked for again
    EXPECT_EQ(d_.Download(dest, url), 1);
    EXPECT_EQ(server_.RequestedPaths(), (std::vector<std::string>{"/flaky", "/flaky"}));
    // Appending to the first try's 100000 bytes would give 400000. EXPECT_TRUE on == keeps gtest
    // from printing both bodies on a mismatch.
    EXPECT_TRUE(testsupport::ReadFile(dest) == body_);
    // The broken try runs up to 25, the second is 5 30 3 4, and 0 closes the call; 13 and 11 are
    // not told again.
    EXPECT_EQ(events_.Sequence(), "5 13 11 3 4 25 5 30 3 4 0");
}

// The stream overload takes the URL first. Its sequences start with 23 and lack the 4 of a file
// download, and a 404 ends in 1 without a 25, leaving the stream empty.
TEST_F(HttpDownload, StreamDownloads) {
    struct Case {
        std::string path;
        int result;
        std::string sequence;
        std::string content;
    };
    const Case cases[] = {
        {"/files/a.bin", 1, "23 5 13 11 3 0", body_},
        {"/chunked", 1, "23 5 13 11 3 0", body_},
        {"/moved", 1, "23 5 13 11 3 0", body_},
        {"/missing", 0, "23 5 13 11 1", ""},
    };
    for (const auto& c : cases) {
        EventRecorder events;
        d_.callback = &events;
        std::ostringstream out;
        std::string url = server_.Url(c.path);
        EXPECT_EQ(d_.Download(url, out), c.result) << c.path;
        EXPECT_EQ(events.Sequence(), c.sequence) << c.path;
        EXPECT_TRUE(out.str() == c.content) << c.path;
    }
    // The verdict of the URL check is not used: libcurl itself refuses other schemes.
    EventRecorder events;
    d_.callback = &events;
    std::ostringstream out;
    std::string url = "file:///etc/passwd";
    EXPECT_EQ(d_.Download(url, out), 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(events.Sequence(), "23 5 1");
}

}  // namespace
