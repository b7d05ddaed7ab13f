// Room on the disk: downloads into KB and copies into the store on a small tmpfs. A file that
// does not fit beside the transfers running and the reserve fails with event 35 (a refusal
// for the copy), the rest of the queue fails with it without a transfer, and the files in
// hand finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>

#include "download/disk_space.h"
#include "download/logic_fixture.h"
#include "download/nuv_patch_download_logic.h"
#include "download/nuv_patch_install_logic.h"
#include "platform/ini.h"
#include "shell/nuv_global_config.h"
#include "support/servers/http_server.h"
#include "support/servers/tiny_tmpfs.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using logictest::LogicTest;
using logictest::Notice;
using testsupport::Widen;

constexpr size_t kMiB = 1024 * 1024;
constexpr int64_t kFile = 300000;  // three fit on a 1 MiB tmpfs, four do not

class DiskSpace : public LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // The size the path names, 10000 bytes every 20 ms: transfers started together
        // overlap.
        server_.routes().Get(R"(/size/(\d+)/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            ++requests_;
            const size_t size = std::stoul(req.matches[1].str());
            res.set_content_provider(size, "application/octet-stream", [this, size](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0 && !server_.SleepUnlessStopping(20ms)) return false;
                const size_t piece = std::min<size_t>(10000, size - offset);
                return sink.write(std::string(piece, 'd').data(), piece);
            });
        });
        ASSERT_TRUE(server_.Start()) << server_.error();
        platform::WriteProfileString(L"Patch", L"MirrorHost", L"localhost:1/", NuvGlobalConfig::Instance().ConfigIniPath());
    }
    void TearDown() override {
        SetDiskReserve(static_cast<uint64_t>(kDefaultMinFreeMB) * kMiB);
        for (const std::string& dir : mounts_) {
            std::string error;
            EXPECT_TRUE(testservers::UnmountTmpfs(dir, error)) << error;
        }
        LogicTest::TearDown();
    }

    // A fresh tmpfs of `bytes` over `dir`.
    void Mount(const std::string& dir, size_t bytes) {
        std::filesystem::create_directories(dir);
        std::string error;
        if (std::find(mounts_.begin(), mounts_.end(), dir) != mounts_.end()) {
            ASSERT_TRUE(testservers::UnmountTmpfs(dir, error)) << error;
        } else {
            mounts_.push_back(dir);
        }
        ASSERT_TRUE(testservers::MountTmpfs(dir, bytes, error)) << error;
    }
    PatchFileRecord* Add(NuvPatchDownloadLogic& logic, const std::string& name, int32_t tag, int64_t size) {
        PatchFileRecord* record = AddRecord(Widen(server_.Url("/size/" + std::to_string(size) + "/" + name)), 0, size);
        logic.AddTask(record, tag);
        return record;
    }
    void RunQueue(NuvPatchDownloadLogic& logic, int transfers) {
        NuvNetOptions options;
        options.maxTransfers = transfers;
        logic.SetNetOptions(options);
        logic.SetCallback(&recorder_);
        const int ended = recorder_.CountDownload(kDownloadQueueEnded);
        ASSERT_TRUE(logic.Start());
        ASSERT_TRUE(recorder_.WaitDownload(kDownloadQueueEnded, ended + 1, 60));
    }

    // Six files of which three fit: the fourth and every one after it fail for lack of room
    // without a transfer, and nothing runs into a full disk.
    void ExpectTheQueueToStopAtTheFourth(int transfers) {
        Mount(KbDir(), kMiB);
        SetDiskReserve(0);
        NuvPatchDownloadLogic logic;
        std::vector<PatchFileRecord*> records;
        for (int i = 0; i < 6; ++i) records.push_back(Add(logic, "kb" + std::to_string(i) + ".msu", i, kFile));
        RunQueue(logic, transfers);

        for (int i = 0; i < 6; ++i) {
            const bool fits = i < 3;
            EXPECT_EQ(records[static_cast<size_t>(i)]->State.load(), fits ? kStateDownloaded : 0u) << i;
            EXPECT_EQ(recorder_.SequenceOf(i), fits ? "5 13 11 3 4 0" : "35 1") << i;
        }
        EXPECT_EQ(recorder_.CountDownload(kDownloadDiskFull), 0);
        EXPECT_EQ(requests_.load(), 3);
        EXPECT_EQ(KbFiles(), (std::vector<std::string>{"kb0.msu", "kb1.msu", "kb2.msu"}));
        EXPECT_EQ(recorder_.CountDownload(kDownloadQueueEnded), 1);
        const auto refusal = logic.SpaceRefused();
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->files, 3);
        EXPECT_EQ(refusal->shortage.folder, Widen(KbDir()));
        EXPECT_EQ(refusal->shortage.file, static_cast<uint64_t>(kFile));
        EXPECT_EQ(refusal->shortage.reserve, 0u);
        EXPECT_GT(refusal->shortage.Missing(), 0u);
        EXPECT_LT(refusal->shortage.free, static_cast<uint64_t>(kFile) + refusal->shortage.pending);
        EXPECT_TRUE(LogHas("not enough disk space in " + KbDir() + ": "));
        EXPECT_TRUE(LogHas("Not enough disk space, not downloaded: " + server_.Url("/size/300000/kb5.msu")));
    }

    testservers::TestHttpServer server_;
    std::atomic<int> requests_{0};
    std::vector<std::string> mounts_;
};

