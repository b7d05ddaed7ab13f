// The download queue against real local servers: the record's address on 127.0.0.1 and
// the mirror on localhost (another server), events and row tags, flags, stop and restart.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "download/logic_fixture.h"
#include "download/nuv_patch_download_logic.h"
#include "platform/ini.h"
#include "shell/nuv_global_config.h"
#include "platform/text.h"
#include "support/process.h"
#include "support/servers/http_server.h"
#include "support/servers/raw_server.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using logictest::LogicTest;
using testservers::TestHttpServer;
using testsupport::ReadFile;
using testsupport::Widen;
using testsupport::WriteFile;

// Runs the download queue through whole passes and compares what it leaves behind in four places:
// the recorded events, the files in the KB folder, the record's State and the flag in the
// database. The fixture starts two servers, points the mirror setting at the second one and hands
// the queue a recorder. A test adds records with a tag, runs the queue to its end event and then
// looks at the results. Bodies are computed from the file name and the position, so a test can
// rebuild the expected bytes without keeping them, and two files with different names do not pass
// for each other.
std::string Body(const std::string& seed, size_t size) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>(seed[i % seed.size()] + i % 7);
    return body;
}

class DownloadLogic : public LogicTest {
protected:
    // Routes are set before the servers start, and the mirror setting is written after, because
    // the mirror's port is needed for it.
    void SetUp() override {
        LogicTest::SetUp();
        auto serve = [](TestHttpServer& server, const std::string& prefix) {
            server.routes().Get(prefix + "/(.*)", [](const httplib::Request& req, httplib::Response& res) {
                // The part of the path after the prefix is the seed, so "/ok/kb2.msu" gives
                // exactly Body("kb2.msu", 150000), which the tests compare with the stored file.
                res.set_content(Body(req.matches[1].str(), 150000), "application/octet-stream");
            });
        };
        serve(primary_, "/ok");
        serve(mirror_, "/mirrored");
        // The primary refuses the very path that the mirror serves, so a file under /mirrored/ can
        // only have come from the second server.
        primary_.routes().Get("/mirrored/(.*)", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        mirror_.routes().Get("/gone/(.*)", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        // 1000 bytes every 100 ms: a transfer that takes a minute.
        primary_.routes().Get("/slow/(.*)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(600000, "application/octet-stream", [this](size_t offset, size_t, httplib::DataSink& sink) {
                // The first piece goes out at once, so a test waiting for a chunk is not held up.
                // Returning false ends the response early when the server is stopping, instead of
                // sending the remaining pieces.
                if (offset > 0 && !primary_.SleepUnlessStopping(100ms)) return false;
                return sink.write(std::string(1000, 's').data(), 1000);
            });
        });
        // 1000 bytes every 100 ms, two seconds in all.
        primary_.routes().Get("/slowish/(.*)", [this](const httplib::Request&, httplib::Response& res) {
            // 20 pieces of 1000 bytes: long enough to act while the transfer runs, short enough to
            // wait for its end.
            res.set_content_provider(20000, "application/octet-stream", [this](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0 && !primary_.SleepUnlessStopping(100ms)) return false;
                return sink.write(std::string(1000, 's').data(), 1000);
            });
        });
        ASSERT_TRUE(primary_.Start()) << primary_.error();
        ASSERT_TRUE(mirror_.Start()) << mirror_.error();
        // The mirror is named as localhost, so no address of the primary contains its prefix.
        platform::WriteProfileString(L"Patch", L"MirrorHost", L"localhost:" + std::to_wstring(mirror_.port()) + L"/",
                                     NuvGlobalConfig::Instance().ConfigIniPath());
        logic_.SetCallback(&recorder_);
        logic_.SetNetOptions(logictest::TestNetOptions());
    }

    std::wstring PrimaryUrl(const std::string& path) { return Widen(primary_.Url(path)); }
    std::wstring MirrorUrl(const std::string& path) {
        return L"http://localhost:" + std::to_wstring(mirror_.port()) + Widen(path);
    }
    // Counts the end events before starting, so a second run in the same test waits for its own
    // event and not for the earlier one. Running() may still be true for a moment when that event
    // arrives, hence the second wait. A failed ASSERT here leaves only this helper, not the
    // calling test.
    void RunQueue() {
        const int ended = recorder_.CountDownload(kDownloadQueueEnded);
        ASSERT_TRUE(logic_.Start());
        ASSERT_TRUE(recorder_.WaitDownload(kDownloadQueueEnded, ended + 1));
        EXPECT_TRUE(testsupport::WaitUntil([&] { return !logic_.Running(); }));
    }

    // Members are destroyed in reverse order, so logic_ goes first and its worker is ended while
    // both servers still exist.
    TestHttpServer primary_, mirror_;
    NuvPatchDownloadLogic logic_;
};

