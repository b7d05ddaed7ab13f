// Several transfers at once: rows progress side by side, Stop ends all of them at once,
// the order of the queue, one connection pool, and the bandwidth limit that all transfers
// share.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "download/logic_fixture.h"
#include "download/nuv_patch_download_logic.h"
#include "download/transfer_rate.h"
#include "download/v_http_download.h"
#include "platform/ini.h"
#include "shell/nuv_global_config.h"
#include "support/servers/http_server.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using logictest::LogicTest;
using testservers::TestHttpServer;
using testsupport::Widen;
using Clock = std::chrono::steady_clock;

// Runs the download logic against a local HTTP server with two kinds of file: /drip/ bodies that
// arrive slowly, for tests that need transfers to overlap, and /size/ bodies sent at once, for
// order, connections and rate. Tests call UseTransfers, then Add, then start the queue, and read
// the outcome from recorder_ and the client ports the server saw.
class ParallelDownload : public LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // 1000 bytes every 100 ms: `n` kilobytes take n/10 seconds.
        server_.routes().Get(R"(/drip/(\d+)/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            NoteConnection(req);
            const size_t size = std::stoul(req.matches[1].str()) * 1000;
            res.set_content_provider(size, "application/octet-stream", [this](size_t offset, size_t, httplib::DataSink& sink) {
                // The first 1000 bytes go out without a wait, so data flows as soon as a
                // connection is open. A false return ends the response early, which keeps a
                // stopping server from waiting out a long drip.
                if (offset > 0 && !server_.SleepUnlessStopping(100ms)) return false;
                return sink.write(std::string(1000, 'd').data(), 1000);
            });
        });
        // A body of the size the path names, at once.
        server_.routes().Get(R"(/size/(\d+)/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            NoteConnection(req);
            res.set_content(std::string(std::stoul(req.matches[1].str()), 'z'), "application/octet-stream");
        });
        // If the server closed connections after a few requests, the client would open new ones
        // and Connections() would count them too.
        server_.routes().set_keep_alive_max_count(1000);  // reuse is what is measured
        ASSERT_TRUE(server_.Start()) << server_.error();
        platform::WriteProfileString(L"Patch", L"MirrorHost", L"localhost:1/", NuvGlobalConfig::Instance().ConfigIniPath());
        logic_.SetCallback(&recorder_);
    }
    void TearDown() override {
        // The limit belongs to a single shared object, so one left behind would slow the tests
        // that follow.
        TransferRate::Instance().SetLimit(0);
        LogicTest::TearDown();
    }

    void UseTransfers(int count) {
        NuvNetOptions options;
        options.maxTransfers = count;
        logic_.SetNetOptions(options);
    }
    // The tag is what the events of this row carry. The size is the one the catalogue claims,
    // which may differ from the length of the body the path asks for.
    PatchFileRecord* Add(const std::string& path, int32_t tag, int64_t size = 0) {
        PatchFileRecord* record = AddRecord(Widen(server_.Url(path)), 0, size);
        logic_.AddTask(record, tag);
        return record;
    }
    // Returns the seconds from Start to the end of the queue. Use it once per test: the recorder
    // keeps earlier notices, so a second call would be satisfied by the end of the first run.
    double RunQueue() {
        const auto start = Clock::now();
        EXPECT_TRUE(logic_.Start());
        EXPECT_TRUE(recorder_.WaitDownload(kDownloadQueueEnded, 1, 60));
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    // A connection that is kept open keeps its client port and a new one gets another, so the
    // number of different ports is the number of connections. The server may handle requests on
    // several threads, hence the lock.
    void NoteConnection(const httplib::Request& req) {
        std::lock_guard<std::mutex> guard(lock_);
        connections_.insert(req.remote_port);
    }
    size_t Connections() {
        std::lock_guard<std::mutex> guard(lock_);
        return connections_.size();
    }

    TestHttpServer server_;
    // Declared after server_, and recorder_ sits in the base class, so the logic is destroyed
    // before both of the objects it works with.
    NuvPatchDownloadLogic logic_;
    std::mutex lock_;
    std::set<int> connections_;
};

