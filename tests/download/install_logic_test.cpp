// Import into KbDir, collection of the downloaded files and their copy into the
// management center's patch store, with the flags, events and log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "download/logic_fixture.h"
#include "download/nuv_patch_install_logic.h"
#include "patchdb/nuv_global_upgrade.h"
#include "patchdb/patch_queries.h"
#include "shell/nuv_global_config.h"
#include "support/process.h"

namespace {

using logictest::LogicTest;
using logictest::Notice;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Places records and files, runs NuvPatchInstallLogic and compares the traces it leaves: State
// bits in memory, the state in the database, the files in KbDir and the store, and the recorded
// events and log lines. ImportPatch works on the calling thread, so its results are checked at
// once. StartInstall works through the queued tasks in the background, so the Install helper waits
// for the run to end. Collecting scans the folders and sets the bits that tell where each file
// lies, so these are only as fresh as the last scan.
std::vector<int> Codes(const std::vector<Notice>& notices) {
    std::vector<int> codes;
    for (const auto& n : notices) codes.push_back(n.event);
    return codes;
}

class InstallLogic : public LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        logic_.SetCallback(&recorder_);
        std::filesystem::create_directories(KbDir());
    }
    // The last part of the URL is the file name by which files in the folders are matched to this
    // record.
    PatchFileRecord* Patch(const std::string& name, uint32_t state = 0) {
        return AddRecord(L"http://dl.example.com/w/" + testsupport::Widen(name), state);
    }
    void Install(const std::vector<std::pair<PatchFileRecord*, int>>& tasks) {
        const auto codes = Codes(recorder_.Installs());
        // The recorder keeps events of earlier runs, so the wait is for one end more than already
        // seen; otherwise a second run in the same test would be satisfied by the first one's end.
        const int ended = static_cast<int>(std::count(codes.begin(), codes.end(), kInstallEnded));
        for (const auto& [record, tag] : tasks) logic_.AddTask(record, tag);
        ASSERT_TRUE(logic_.StartInstall());
        ASSERT_TRUE(recorder_.WaitInstall(kInstallEnded, ended + 1));
        // The end event can arrive while the worker is still finishing, so the helper also waits
        // for Running() to turn false.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return !logic_.Running(); }));
    }

    NuvPatchInstallLogic logic_;
};

TEST_F(InstallLogic, ImportFromKbDirItselfFlagsWhatIsThere) {
    PatchFileRecord* a = Patch("kb1.msu");
    PatchFileRecord* b = Patch("kb2.msu");
    // The import has to drop this bit again: below, State is exactly kStateDownloaded and the
    // database holds 1.
    b->State = kStateInKbDirNoStore;  // a bit of memory only
    PatchFileRecord* absent = Patch("kb3.msu");
    WriteFile(KbDir() + "kb1.msu", "one");
    WriteFile(KbDir() + "kb2.msu", "two");
    WriteFile(KbDir() + "kb2.msu.tmp", "partial");
    logic_.ImportPatch(NuvGlobalConfig::Instance().KbDir());

    // A progress event before each of the two files that name a patch.
    EXPECT_EQ(Codes(recorder_.Installs()), (std::vector<int>{4, 5, 10, 10, 6, 7}));
    EXPECT_EQ(recorder_.Installs().back().lparam, 2);
    for (PatchFileRecord* r : {a, b}) {
        EXPECT_EQ(r->State.load(), kStateDownloaded);
        EXPECT_EQ(DbState(r->DownURL), "1");
    }
    EXPECT_EQ(absent->State.load(), 0u);
    EXPECT_EQ(KbFiles(), (std::vector<std::string>{"kb1.msu", "kb2.msu", "kb2.msu.tmp"}));
    EXPECT_TRUE(LogHas("[NuvPatchInstallLogic::ImportPatch,"));
    EXPECT_TRUE(LogHas("import 2 patch(es)"));
}