TEST_F(DownloadLogic, DownloadsInOrderWithEventsTagsAndFlags) {
    PatchFileRecord* a = AddRecord(PrimaryUrl("/ok/kb1.msu"));
    PatchFileRecord* b = AddRecord(PrimaryUrl("/ok/kb2.msu"));
    PatchFileRecord* done = AddRecord(PrimaryUrl("/ok/kb3.msu"), kStateDownloaded);
    PatchFileRecord* c = AddRecord(PrimaryUrl("/ok/kb4.msu"));
    logic_.AddTask(a, 7);
    logic_.AddTask(b, 3);
    logic_.AddTask(done, 4);  // already downloaded: not queued
    logic_.AddTask(nullptr, 5);
    logic_.AddTask(c, 9);
    // Five calls leave three tasks: the record already downloaded and the null pointer are dropped
    // without an event or an error.
    EXPECT_EQ(logic_.QueueSize(), 3u);
    RunQueue();

    EXPECT_EQ(recorder_.TagOrder(), (std::vector<int>{7, 3, 9}));
    // Each task goes through the same steps whatever its place in the queue. Header lines (3) and
    // chunks (4) appear once however many there were, so the text does not depend on how the body
    // was split.
    for (int tag : {7, 3, 9}) EXPECT_EQ(recorder_.SequenceOf(tag), "5 13 11 3 4 0") << tag;
    const auto events = recorder_.Downloads();
    EXPECT_EQ(events.back().event, kDownloadQueueEnded);
    EXPECT_EQ(events.back().tag, -1);  // the worker's end comes with no block
    EXPECT_EQ(recorder_.CountDownload(kDownloadQueueEnded), 1);
    EXPECT_EQ(KbFiles(), (std::vector<std::string>{"kb1.msu", "kb2.msu", "kb4.msu"}));
    EXPECT_EQ(ReadFile(KbDir() + "kb2.msu"), Body("kb2.msu", 150000));
    for (PatchFileRecord* r : {a, b, c}) {
        EXPECT_EQ(r->State.load(), kStateDownloaded);
        EXPECT_EQ(DbState(r->DownURL), "1");
    }
    // One request for each queued file: nothing was asked for kb3.msu, and no successful download
    // went on to the mirror.
    EXPECT_EQ(primary_.RequestCount(), 3);
    EXPECT_EQ(mirror_.RequestCount(), 0);
    EXPECT_EQ(logic_.QueueSize(), 0u);
    EXPECT_TRUE(LogHas("[NuvPatchDownloadLogic::DownloadMainHandler,"));
    EXPECT_TRUE(LogHas("Downloading(Out): " + primary_.Url("/ok/kb4.msu")));
    EXPECT_TRUE(LogHas("End-----------------------------"));
}

TEST_F(DownloadLogic, MirrorServesWhatThePrimaryLacks) {
    // The in-memory bits of the install view go: the record is exactly "downloaded".
    PatchFileRecord* r = AddRecord(PrimaryUrl("/mirrored/kb5.msu?lang=zh"));
    r->State = kStateInKbDirNoStore;
    logic_.AddTask(r, 0);
    RunQueue();

    const std::string sequence = recorder_.SequenceOf(0);
    // Only the beginning and the end are compared; what the refused answer adds in between is left
    // open.
    EXPECT_EQ(sequence.substr(0, 7), "5 13 11") << sequence;
    // The tail is 19 characters long. After the failed first try the opening steps 5 13 11 come a
    // second time, now for the mirror, and lead to a normal end. A shorter sequence makes substr
    // throw, which fails the test as well.
    EXPECT_EQ(sequence.substr(sequence.size() - 19), " 25 1 5 13 11 3 4 0") << sequence;
    EXPECT_EQ(r->State.load(), kStateDownloaded);
    EXPECT_EQ(DbState(r->DownURL), "1");
    // The query stays part of the file name, while the request path noted by the mirror is without
    // it.
    EXPECT_EQ(KbFiles(), (std::vector<std::string>{"kb5.msu?lang=zh"}));
    EXPECT_EQ(mirror_.RequestedPaths(), (std::vector<std::string>{"/mirrored/kb5.msu"}));
    EXPECT_TRUE(LogHas("download failed"));
    EXPECT_TRUE(LogHas("Download file from Microsoft failed. Retry from ombra."));
    EXPECT_TRUE(LogHas("Downloading(In): " + platform::WideToUtf8(MirrorUrl("/mirrored/kb5.msu?lang=zh"))));
}