TEST_F(DiskSpace, OneAfterAnotherTheQueueStopsAtTheFirstFileThatDoesNotFit) {
    ExpectTheQueueToStopAtTheFourth(1);
}

// Four started together: each counts what the others still bring, so the fourth is refused
// before it starts rather than running the disk full with the other three.
TEST_F(DiskSpace, TransfersStartedTogetherDoNotCountOnTheSameFreeSpace) {
    ExpectTheQueueToStopAtTheFourth(4);
}

TEST_F(DiskSpace, TheReserveDecidesWhetherAFileFits) {
    const struct {
        uint64_t reserve;
        bool fits;
    } cases[] = {{0, true}, {kMiB, false}};
    for (const auto& c : cases) {
        Mount(KbDir(), kMiB);
        SetDiskReserve(c.reserve);
        NuvPatchDownloadLogic logic;
        const std::string name = "kb" + std::to_string(c.reserve) + ".msu";
        PatchFileRecord* record = Add(logic, name, 0, 1000000);  // nearly the whole disk
        RunQueue(logic, 1);
        EXPECT_EQ(record->State.load(), c.fits ? kStateDownloaded : 0u) << c.reserve;
        EXPECT_EQ(KbFiles(), c.fits ? std::vector<std::string>{name} : std::vector<std::string>{}) << c.reserve;
        EXPECT_EQ(logic.SpaceRefused().has_value(), !c.fits) << c.reserve;
        if (const auto refusal = logic.SpaceRefused()) {
            EXPECT_EQ(recorder_.SequenceOf(0), "5 13 11 3 4 0 35 1");  // the first case's row, then this one
            EXPECT_EQ(refusal->shortage.Needed(), 1000000 + kMiB);
        }
    }
}

TEST_F(DiskSpace, ACopyIntoTheStoreThatDoesNotFitStopsTheRestOfTheCopies) {
    UseCenter(true);
    std::filesystem::create_directories(KbDir());
    Mount(Store(), kMiB);
    SetDiskReserve(0);
    NuvPatchInstallLogic logic;
    logic.SetCallback(&recorder_);
    std::vector<PatchFileRecord*> records;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "kb" + std::to_string(i) + ".msu";
        records.push_back(AddRecord(L"http://dl.example.com/w/" + Widen(name), kStateDownloaded, kFile));
        testsupport::WriteFile(KbDir() + name, std::string(static_cast<size_t>(kFile), 'c'));
        logic.AddTask(records.back(), i);
    }
    ASSERT_TRUE(logic.StartInstall());
    ASSERT_TRUE(recorder_.WaitInstall(kInstallEnded));

    // Each file: its code (and a refusal's reason) in order; the fifth is not started.
    std::vector<std::pair<int, int>> outcomes;  // tag, code
    int started = 0;
    for (const Notice& n : recorder_.Installs()) {
        if (n.event == kInstallFileStarted) ++started;
        if (n.event == kInstallFileRefused) {
            EXPECT_EQ(n.refusal, kDiskShortTip) << n.lparam;
        }
        if (n.event == kInstallFileCopied || n.event == kInstallFileFailed) outcomes.emplace_back(n.lparam, n.event);
    }
    EXPECT_EQ(outcomes, (std::vector<std::pair<int, int>>{{0, kInstallFileCopied}, {1, kInstallFileCopied},
                                                          {2, kInstallFileCopied}, {3, kInstallFileFailed},
                                                          {4, kInstallFileFailed}}));
    EXPECT_EQ(started, 4);
    std::vector<std::string> stored;
    for (const auto& entry : std::filesystem::directory_iterator(Store())) stored.push_back(entry.path().filename());
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string>{"kb0.msu", "kb1.msu", "kb2.msu"}));  // no part of a fourth
    // What was not copied is not taken for present in the store.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ((records[static_cast<size_t>(i)]->State.load() & kStateInStore) != 0, i < 3) << i;
    const auto refusal = logic.SpaceRefused();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->files, 2);
    EXPECT_EQ(refusal->shortage.folder, Widen(Store()));
    EXPECT_EQ(refusal->shortage.file, static_cast<uint64_t>(kFile));
    EXPECT_TRUE(LogHas("not enough disk space in " + Store() + ": "));
}

}  // namespace