TEST_F(InstallLogic, ImportFromAnotherFolderCopiesOnlyNewMatchingFiles) {
    PatchFileRecord* fresh = Patch("kb10.msu");
    PatchFileRecord* there = Patch("kb11.msu");
    PatchFileRecord* nested = Patch("kb12.msu");
    PatchFileRecord* hidden = Patch("kb13.msu");
    const std::string folder = dir_ / "import/";
    std::filesystem::create_directories(folder + "sub");
    WriteFile(folder + "KB10.MSU", "fresh");   // names match without regard to case
    WriteFile(folder + "kb11.msu", "newer");   // KbDir has it already: never overwritten
    WriteFile(KbDir() + "kb11.msu", "older");
    WriteFile(folder + "sub/kb12.msu", "nested");  // sub-folders are not imported
    WriteFile(folder + ".kb13.msu", "hidden");
    WriteFile(folder + "readme.txt", "no patch");
    logic_.ImportPatch(testsupport::Widen(dir_ / "import"));

    EXPECT_EQ(recorder_.Installs().back().lparam, 1);
    EXPECT_EQ(ReadFile(KbDir() + "kb10.msu"), "fresh");  // stored under the record's name
    EXPECT_EQ(ReadFile(KbDir() + "kb11.msu"), "older");
    EXPECT_EQ(fresh->State.load(), kStateDownloaded);
    EXPECT_EQ(DbState(fresh->DownURL), "1");
    for (PatchFileRecord* r : {there, nested, hidden}) {
        // An import from elsewhere marks only what it copied. kb11.msu does lie in KbDir, but its
        // copy was refused, so its record stays at 0; importing KbDir itself would have flagged
        // it.
        EXPECT_EQ(r->State.load(), 0u);
        EXPECT_EQ(DbState(r->DownURL), "0");
    }
    EXPECT_EQ(KbFiles(), (std::vector<std::string>{"kb10.msu", "kb11.msu"}));
    const auto lines = LogLines();
    auto logged = [&](const std::string& text) {
        for (const auto& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(logged("copy file error"));
    // The folder was passed without its final slash, so this also shows that the separator is
    // added when the path is joined.
    EXPECT_TRUE(logged("source file: " + folder + "kb11.msu"));
    EXPECT_TRUE(logged("destinct file: " + KbDir() + "kb11.msu"));
    EXPECT_TRUE(logged("import 1 patch(es)"));
}

TEST_F(InstallLogic, MinorUpgradeImportsKbDirThroughTheLogic) {
    PatchFileRecord* a = Patch("kb20.msu");
    WriteFile(KbDir() + "kb20.msu", "one");
    NuvGlobalUpgrade::SetImportStep([this](const std::wstring& folder) { logic_.ImportPatch(folder); });
    WriteFile(dir_ / "patch.db", "old");
    std::filesystem::remove(DbFile());
    ASSERT_EQ(NuvGlobalUpgrade::CheckDatabase(), 0);
    ASSERT_EQ(NuvGlobalUpgrade::DatabaseVersion(), 1);
    // The database file was removed and made anew, so the URL is entered again to give the import
    // a row to mark. The record in the logic's own list is still the one behind a.
    PatchFileList again;
    again.push_back(patchdbtest::MakeRecord(a->DownURL));
    ASSERT_EQ(patchdb::AddNewPath2DB(DbPath(), again), 0);
    EXPECT_EQ(NuvGlobalUpgrade::MinorUpgrade(), 0);
    // The step is static and its lambda holds this, so it must be cleared before the fixture is
    // destroyed.
    NuvGlobalUpgrade::SetImportStep(nullptr);
    EXPECT_EQ(a->State.load(), kStateDownloaded);
    EXPECT_EQ(DbState(a->DownURL), "1");
    EXPECT_EQ(recorder_.Installs().back().lparam, 1);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "patch.db.bk"));
}