TEST_F(DownloadLogic, FailuresEndTheirTaskAndTheQueueGoesOn) {
    struct Case {
        std::wstring url;
        const char* logged;
    } cases[] = {
        {MirrorUrl("/gone/kb6.msu"), "No need change retry from ombra."},  // already the mirror: one try
        {L"files/kb7.msu", "Url out of format."},
        {PrimaryUrl("/nothing/kb8.msu").substr(0, 7) + L"127.0.0.1", "Url out of format."},
        // Names that are no file name inside KbDir are never used as paths.
        {PrimaryUrl("/ok/"), "Unusable file name: "},
        {PrimaryUrl("/ok/.."), "Unusable file name: "},
        {PrimaryUrl("/ok/."), "Unusable file name: "},
    };
    std::vector<PatchFileRecord*> failing;
    for (const auto& c : cases) {
        failing.push_back(AddRecord(c.url));
        // The tag is the size after the push, so the tags run from 1 to 6 and cases[i] belongs to
        // tag i + 1 below.
        logic_.AddTask(failing.back(), static_cast<int32_t>(failing.size()));
    }
    PatchFileRecord* good = AddRecord(PrimaryUrl("/ok/kb9.msu"));
    // Queued last, so its success shows that none of the six failures ended the run.
    logic_.AddTask(good, 100);
    RunQueue();

    for (size_t i = 0; i < failing.size(); ++i) {
        SCOPED_TRACE(platform::WideToUtf8(cases[i].url));
        EXPECT_EQ(failing[i]->State.load(), 0u);
        EXPECT_EQ(DbState(failing[i]->DownURL), "0");
        const std::string sequence = recorder_.SequenceOf(static_cast<int>(i + 1));
        // The row shows "下载失败", or the rejected address in its tip.
        const std::string last = sequence.substr(sequence.rfind(' ') + 1);
        // Only the last event is checked, because the cases fail at different stages and their
        // earlier events differ.
        EXPECT_TRUE(last == "1" || last == "26") << sequence;
    }
    // Of the failing addresses only kb6.msu was requested from the mirror, and only once: an
    // address already on the mirror gets no second try there.
    EXPECT_EQ(mirror_.RequestedPaths(), (std::vector<std::string>{"/gone/kb6.msu"}));
    EXPECT_EQ(recorder_.CountDownload(kDownloadNameRefused), 3);  // a reason for each unusable name
    EXPECT_EQ(good->State.load(), kStateDownloaded);
    EXPECT_EQ(KbFiles(), (std::vector<std::string>{"kb9.msu"}));  // no ".tmp" left
    const auto lines = LogLines();
    for (const auto& c : cases) {
        bool found = false;
        for (const auto& line : lines) found = found || line.find(c.logged) != std::string::npos;
        EXPECT_TRUE(found) << c.logged;
    }
}