TEST_F(ParallelDownload, RowsProgressSideBySideEachWithItsOwnEvents) {
    UseTransfers(4);
    std::vector<PatchFileRecord*> records;
    for (int i = 0; i < 4; ++i) records.push_back(Add("/drip/15/kb" + std::to_string(i) + ".msu", i));
    const double seconds = RunQueue();
    // One after another would take six seconds.
    EXPECT_LT(seconds, 3.5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(recorder_.SequenceOf(i), "5 13 11 3 4 0") << i;
        EXPECT_EQ(records[static_cast<size_t>(i)]->State.load(), kStateDownloaded);
    }
    // Every row had chunks while another row was still receiving.
    std::set<int> seenBeforeFirstEnd;
    // The time limit alone would let two transfers at a time pass, as they need about three
    // seconds. Four different tags before the first completion show that all four rows were
    // receiving together.
    for (const auto& n : recorder_.Downloads()) {
        if (n.event == kDownloadComplete) break;
        if (n.event == kDownloadChunk) seenBeforeFirstEnd.insert(n.tag);
    }
    EXPECT_EQ(seenBeforeFirstEnd.size(), 4u);
    EXPECT_EQ(recorder_.TagOrder(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(recorder_.CountDownload(kDownloadQueueEnded), 1);
    EXPECT_EQ(logic_.QueueSize(), 0u);
}

TEST_F(ParallelDownload, StopEndsEveryTransferWithinASecondAndLeavesNoPartFile) {
    UseTransfers(6);
    std::vector<PatchFileRecord*> records;
    // Each file would take a minute, so none can finish before Stop. Eight rows for six transfers
    // also leave some waiting in the queue, and Stop has to clear those as well.
    for (int i = 0; i < 8; ++i) records.push_back(Add("/drip/600/kb" + std::to_string(i) + ".msu", i));
    ASSERT_TRUE(logic_.Start());
    // Four connections to the one host are open: each of them has data flowing.
    ASSERT_TRUE(recorder_.WaitDownload(kDownloadChunk, 12));
    const auto before = Clock::now();
    EXPECT_TRUE(logic_.Stop());
    EXPECT_LT(Clock::now() - before, 1000ms);
    EXPECT_FALSE(logic_.Running());
    EXPECT_EQ(logic_.QueueSize(), 0u);
    EXPECT_TRUE(KbFiles().empty());
    // Stopped rows return to state 0, the one they were added with, whether or not their transfer
    // had begun.
    for (PatchFileRecord* r : records) EXPECT_EQ(r->State.load(), 0u);
    // Leaves time for a late second notice to arrive; the end of the queue must be reported once.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(recorder_.CountDownload(kDownloadQueueEnded), 1);
    // At most four connections to one host, however many transfers may run.
    EXPECT_EQ(Connections(), 4u);
}

TEST_F(ParallelDownload, RequestedFirstThenSmallerFilesInTheCataloguesOrder) {
    // With one transfer at a time, the order in which tags first appear is the order of the queue.
    UseTransfers(1);
    Add("/size/3000/big.msu", 0, 3000);
    Add("/size/100/small-a.msu", 1, 100);
    Add("/size/500/unknown.msu", 2, 0);  // the catalogue gives no size: last of its group
    Add("/size/100/small-b.msu", 3, 100);
    PatchFileRecord* wanted = Add("/size/2000/wanted.msu", 4, 2000);
    // Set after AddTask, so the logic must look at the category later than that, when the queue is
    // started or run.
    wanted->Category |= kCategoryRequested;
    Add("/size/200/medium.msu", 5, 200);
    RunQueue();
    // Tag 4 is requested and goes first despite its 2000 bytes. Then come 1 and 3 with 100 bytes
    // each, in the order they were added, 5 with 200 and 0 with 3000. Tag 2 is last because its
    // size is unknown, although its body has only 500 bytes.
    EXPECT_EQ(recorder_.TagOrder(), (std::vector<int>{4, 1, 3, 5, 0, 2}));
}

TEST_F(ParallelDownload, FilesOfOneServerShareConnections) {
    UseTransfers(2);
    for (int i = 0; i < 12; ++i) Add("/size/20000/kb" + std::to_string(i) + ".msu", i, 20000);
    RunQueue();
    EXPECT_EQ(recorder_.CountDownload(kDownloadComplete), 12);
    // Without reuse, twelve files would show twelve ports. Fewer than two is fine, since one
    // transfer may end up fetching everything.
    EXPECT_LE(Connections(), 2u);
}

TEST_F(ParallelDownload, AllTransfersShareOneBandwidthLimit) {
    UseTransfers(4);
    // 800 KiB/s for 4 x 800 KB: four seconds in all, not one.
    const int64_t limit = 800 * 1024;
    TransferRate::Instance().SetLimit(limit);
    int64_t bytes = 0;
    for (int i = 0; i < 4; ++i) {
        Add("/size/819200/kb" + std::to_string(i) + ".msu", i, 819200);
        bytes += 819200;
    }
    const double seconds = RunQueue();
    EXPECT_EQ(recorder_.CountDownload(kDownloadComplete), 4);
    const double rate = static_cast<double>(bytes) / seconds;
    // Each file holds one second's worth of the limit, so the run must take between about 3.8 and
    // 4.2 seconds. A limit counted per transfer would show about four times the rate.
    EXPECT_GT(rate, limit * 0.95) << rate;
    EXPECT_LT(rate, limit * 1.05) << rate;
}

TEST_F(ParallelDownload, ADownloaderOfItsOwnObeysTheLimitToo) {
    // As the library logic's downloaders do: on the caller's thread, without the engine.
    const int64_t limit = 400 * 1024;
    TransferRate::Instance().SetLimit(limit);
    VHttpDownload downloader;
    std::string url = server_.Url("/size/819200/library.dat");
    const auto start = Clock::now();
    ASSERT_EQ(downloader.Download(dir_ / "library.dat", url), 1);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(std::filesystem::file_size(dir_ / "library.dat"), 819200u);
    // 819200 bytes at 409600 a second take two seconds; the bounds allow about 1.9 to 2.1.
    EXPECT_GT(819200 / seconds, limit * 0.95) << seconds;
    EXPECT_LT(819200 / seconds, limit * 1.05) << seconds;
}

TEST(TransferRateParse, SuffixesAndBadInput) {
    struct Case {
        const char* text;
        bool ok;
        int64_t bytes;
    } cases[] = {
        {"5M", true, 5 * 1024 * 1024}, {"640K", true, 640 * 1024}, {"640k", true, 640 * 1024},
        {"1.5M", true, 3 * 512 * 1024}, {"2000", true, 2000},     {"5MB", true, 5 * 1024 * 1024},
        {"0", true, 0},                 {"", false, 0},            {"-1K", false, 0},
        {"5G", false, 0},               {"K", false, 0},           {"1e9", false, 0},
    };
    for (const auto& c : cases) {
        // No case expects -7, so even the "0" case shows that ParseRate wrote its result. After a
        // refusal the value is not looked at.
        int64_t bytes = -7;
        EXPECT_EQ(ParseRate(c.text, bytes), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes) << c.text;
        }
    }
}

}  // namespace