TEST_F(InstallLogic, CollectionMarksWhereEachFileLies) {
    PatchFileRecord* kbOnly = Patch("kb30.msu", kStateDownloaded);
    PatchFileRecord* both = Patch("kb31.msu", kStateDownloaded);
    PatchFileRecord* notHere = Patch("kb32.msu", kStateDownloaded);
    WriteFile(KbDir() + "kb30.msu", "a");
    WriteFile(KbDir() + "KB31.msu", "b");
    // Without a store: bit 8.
    logic_.CollectDownloaded();
    EXPECT_EQ(kbOnly->State.load(), kStateDownloaded | kStateInKbDirNoStore);
    EXPECT_EQ(notHere->State.load(), kStateDownloaded);
    EXPECT_FALSE(logic_.StartInstall());
    EXPECT_TRUE(LogHas("not us environment!"));

    // With a store: bit 2, or bit 4 when the store holds the file, in any sub-folder.
    UseCenter(true);
    std::filesystem::create_directories(Store() + "2017/03");
    WriteFile(Store() + "2017/03/kb31.MSU", "b");
    const PatchFileRefs& list = logic_.GetInstallList();
    // Both files found in KbDir are listed, even the one the store already holds; a downloaded
    // record without a file is left out.
    ASSERT_EQ(list.size(), 2u);
    // The second scan replaced the no-store bit set by the first one instead of adding to it.
    EXPECT_EQ(kbOnly->State.load(), kStateDownloaded | kStateInKbDirNotInStore);
    EXPECT_EQ(both->State.load(), kStateDownloaded | kStateInStore);
    EXPECT_EQ(notHere->State.load(), kStateDownloaded);
}

TEST_F(InstallLogic, InstallCopiesIntoTheStoreAndHonoursTheSaveFlag) {
    UseCenter(true);
    for (int save : {1, 0}) {
        SCOPED_TRACE(save);
        NuvGlobalConfig::Instance().SetPatchSaveFlag(save);
        // A name per round (kb41.msu, then kb40.msu) keeps the files left by the first round out
        // of the second.
        const std::string name = "kb4" + std::to_string(save) + ".msu";
        PatchFileRecord* ok = Patch(name, kStateDownloaded);
        PatchFileRecord* inStore = Patch("s" + name, kStateDownloaded);
        PatchFileRecord* missing = Patch("m" + name, kStateDownloaded);
        WriteFile(KbDir() + name, "patch");
        WriteFile(KbDir() + "s" + name, "new");
        std::filesystem::create_directories(Store());
        // As long as the "new" in KbDir, three bytes each, and that matters: a store file shorter
        // than its source can be taken for an interrupted copy and replaced, as the repair test
        // shows.
        WriteFile(Store() + "s" + name, "old");
        const size_t before = recorder_.Installs().size();
        Install({{ok, 5}, {inStore, 6}, {missing, 7}});

        const auto all = recorder_.Installs();
        std::vector<Notice> run(all.begin() + static_cast<long>(before), all.end());
        // Each task gives 0 and then its outcome, 1 for copied or 2 for not copied, and 3 ends the
        // run. So the three tasks fill places 0-1, 2-3 and 4-5, and lparam hands back the tag
        // given to AddTask: 5, 6 and 7.
        EXPECT_EQ(Codes(run), (std::vector<int>{0, 1, 0, 2, 0, 2, 3}));
        EXPECT_EQ(run[0].lparam, 5);
        EXPECT_EQ(run[3].lparam, 6);
        EXPECT_EQ(run[5].lparam, 7);
        EXPECT_EQ(ReadFile(Store() + name), "patch");
        EXPECT_EQ(ReadFile(Store() + "s" + name), "old");  // never overwritten
        EXPECT_EQ(std::filesystem::exists(KbDir() + name), save == 1);
        EXPECT_TRUE(std::filesystem::exists(KbDir() + "s" + name));  // only a copied file leaves KbDir
        // The store bit is set for all three tasks whatever their outcome, so a failed copy is
        // told by event 2 and not by State.
        for (PatchFileRecord* r : {ok, inStore, missing}) EXPECT_EQ(r->State.load(), kStateDownloaded | kStateInStore);
        if (save == 0) {
            EXPECT_TRUE(LogHas("CopyFileW File not Exist " + KbDir() + "m" + name));
        }
    }
}

TEST_F(InstallLogic, StartNeedsAReceiverAndEndsOnAnEmptyQueue) {
    UseCenter(true);
    logic_.SetCallback(nullptr);
    PatchFileRecord* dropped = Patch("kb30.msu", kStateDownloaded);
    WriteFile(KbDir() + "kb30.msu", "patch");
    logic_.AddTask(dropped, 0);
    EXPECT_FALSE(logic_.StartInstall());  // and the task is dropped
    logic_.SetCallback(&recorder_);
    Install({});
    // A lone end event shows that the task refused above did not wait in the queue for this run.
    EXPECT_EQ(Codes(recorder_.Installs()), (std::vector<int>{3}));
    EXPECT_TRUE(std::filesystem::is_directory(Store()));
}

