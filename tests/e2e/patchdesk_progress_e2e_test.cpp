// Patchdesk while long work runs: a close during a copy into the store asks first and leaves
// no partial file, an import shows how far it has come in the list area, and several
// downloads progress in their rows at once.
#include <filesystem>

#include <unistd.h>

#include "patchdesk_fixture.h"

using namespace patchdesktest;

namespace {

// Large files are sparse: written in no time, read, hashed and copied in full.
void WriteSparse(const std::string& path, int64_t size) {
    WriteFile(path, "");
    ASSERT_EQ(truncate(path.c_str(), size), 0) << path;
}

// Names of the partial files (".name.part", ".name.tmp") in a folder.
std::vector<std::string> PartialFiles(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().filename().string()[0] == '.') found.push_back(entry.path().filename().string());
    return found;
}

size_t SizeOf(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : static_cast<size_t>(size);
}

// Six large downloaded patches: copying them into the store takes a while.
class PatchdeskSlowCopies : public PatchdeskWindow {
protected:
    static constexpr int64_t kLarge = int64_t{1} << 30;
    static constexpr int kFirst = 5, kFiles = 6;
    void SetUp() override {
        std::vector<Patch> patches;
        for (int kb = kFirst; kb < kFirst + kFiles; ++kb) patches.push_back({kb, 3, "win7", kLarge});
        Prepare(patches);
        fs::create_directories(app + "KB");
        for (int kb = kFirst; kb < kFirst + kFiles; ++kb)
            ASSERT_NO_FATAL_FAILURE(WriteSparse(app + "KB/kb" + std::to_string(kb) + ".msu", kLarge));
    }
    std::string Store() const { return dir_ / "center/kb/localkbdir/"; }
    std::string Stored(int kb) const { return Store() + "kb" + std::to_string(kb) + ".msu"; }
    int Stored() const {
        int n = 0;
        for (int kb = kFirst; kb < kFirst + kFiles; ++kb) n += fs::exists(Stored(kb));
        return n;
    }
};

TEST_F(PatchdeskSlowCopies, CloseDuringACopyAsksAndOnYesStopsLeavingNoPartialFile) {
    auto window = OpenedWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(desktop_->Click(window, kTabDownloadedX, kTabY));
    ASSERT_TRUE(desktop_->Click(window, kDownloadX, kDownloadY));  // "开始更新", all ticked
    ASSERT_TRUE(WaitUntil([&] { return !PartialFiles(Store()).empty(); }, 20s)) << ReadFile(app + "Patchdesk.log");

    // No: the copy goes on.
    ASSERT_TRUE(desktop_->Click(window, kCloseX, kCloseY));
    auto question = desktop_->WaitForWindow(program_->pid(), "^提示$");
    ASSERT_TRUE(question);
    ExpectSettledLooksLike(*question, "patchdesk_close_copying.png");  // "正在更新补丁，确定要退出吗？"
    ASSERT_TRUE(desktop_->Key(*question, "Return"));  // "否" is the default
    ASSERT_TRUE(desktop_->WaitWindowGone(*question));
    const int storedBefore = Stored();
    const std::vector<std::string> partBefore = PartialFiles(Store());
    const size_t sizeBefore = partBefore.empty() ? 0 : SizeOf(Store() + partBefore[0]);
    ASSERT_TRUE(WaitUntil([&] {
        const auto now = PartialFiles(Store());
        return Stored() > storedBefore || now != partBefore || (!now.empty() && SizeOf(Store() + now[0]) > sizeBefore);
    }, 60s)) << "the copy did not go on";
    EXPECT_EQ(program_->Wait(0ms), -1);  // still running

    // Yes: the file in hand is finished, the rest dropped, and the program ends in order. (The
    // click is given again until the question shows, as on a loaded machine.)
    ASSERT_TRUE(WaitUntil([&] {
        desktop_->Click(window, kCloseX, kCloseY);
        return (question = desktop_->WaitForWindow(program_->pid(), "^提示$", 5s)).has_value();
    }, 30s));
    // While the question shows the copy goes on: by the answer one more file may be in hand.
    const int storedAtYes = Stored();
    ASSERT_LT(storedAtYes + 2, kFiles) << "no copy was left queued at the answer: the test proves nothing";
    ASSERT_TRUE(desktop_->Key(*question, "Tab"));
    ASSERT_TRUE(desktop_->Key(*question, "Return"));
    EXPECT_EQ(program_->Wait(120s), 0);
    EXPECT_LE(Stored(), storedAtYes + 2) << "copies queued behind the one in hand were made";
    EXPECT_LT(Stored(), kFiles);
    for (int kb = kFirst; kb < kFirst + kFiles; ++kb) {
        if (fs::exists(Stored(kb))) {
            EXPECT_EQ(fs::file_size(Stored(kb)), static_cast<uintmax_t>(kLarge)) << Stored(kb);
        }
    }
    EXPECT_TRUE(PartialFiles(Store()).empty()) << PartialFiles(Store())[0];
    EXPECT_TRUE(PartialFiles(app + "KB").empty()) << PartialFiles(app + "KB")[0];
    const std::string log = ReadFile(app + "Patchdesk.log");
    EXPECT_NE(log.rfind("==================================end"), std::string::npos) << log;
}