TEST_F(DownloadLogic, ExistingDestinationIsKeptAndOnlyAFileThereCounts) {
    std::filesystem::create_directories(KbDir());
    // The content differs from what the server sends, so it can be seen afterwards whether the
    // file was overwritten.
    WriteFile(KbDir() + "kb10.msu", "earlier copy");
    // A link to nowhere: the rename fails and no file is there afterwards.
    std::filesystem::create_symlink(dir_ / "nowhere/kb11.msu", KbDir() + "kb11.msu");
    std::filesystem::create_directories(KbDir() + "kb17.msu");  // a folder is no downloaded file either
    PatchFileRecord* existing = AddRecord(PrimaryUrl("/ok/kb10.msu"));
    PatchFileRecord* blocked = AddRecord(PrimaryUrl("/ok/kb11.msu"));
    PatchFileRecord* folder = AddRecord(PrimaryUrl("/ok/kb17.msu"));
    logic_.AddTask(existing, 0);
    logic_.AddTask(blocked, 1);
    logic_.AddTask(folder, 2);
    RunQueue();

    EXPECT_EQ(ReadFile(KbDir() + "kb10.msu"), "earlier copy");
    // A regular file under the final name is enough for success, even though it is the earlier
    // copy and not the body just fetched.
    EXPECT_EQ(existing->State.load(), kStateDownloaded);
    EXPECT_EQ(DbState(existing->DownURL), "1");
    for (PatchFileRecord* r : {blocked, folder}) {
        EXPECT_EQ(r->State.load(), 0u);
        EXPECT_EQ(DbState(r->DownURL), "0");
    }
    // The listing includes the link and the folder, so exactly the three names planted above must
    // be left.
    EXPECT_EQ(KbFiles(), (std::vector<std::string>{"kb10.msu", "kb11.msu", "kb17.msu"}));  // no ".tmp"
    EXPECT_TRUE(LogHas("rename failed!"));
}

TEST_F(DownloadLogic, StopBreaksOffASlowTransferAndClearsEverything) {
    // One at a time: the file after the slow one must not have started.
    NuvNetOptions one = logictest::TestNetOptions();
    one.maxTransfers = 1;
    logic_.SetNetOptions(one);
    PatchFileRecord* slow = AddRecord(PrimaryUrl("/slow/kb12.msu"));
    PatchFileRecord* next = AddRecord(PrimaryUrl("/ok/kb13.msu"));
    logic_.AddTask(slow, 0);
    logic_.AddTask(next, 1);
    std::filesystem::create_directories(KbDir());
    WriteFile(KbDir() + "left-over.TMP", "x");  // partial files of an earlier run go too
    ASSERT_TRUE(logic_.Start());
    // Three chunks prove that the transfer is under way and its temporary file has been opened
    // before Stop is called.
    ASSERT_TRUE(recorder_.WaitDownload(kDownloadChunk, 3));
    EXPECT_TRUE(std::filesystem::exists(KbDir() + "kb12.msu.tmp"));

    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(logic_.Stop());
    // The whole body would take about a minute, so ending within 1.5 seconds means the transfer
    // was broken off and not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1500ms);
    EXPECT_FALSE(logic_.Running());
    EXPECT_EQ(logic_.QueueSize(), 0u);
    // Both kb12.msu.tmp and left-over.TMP are gone, so the clean-up matches the ending without
    // regard to case.
    EXPECT_TRUE(KbFiles().empty());
    EXPECT_EQ(slow->State.load(), 0u);
    EXPECT_EQ(next->State.load(), 0u);
    // Leaves time for a late second end event, which the count below would then show. Stop must
    // report the end exactly once, though the worker has an end of its own.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(recorder_.CountDownload(kDownloadQueueEnded), 1);
    EXPECT_NE(recorder_.Downloads().back().tag, -1);  // Stop's event carries the block
    // The single request is the slow file's; kb13.msu was cleared from the queue before its turn.
    EXPECT_EQ(primary_.RequestCount(), 1);
    EXPECT_FALSE(logic_.Stop());  // nothing runs any more
    EXPECT_TRUE(LogHas("delete tmp file as below"));
    EXPECT_TRUE(LogHas(KbDir() + "left-over.TMP"));
}

TEST_F(DownloadLogic, StartWhileRunningAndTasksAddedDuringTheRun) {
    PatchFileRecord* slow = AddRecord(PrimaryUrl("/slowish/kb14.msu"));
    logic_.AddTask(slow, 0);
    ASSERT_TRUE(logic_.Start());
    ASSERT_TRUE(recorder_.WaitDownload(kDownloadChunk));
    // A second Start during a run is refused and leaves the running one as it is, so there is
    // still a single end event at the close.
    EXPECT_FALSE(logic_.Start());
    PatchFileRecord* later = AddRecord(PrimaryUrl("/ok/kb15.msu"));
    logic_.AddTask(later, 1);
    // The file being transferred still counts: kb14.msu is under way and kb15.msu has been added,
    // which makes two.
    EXPECT_EQ(logic_.QueueSize(), 2u);
    // With several transfers the later file may well end first.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return later->State.load() == kStateDownloaded; }, 30s));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return slow->State.load() == kStateDownloaded; }, 30s));
    ASSERT_TRUE(recorder_.WaitDownload(kDownloadQueueEnded));
    EXPECT_EQ(recorder_.CountDownload(kDownloadQueueEnded), 1);
    // The slow file had its first events before the other was added, so this order holds whichever
    // of them ends first.
    EXPECT_EQ(recorder_.TagOrder(), (std::vector<int>{0, 1}));
}