TEST_F(InstallLogic, ACopyCutShortInTheStoreIsRepaired) {
    UseCenter(true);
    NuvGlobalConfig::Instance().SetPatchSaveFlag(1);
    PatchFileRecord* cut = Patch("kb60.msu", kStateDownloaded);
    PatchFileRecord* left = Patch("kb61.msu", kStateDownloaded);
    WriteFile(KbDir() + "kb60.msu", std::string(100000, 'p'));
    WriteFile(Store() + "kb60.msu", std::string(4096, 'p'));  // what an interrupted copy left
    WriteFile(KbDir() + "kb61.msu", "whole");
    WriteFile(Store() + ".kb61.msu.part", "wh");  // the temporary file of an interrupted copy
    logic_.GetInstallList();
    // A file of that name is in the store, but with 4096 of 100000 bytes it does not count as
    // present, so the patch is offered for copying again.
    EXPECT_EQ(cut->State.load(), kStateDownloaded | kStateInKbDirNotInStore);
    EXPECT_EQ(left->State.load(), kStateDownloaded | kStateInKbDirNotInStore);
    Install({{cut, 0}, {left, 1}});
    EXPECT_EQ(Codes(recorder_.Installs()), (std::vector<int>{0, 1, 0, 1, 3}));
    EXPECT_EQ(ReadFile(Store() + "kb60.msu"), std::string(100000, 'p'));
    EXPECT_EQ(ReadFile(Store() + "kb61.msu"), "whole");
    EXPECT_FALSE(std::filesystem::exists(Store() + ".kb61.msu.part"));
    EXPECT_TRUE(LogHas("replaced an incomplete copy"));
    logic_.GetInstallList();
    EXPECT_EQ(cut->State.load(), kStateDownloaded | kStateInStore);
}

TEST_F(InstallLogic, LinksAreNeitherPatchesNorStoreFolders) {
    UseCenter(true);
    WriteFile(dir_ / "outside/hostname", "secret");
    PatchFileRecord* planted = Patch("kb62.msu", kStateDownloaded);
    std::filesystem::create_symlink(dir_ / "outside/hostname", KbDir() + "kb62.msu");
    PatchFileRecord* real = Patch("kb63.msu", kStateDownloaded);
    WriteFile(KbDir() + "kb63.msu", "real");
    // A loop in the store would make a walk that follows links endless.
    std::filesystem::create_directories(Store() + "sub");
    // The relative target is resolved from the link's own folder, so sub/loop leads back to sub.
    std::filesystem::create_directory_symlink(".", Store() + "sub/loop");
    std::filesystem::create_directory_symlink(dir_ / "outside", Store() + "elsewhere");

    const PatchFileRefs& list = logic_.GetInstallList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], real);
    // A task can be queued for a record the list left out, so the copy step has to refuse the link
    // itself; it answers with event 2 and the run goes on to the next task.
    Install({{planted, 0}, {real, 1}});
    EXPECT_EQ(Codes(recorder_.Installs()), (std::vector<int>{0, 2, 0, 1, 3}));
    EXPECT_FALSE(std::filesystem::exists(Store() + "kb62.msu"));
    EXPECT_EQ(ReadFile(Store() + "kb63.msu"), "real");

    // Importing a folder that holds a link imports nothing through it.
    std::filesystem::create_directories(dir_ / "import");
    std::filesystem::create_symlink(dir_ / "outside/hostname", dir_ / "import/kb64.msu");
    PatchFileRecord* linked = Patch("kb64.msu");
    logic_.ImportPatch(testsupport::Widen(dir_ / "import"));
    EXPECT_EQ(linked->State.load(), 0u);
    EXPECT_FALSE(std::filesystem::exists(KbDir() + "kb64.msu"));

    // A KB folder that is a link shows nothing of what it points at.
    Patch("kb65.msu", kStateDownloaded);
    WriteFile(dir_ / "outside/kb65.msu", "elsewhere");
    // The real folder must go first, since a link cannot be created over an existing path.
    // remove_all deletes the link inside it without touching the file it points at.
    std::filesystem::remove_all(KbDir());
    std::filesystem::create_directory_symlink(dir_ / "outside", dir_ / "KB");
    EXPECT_TRUE(logic_.GetInstallList().empty());
}

}  // namespace
