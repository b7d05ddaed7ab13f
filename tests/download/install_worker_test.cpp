// The install worker's queue as the window uses it: an import queued behind a copy, a stop
// on closing, and a receiver that goes away as a run ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "download/logic_fixture.h"
#include "download/nuv_patch_install_logic.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using logictest::LogicTest;
using logictest::Notice;
using testsupport::WriteFile;

// Keeps the worker in its first copy until the test lets it go, so that what the test queues
// meanwhile is queued during a run.
class HeldRecorder : public logictest::Recorder {
public:
    int OnInstallNotify(int code, InstallEventBlock* block) override {
        if (code == kInstallFileStarted) released_.wait();
        return Recorder::OnInstallNotify(code, block);
    }
    void Release() {
        if (!releasedOnce_.exchange(true)) release_.set_value();
    }

private:
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    std::atomic<bool> releasedOnce_{false};
};

class InstallWorker : public LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        UseCenter(true);
        logic_.SetCallback(&recorder_);
        std::filesystem::create_directories(KbDir());
        std::filesystem::create_directories(Store());
    }
    PatchFileRecord* Patch(const std::string& name, uint32_t state = 0) {
        return AddRecord(L"http://dl.example.com/w/" + testsupport::Widen(name), state);
    }

    void TearDown() override {
        held_.Release();  // a test that failed early must not leave the worker waiting
        LogicTest::TearDown();
    }

    HeldRecorder held_;  // before the logic: its worker may still call it while the logic ends
    NuvPatchInstallLogic logic_;
};

TEST_F(InstallWorker, AnImportQueuedDuringACopyRunsAfterItOnTheWorker) {
    logic_.SetCallback(&held_);
    constexpr int kCopies = 20;
    for (int i = 0; i < kCopies; ++i) {
        const std::string name = "kb7" + std::to_string(100 + i) + ".msu";
        logic_.AddTask(Patch(name, kStateDownloaded), i);
        WriteFile(KbDir() + name, "patch " + name);
    }
    Patch("kb800.msu");
    Patch("kb801.msu");
    const std::string folder = dir_ / "import/";
    std::filesystem::create_directories(folder);
    WriteFile(folder + "kb800.msu", "import");
    WriteFile(folder + "kb801.msu", "");  // empty: refused
    ASSERT_TRUE(logic_.StartInstall());
    const bool queued = logic_.StartImport(testsupport::Widen(folder));
    held_.Release();
    ASSERT_TRUE(queued);
    ASSERT_TRUE(held_.WaitInstall(kInstallEnded));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !logic_.Running(); }));

    const std::vector<Notice> all = held_.Installs();
    std::vector<int> codes;
    for (const Notice& n : all) codes.push_back(n.event);
    const auto importStart = std::find(codes.begin(), codes.end(), kImportStarted);
    ASSERT_NE(importStart, codes.end());
    // Every copy was told before the import began: the block's value was never shared.
    EXPECT_EQ(std::count(codes.begin(), importStart, kInstallFileCopied), kCopies);
    EXPECT_EQ(std::count(importStart, codes.end(), kInstallFileCopied), 0);
    EXPECT_EQ(codes.back(), kInstallEnded);  // one run, the import in it
    std::vector<int> progress;
    for (const Notice& n : all)
        if (n.event == kImportProgress) progress.push_back(n.lparam);
    EXPECT_EQ(progress, (std::vector<int>{0, 1}));
    ASSERT_EQ(logic_.RefusedImports().size(), 1u);
    EXPECT_EQ(logic_.RefusedImports()[0].name, L"kb801.msu");
    auto ended = std::find_if(all.begin(), all.end(), [](const Notice& n) { return n.event == kImportEnded; });
    EXPECT_EQ(ended->lparam, 1);
}

TEST_F(InstallWorker, StopDropsWhatIsQueuedAndWaitsForTheFileInHand) {
    for (int i = 0; i < 40; ++i) {
        const std::string name = "kb9" + std::to_string(100 + i) + ".msu";
        logic_.AddTask(Patch(name, kStateDownloaded), i);
        WriteFile(KbDir() + name, std::string(64 * 1024, 'p'));
    }
    ASSERT_TRUE(logic_.StartInstall());
    logic_.Stop();
    EXPECT_FALSE(logic_.Running());
    EXPECT_EQ(recorder_.Installs().back().event, kInstallEnded);
    // Nothing half-copied under a patch's name or a temporary one.
    for (const auto& entry : std::filesystem::directory_iterator(Store()))
        EXPECT_EQ(std::filesystem::file_size(entry.path()), 64u * 1024) << entry.path();
    // The queue is empty and the logic starts again.
    ASSERT_TRUE(logic_.StartInstall());
    EXPECT_TRUE(recorder_.WaitInstall(kInstallEnded, 2));
    EXPECT_FALSE(logic_.Stop() && logic_.Running());
}

// The window's receiver: busy for a moment with the last event of a run, as a window is
// that posts it.
class SlowReceiver : public INuvPatchUpdateCallback {
public:
    explicit SlowReceiver(std::atomic<bool>& cleared, std::atomic<int>& late) : cleared_(cleared), late_(late) {}
    int OnDownloadNotify(int, DownloadEventBlock*, int) override { return 1; }
    int OnInstallNotify(int code, InstallEventBlock*) override {
        if (code == kInstallEnded) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++events_;
        if (cleared_) ++late_;
        return 0;
    }
    int OnSynchronNotify(int, SyncProgressBlock*) override { return 0; }

private:
    std::atomic<bool>& cleared_;
    std::atomic<int>& late_;
    int events_ = 0;
};

TEST_F(InstallWorker, AReceiverClearedAsARunEndsIsNeverCalledAgain) {
    const std::string name = "kb990.msu";
    PatchFileRecord* record = Patch(name, kStateDownloaded);
    WriteFile(KbDir() + name, "patch");
    std::atomic<int> late{0};
    for (int run = 0; run < 100; ++run) {
        std::atomic<bool> cleared{false};
        auto receiver = std::make_unique<SlowReceiver>(cleared, late);
        logic_.SetCallback(receiver.get());
        logic_.AddTask(record, 0);
        ASSERT_TRUE(logic_.StartInstall());
        // What the program does when its window closes: the worker says it has ended...
        while (logic_.Running()) std::this_thread::yield();
        // ...and its last event may still be on its way.
        logic_.SetCallback(nullptr);
        cleared = true;
        receiver.reset();
    }
    EXPECT_EQ(late.load(), 0);
}

}  // namespace