TEST_F(DownloadLogic, StartNeedsAReceiverAndAnEmptyQueueEndsAtOnce) {
    EXPECT_FALSE(logic_.Stop());
    logic_.SetCallback(nullptr);
    // Without a receiver Start refuses instead of running unheard; setting one again is enough to
    // make it work.
    EXPECT_FALSE(logic_.Start());
    logic_.SetCallback(&recorder_);
    RunQueue();
    // With no task the end of the queue is the only event.
    EXPECT_EQ(recorder_.Downloads().size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(KbDir()));
    RunQueue();  // a second run after the first ended
    EXPECT_EQ(recorder_.CountDownload(kDownloadQueueEnded), 2);
}

TEST_F(DownloadLogic, DestructionStopsARunningWorker) {
    PatchFileRecord* slow = AddRecord(PrimaryUrl("/slow/kb16.msu"));
    const auto before = std::chrono::steady_clock::now();
    {
        // The inner block makes the destructor run at its closing brace, without a call to Stop,
        // and the time measured includes it. The recorder belongs to the fixture and so outlives
        // the worker that reports to it.
        NuvPatchDownloadLogic local;
        local.SetCallback(&recorder_);
        local.AddTask(slow, 0);
        ASSERT_TRUE(local.Start());
        ASSERT_TRUE(recorder_.WaitDownload(kDownloadChunk));
    }
    // Far below the minute the body would take, so the destructor did not wait for the transfer to
    // finish.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    EXPECT_TRUE(KbFiles().empty());
    EXPECT_EQ(slow->State.load(), 0u);
}

TEST_F(DownloadLogic, LinksPlantedInKbAreNeitherFollowedNorCounted) {
    WriteFile(dir_ / "outside/secret", "secret");
    std::filesystem::create_directories(KbDir());
    // A link in place of the temporary file: the download goes into a file of its own.
    PatchFileRecord* viaTmp = AddRecord(PrimaryUrl("/ok/kb20.msu"));
    std::filesystem::create_symlink(dir_ / "outside/secret", KbDir() + "kb20.msu.tmp");
    // A link in place of the patch: it is not the patch, and stays as it is.
    PatchFileRecord* viaName = AddRecord(PrimaryUrl("/ok/kb21.msu"));
    // Unlike a link to nowhere, this one leads to an existing file, so a check that follows links
    // would take the patch for present.
    std::filesystem::create_symlink(dir_ / "outside/secret", KbDir() + "kb21.msu");
    logic_.AddTask(viaTmp, 0);
    logic_.AddTask(viaName, 1);
    RunQueue();

    // Had either link been written through, the text outside the folder would have changed.
    EXPECT_EQ(ReadFile(dir_ / "outside/secret"), "secret");
    EXPECT_FALSE(std::filesystem::is_symlink(KbDir() + "kb20.msu.tmp"));
    EXPECT_EQ(ReadFile(KbDir() + "kb20.msu"), Body("kb20.msu", 150000));
    EXPECT_EQ(viaTmp->State.load(), kStateDownloaded);
    EXPECT_TRUE(std::filesystem::is_symlink(KbDir() + "kb21.msu"));
    EXPECT_EQ(viaName->State.load(), 0u);
    EXPECT_EQ(DbState(viaName->DownURL), "0");
    // Only the task whose final name is taken by a link reports this; the one with the planted
    // temporary name ends normally.
    EXPECT_EQ(recorder_.CountDownload(kDownloadNotStored), 1);
    EXPECT_TRUE(LogHas("rename failed!"));
}