// A folder of three large patches fetched elsewhere.
class PatchdeskLargeImport : public PatchdeskWindow {
protected:
    static constexpr int64_t kLarge = int64_t{1} << 29;
    void SetUp() override {
        Prepare({{6, 3, "win7", kLarge}, {7, 3, "win7", kLarge}, {8, 3, "win7", kLarge}});
        fs::create_directories(dir_ / "elsewhere");
        for (int kb : {6, 7, 8})
            ASSERT_NO_FATAL_FAILURE(WriteSparse(dir_ / ("elsewhere/kb" + std::to_string(kb) + ".msu"), kLarge));
    }
    size_t Imported() const {
        size_t n = 0;
        for (int kb : {6, 7, 8}) n += fs::exists(app + "KB/kb" + std::to_string(kb) + ".msu");
        return n;
    }
};

TEST_F(PatchdeskLargeImport, ImportShowsHowFarItHasComeInTheListArea) {
    auto window = OpenedWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(desktop_->Click(window, kImportX, kImportY));
    auto chooser = desktop_->WaitForWindow(program_->pid(), "^请选择需要导入的目录：$");
    ASSERT_TRUE(chooser);
    ToolResult typed = RunTool({"xdotool", "type", "--window", std::to_string(*chooser), "--delay", "20",
                                dir_ / "elsewhere"}, desktop_->Env());
    ASSERT_EQ(typed.status, 0) << typed.output;
    ASSERT_TRUE(desktop_->Key(*chooser, "Return"));
    desktop_->MoveTo(window, 300, 15);

    // The second file well on its way (the first in, its temporary copy past 64 MiB, the third
    // not begun), before and after the picture: the list area then says "正在导入 2/3".
    const std::string whole = dir_ / "importing.png", shot = ShotPath("patchdesk_importing.png");
    auto second = [&] {
        const auto parts = PartialFiles(app + "KB");
        return Imported() == 1 && parts.size() == 1 && SizeOf(app + "KB/" + parts[0]) >= (size_t{64} << 20) ? parts[0]
                                                                                                             : std::string();
    };
    ASSERT_TRUE(WaitUntil([&] {
        const std::string before = second();
        if (before.empty() || !desktop_->Screenshot(window, whole)) return false;
        return second() == before;
    }, 120s)) << "no moment with the second file in hand; " << ReadFile(app + "Patchdesk.log");
    ASSERT_EQ(RunTool({"convert", whole, "-crop", "598x280+1+80", "+repage", "png:" + shot}).status, 0);
    EXPECT_TRUE(MatchesReference(shot, e2etest::SourceDir() + "/tests/e2e/reference/patchdesk_importing.png"));

    auto box = desktop_->WaitForWindow(program_->pid(), "^提示$", 120s);
    ASSERT_TRUE(box) << ReadFile(app + "Patchdesk.log");
    EXPECT_TRUE(WaitForText(app + "Patchdesk.log", "import 3 patch(es)", 10s));
    EXPECT_EQ(Imported(), 3u);
    EXPECT_TRUE(PartialFiles(app + "KB").empty());
    ASSERT_TRUE(desktop_->Key(*box, "Return"));
    EXPECT_TRUE(desktop_->WaitWindowGone(*box));
    ASSERT_TRUE(desktop_->Click(window, kCloseX, kCloseY));
    EXPECT_EQ(program_->Wait(10s), 0);
}