TEST_F(DownloadLogic, ABodyEndedByClosingMustHaveTheCatalogueSize) {
    // No length, no chunks: the body ends when the server hangs up, half-way or not.
    testservers::RawHttpServer raw([](const std::string&) -> std::vector<testservers::RawHttpServer::Step> {
        return {{testservers::RawHttpServer::Head(200, "Connection: close\r\n") + std::string(5000, 'c')}};
    });
    ASSERT_TRUE(raw.Start());
    PatchFileRecord* whole = AddRecord(Widen(raw.Url("/w/kb25.msu")));
    // Both requests get the same 5000 bytes, so Size alone decides: 5000 matches and the file is
    // kept, 9000 does not and the file is dropped.
    whole->Size = 5000;
    PatchFileRecord* cut = AddRecord(Widen(raw.Url("/w/kb26.msu")));
    cut->Size = 9000;
    logic_.AddTask(whole, 0);
    logic_.AddTask(cut, 1);
    RunQueue();
    EXPECT_EQ(whole->State.load(), kStateDownloaded);
    EXPECT_EQ(cut->State.load(), 0u);
    EXPECT_EQ(KbFiles(), (std::vector<std::string>{"kb25.msu"}));
    EXPECT_TRUE(LogHas("Body ended by the connection closing at 5000 bytes, expected 9000."));
}

TEST_F(DownloadLogic, AFlagTheDatabaseRefusesIsReported) {
    PatchFileRecord* r = AddRecord(PrimaryUrl("/ok/kb24.msu"));
    // The record is already in memory, so the download can still run; only writing its flag fails.
    std::filesystem::remove(DbFile());
    logic_.AddTask(r, 0);
    RunQueue();
    EXPECT_TRUE(std::filesystem::exists(KbDir() + "kb24.msu"));
    // The file stays in the folder, but State remains 0: memory does not claim what the database
    // failed to record.
    EXPECT_EQ(r->State.load(), 0u);
    EXPECT_EQ(recorder_.CountDownload(kDownloadNotRecorded), 1);
    // The last four characters: the transfer ends normally with 0, and the report about the flag
    // follows it.
    EXPECT_EQ(recorder_.SequenceOf(0).substr(recorder_.SequenceOf(0).size() - 4), "0 22");
}

TEST_F(DownloadLogic, AKbFolderThatIsALinkIsRefused) {
    std::filesystem::create_directories(dir_ / "elsewhere");
    // A link cannot be created where a folder already stands, so that folder has to go first.
    std::filesystem::remove_all(KbDir());
    std::filesystem::create_directory_symlink(dir_ / "elsewhere", dir_ / "KB");
    PatchFileRecord* r = AddRecord(PrimaryUrl("/ok/kb22.msu"));
    logic_.AddTask(r, 0);
    RunQueue();
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "elsewhere"));
    EXPECT_EQ(r->State.load(), 0u);
    // The folder is checked before anything is sent, so a refusal costs no request.
    EXPECT_EQ(primary_.RequestCount(), 0);
    EXPECT_EQ(recorder_.CountDownload(kDownloadNotStored), 1);
    EXPECT_TRUE(LogHas("KB folder unusable"));
}

TEST_F(DownloadLogic, ACertificateFailureIsNoReasonToTryTheMirror) {
    testsupport::TempDir certDir;
    testservers::TestCertificates certs;
    std::string error;
    ASSERT_TRUE(testservers::MakeTestCertificates(certDir.path(), certs, error)) << error;
    TestHttpServer impostor(certs);  // a certificate nobody here trusts
    // The route would deliver a body if the certificate check were passed over, and the mirror
    // serves the same path. The empty folder and the mirror's zero requests therefore show two
    // separate decisions.
    impostor.routes().Get("/mirrored/(.*)", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("injected", "application/octet-stream");
    });
    ASSERT_TRUE(impostor.Start()) << impostor.error();
    PatchFileRecord* r = AddRecord(Widen(impostor.Url("/mirrored/kb23.msu")));
    logic_.AddTask(r, 0);
    RunQueue();
    EXPECT_EQ(mirror_.RequestCount(), 0);
    EXPECT_EQ(r->State.load(), 0u);
    EXPECT_TRUE(KbFiles().empty());
    EXPECT_TRUE(LogHas("Certificate check failed; the mirror is not tried."));
}

}  // namespace