// Four patches from a server that sends each slowly (60 KB at 10 KB/s), four transfers at once.
class PatchdeskParallelDownloads : public PatchdeskWindow {
protected:
    static constexpr size_t kSize = 60000;
    void SetUp() override {
        // Before the fixture's routes, which would match too.
        patches.routes().Get("/w/kb1[1-4]\\.msu", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kSize, "application/octet-stream", [this](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0 && !patches.SleepUnlessStopping(100ms)) return false;
                return sink.write(std::string(1000, 'p').data(), 1000);
            });
        });
        Prepare({{11, 3, "win7", kSize}, {12, 3, "win7", kSize}, {13, 3, "win7", kSize}, {14, 3, "win7", kSize}});
        WriteFile(app + "setting.ini", "[Net]\r\nMaxTransfers=4\r\n");
    }
    std::string Part(int kb) const { return app + "KB/kb" + std::to_string(kb) + ".msu.tmp"; }
    // The row of a patch: one header, then the patches newest first (KB11 is).
    static int Row(int kb) { return kb - 10; }
};

TEST_F(PatchdeskParallelDownloads, SeveralRowsProgressAtOnce) {
    auto window = OpenedWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(desktop_->Click(window, kDownloadX, kDownloadY));  // all four ticked (high risk)
    desktop_->MoveTo(window, 300, 15);
    const int kbs[] = {11, 12, 13, 14};
    auto sizes = [&] {
        std::vector<size_t> s;
        for (int kb : kbs) s.push_back(SizeOf(Part(kb)));
        return s;
    };
    ASSERT_TRUE(WaitUntil([&] {
        for (size_t s : sizes()) if (s < 3000) return false;
        return true;
    }, 30s)) << ReadFile(app + "Patchdesk.log");

    // Two pictures of the rows, between which every transfer received at least 5 % more and
    // none ended: the rows whose status changed progressed together.
    const std::string first = dir_ / "rows-1.png", second = ShotPath("patchdesk_parallel_rows.png");
    ASSERT_TRUE(desktop_->Screenshot(window, first));
    const std::vector<size_t> atFirst = sizes();
    ASSERT_TRUE(WaitUntil([&] {
        const auto now = sizes();
        for (size_t i = 0; i < now.size(); ++i) if (now[i] < atFirst[i] + kSize / 20) return false;
        return true;
    }, 30s));
    ASSERT_TRUE(desktop_->Screenshot(window, second));
    for (int kb : kbs) ASSERT_TRUE(fs::exists(Part(kb))) << "KB" << kb << " ended between the pictures";
    int progressed = 0;
    for (int kb : kbs) {
        const std::string crop = "598x32+1+" + std::to_string(RowY(Row(kb)) - 16);
        const std::string a = dir_ / ("row-a-" + std::to_string(kb) + ".png"), b = dir_ / ("row-b-" + std::to_string(kb) + ".png");
        ASSERT_EQ(RunTool({"convert", first, "-crop", crop, "+repage", "png:" + a}).status, 0);
        ASSERT_EQ(RunTool({"convert", second, "-crop", crop, "+repage", "png:" + b}).status, 0);
        if (Desktop::DifferingPixels(a, b, 0) > 0) ++progressed;
    }
    EXPECT_GE(progressed, 2);

    ASSERT_TRUE(WaitForText(app + "Patchdesk.log", "End-----------------------------", 60s));
    for (int kb : kbs) EXPECT_EQ(SizeOf(app + "KB/kb" + std::to_string(kb) + ".msu"), kSize) << kb;
    ASSERT_TRUE(desktop_->Click(window, kCloseX, kCloseY));
    EXPECT_EQ(program_->Wait(10s), 0);
}

}  // namespace
