// Patch files through the download queue, the import and the copy into the store: a file
// whose bytes are not its name's digest, an empty file and a file of another size than the
// catalogue gives are never kept, flagged or copied, and what a killed import or an older
// version left under a patch's name gives way to the checked file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "download/logic_fixture.h"
#include "download/nuv_patch_download_logic.h"
#include "download/net_settings.h"
#include "download/nuv_patch_install_logic.h"
#include "download/signature_check.h"
#include "platform/ini.h"
#include "platform/sha1_digest.h"
#include "platform/text.h"
#include "shell/nuv_global_config.h"
#include "support/process.h"
#include "support/servers/http_server.h"
#include "support/servers/test_ca.h"
#include "support/temp_dir.h"

namespace {

using logictest::LogicTest;
using testservers::TestHttpServer;
using testsupport::ReadFile;
using testsupport::Widen;
using testsupport::WriteFile;

// The low eight bits of seed byte * 7 + i / 13 make each byte; the i / 13 part keeps the body from
// merely repeating the seed. For "good", byte 0 is 103 * 7 = 721, stored as 209. The seed must not
// be empty, since its size is the divisor. The same seed gives the same 40000 bytes on each call,
// so a test can build an expected file again.
std::string Content(const std::string& seed) {
    std::string body(40000, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(seed[i % seed.size()] * 7 + i / 13);
    return body;
}

// "<stem>_<sha1 of content>.msu", as the maker names its files.
std::string NamedByDigest(const std::string& stem, const std::string& content) {
    // Hex() has to yield the 40 digits that the import and the download compare with the bytes, so
    // a name built from one content and served with another is a mismatch.
    platform::Sha1Digest digest;
    digest.Update(content);
    return stem + "_" + digest.Hex() + ".msu";
}

// Flips the lowest bit of one byte three fifths of the way in, byte 24000 of 40000. The length
// stays the same, so a size check cannot tell the copy from the original and only the digest can.
// The argument is a copy; the caller's string is left as it was.
std::string Altered(std::string content) {
    content[content.size() * 3 / 5] ^= 1;
    return content;
}

// Two local servers stand for the patch's own address and the mirror, each answering from its own
// map. Both logics report to the one recorder_. They are declared last, so they are destroyed
// before the maps and servers that their downloads use.
class Integrity : public LogicTest {
protected:
    void SetUp() override {
        // The base comes first: it initialises the configuration that gives ConfigIniPath() below.
        LogicTest::SetUp();
        for (auto* server : {&primary_, &mirror_}) {
            // The map is searched at each request, so a test can add files after the server has
            // started. A name that is not in the map answers 404, which is how a case leaves a
            // file out on one side.
            server->routes().Get("/w/(.*)", [server, this](const httplib::Request& req, httplib::Response& res) {
                const auto& files = server == &primary_ ? primaryFiles_ : mirrorFiles_;
                auto found = files.find(req.matches[1].str());
                if (found == files.end()) res.status = 404;
                else res.set_content(found->second, "application/octet-stream");
            });
            ASSERT_TRUE(server->Start()) << server->error();
        }
        // Written after the loop because the mirror's port is read from the running server. This
        // setting is what leads a failed download on to mirror_.
        platform::WriteProfileString(L"Patch", L"MirrorHost", L"localhost:" + std::to_wstring(mirror_.port()),
                                     NuvGlobalConfig::Instance().ConfigIniPath());
        download_.SetCallback(&recorder_);
        download_.SetNetOptions(logictest::TestNetOptions());
        install_.SetCallback(&recorder_);
    }
    // The record starts unflagged, with state 0. Its URL points at the primary server only; the
    // mirror is reached through the MirrorHost setting. Size 0 stands for a catalogue that gives
    // none, which leaves the size unchecked.
    PatchFileRecord* Patch(const std::string& name, int64_t size = 0) {
        return AddRecord(Widen(primary_.Url("/w/" + name)), 0, size);
    }
    // Runs the tasks added so far to the end and returns when the logic is idle, so a test may
    // check results or start another queue straight away.
    void RunQueue() {
        // The recorder keeps the notices of earlier runs, so the wait is for one more end than
        // before. In a test's third run ended is 2 and the wait is for 3; waiting for 1 would
        // return at once.
        const int ended = recorder_.CountDownload(kDownloadQueueEnded);
        ASSERT_TRUE(download_.Start());
        ASSERT_TRUE(recorder_.WaitDownload(kDownloadQueueEnded, ended + 1));
        // The end notice does not by itself show that the worker is done, so the running flag is
        // awaited as well.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return !download_.Running(); }));
    }

    TestHttpServer primary_, mirror_;
    // Body by file name, the part of the URL after /w/. The handlers read the maps without a lock,
    // so tests fill them only while no queue is running.
    std::map<std::string, std::string> primaryFiles_, mirrorFiles_;
    NuvPatchDownloadLogic download_;
    NuvPatchInstallLogic install_;
};

// All cases go through one queue, with the case's index as the task's tag, so the notices of each
// can be told apart afterwards. No record has a catalogue size, which leaves the digest in the
// name as the only thing to check.
TEST_F(Integrity, OnlyAFileWithItsNamesDigestIsKeptAndFlagged) {
    struct Case {
        const char* what;
        std::string name;
        std::string primary, mirror;  // empty: 404
        bool downloaded;
        int mismatches;               // events 32
        // The mirror is asked only after the primary's file was refused, so a good or unchecked
        // file costs it no request.
        int mirrorRequests;
    };
    const std::string good = Content("good"), other = Content("other"), plain = Content("plain");
    // A mismatch is counted per file received, not per address tried. With both addresses bad
    // there are 2 mismatches and 1 mirror request; with the mirror missing there is 1 mismatch and
    // still 1 mirror request, as a 404 has no bytes to compare. The last two names hold no
    // 40-digit digest, so even altered bytes are kept.
    std::vector<Case> cases = {
        {"good file with digest", NamedByDigest("kb1-x64", good), good, "", true, 0, 0},
        {"one byte altered, the mirror good", NamedByDigest("kb2-x64", good), Altered(good), good, true, 1, 1},
        {"both addresses bad", NamedByDigest("kb3-x64", good), Altered(good), other, false, 2, 1},
        {"swapped on the address, missing on the mirror", NamedByDigest("kb4-x64", good), other, "", false, 1, 1},
        {"no digest in the name: kept as it comes", "kb5-x64.msu", Altered(plain), "", true, 0, 0},
        {"32 hex digits are no SHA-1", "kb6-x64_ed3fa6e6f5f1fc4a1e3a5b1e8c4a1d3a.msu", plain, "", true, 0, 0},
    };
    std::vector<PatchFileRecord*> records;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        if (!c.primary.empty()) primaryFiles_[c.name] = c.primary;
        if (!c.mirror.empty()) mirrorFiles_[c.name] = c.mirror;
        records.push_back(Patch(c.name));
        download_.AddTask(records.back(), static_cast<int32_t>(i));
    }
    RunQueue();

    int mirrorRequests = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        int mismatches = 0;
        // Each comparison adds 0 or 1, so this counts the mismatch notices that carry this case's
        // tag.
        for (const auto& n : recorder_.Downloads()) mismatches += n.tag == static_cast<int>(i) && n.event == kDownloadDigestMismatch;
        EXPECT_EQ(mismatches, c.mismatches);
        EXPECT_EQ(records[i]->State.load(), c.downloaded ? kStateDownloaded : 0u);
        EXPECT_EQ(DbState(records[i]->DownURL), c.downloaded ? "1" : "0");
        const std::string path = KbDir() + c.name;
        // The mirror's bytes are expected where the primary's were refused. kb2 has 1 mismatch and
        // must hold the mirror's good file; kb5 has none and must hold the primary's bytes,
        // altered as they are.
        if (c.downloaded) EXPECT_EQ(ReadFile(path), c.primary.empty() || c.mismatches ? c.mirror : c.primary);
        else EXPECT_FALSE(std::filesystem::exists(path));
        const std::string sequence = recorder_.SequenceOf(static_cast<int>(i));
        // The sequence ends with the code of the last event: 0 for a file that was kept, 1 for a
        // failed task.
        EXPECT_EQ(sequence.substr(sequence.size() - 1), c.downloaded ? "0" : "1") << sequence;
        mirrorRequests += c.mirrorRequests;
    }
    // Over the six cases this is 0 + 1 + 1 + 1 + 0 + 0 = 3 requests.
    EXPECT_EQ(mirror_.RequestCount(), mirrorRequests);
    // Refused downloads must take their temporary files with them, not only stay out of the final
    // name.
    for (const auto& name : KbFiles()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    const std::string name = cases[2].name;
    // The name ends in 40 digits and the four characters of ".msu", so the digest starts 44 from
    // the end.
    EXPECT_TRUE(LogHas("File digest mismatch: expected " + name.substr(name.size() - 44, 40) + ", actual "));
}

// The file in KB has the right name and the right length, and the record gives no size, so only
// its digest shows the damage. The download must then replace it instead of stopping at a name
// that is taken.
TEST_F(Integrity, ADamagedFileAlreadyInKbGivesWayToTheCheckedDownload) {
    const std::string good = Content("again");
    const std::string name = NamedByDigest("kb7-x64", good);
    primaryFiles_[name] = good;
    std::filesystem::create_directories(KbDir());
    WriteFile(KbDir() + name, Altered(good));
    PatchFileRecord* r = Patch(name);
    download_.AddTask(r, 0);
    RunQueue();
    EXPECT_EQ(ReadFile(KbDir() + name), good);
    EXPECT_EQ(r->State.load(), kStateDownloaded);
    EXPECT_TRUE(LogHas("Replaced a damaged file: " + name));
}

// Two imports run one after the other: first from a folder elsewhere, where kb8 and kb10 pass and
// kb9 is refused, then from KB itself, where kb8 and kb10 are found again and kb11 is refused. The
// checks below see the state after both.
TEST_F(Integrity, ImportTakesOnlyFilesWithTheirNamesDigest) {
    const std::string good = Content("imported"), plain = Content("plain");
    const std::string goodName = NamedByDigest("kb8-x64", good), badName = NamedByDigest("kb9-x64", good);
    PatchFileRecord* a = Patch(goodName);
    PatchFileRecord* b = Patch(badName);
    PatchFileRecord* c = Patch("kb10-x64.msu");
    PatchFileRecord* inKb = Patch(NamedByDigest("kb11-x64", good));
    const std::string folder = dir_ / "elsewhere/";
    WriteFile(folder + goodName, good);
    WriteFile(folder + badName, Altered(good));
    WriteFile(folder + "kb10-x64.msu", plain);
    // Damaged in KB itself: not counted, and left for the user to see.
    std::filesystem::create_directories(KbDir());
    WriteFile(KbDir() + NamedByDigest("kb11-x64", good), Altered(good));
    install_.ImportPatch(Widen(folder));
    install_.ImportPatch(NuvGlobalConfig::Instance().KbDir());

    EXPECT_EQ(a->State.load(), kStateDownloaded);
    EXPECT_EQ(c->State.load(), kStateDownloaded);
    // One was refused on its way into KB, the other while lying there; neither may be flagged, in
    // memory or in the database.
    for (PatchFileRecord* r : {b, inKb}) {
        EXPECT_EQ(r->State.load(), 0u);
        EXPECT_EQ(DbState(r->DownURL), "0");
    }
    EXPECT_FALSE(std::filesystem::exists(KbDir() + badName));  // the damaged copy left KB again
    EXPECT_TRUE(std::filesystem::exists(KbDir() + NamedByDigest("kb11-x64", good)));
    // The list covers the latest import only: kb9, refused by the first, is no longer in it.
    ASSERT_EQ(install_.RefusedImports().size(), 1u);
    EXPECT_EQ(install_.RefusedImports()[0].name, Widen(NamedByDigest("kb11-x64", good)));
    EXPECT_EQ(install_.RefusedImports()[0].check.fault, PatchFileFault::DigestMismatch);
    EXPECT_EQ(recorder_.Installs().back().lparam, 2);  // the second import counts kb8 and kb10 again
    int damaged = 0;
    for (const auto& n : recorder_.Installs()) damaged += n.event == kImportFileRefused;
    // Unlike the list, the recorder keeps the notices of both imports: one for kb9 and one for
    // kb11.
    EXPECT_EQ(damaged, 2);
    EXPECT_TRUE(LogHas("File digest mismatch: expected "));
}

// Both names carry the digest of the same content, but the second file is altered. The refused
// file must not end the run or leave a part in the store.
TEST_F(Integrity, InstallRefusesADamagedFileAndLeavesTheStoreUntouched) {
    // SetUp registers no center, and without one PatchStore() is empty, so this has to come before
    // the install starts.
    UseCenter(true);
    const std::string good = Content("installed");
    const std::string goodName = NamedByDigest("kb12-x64", good), badName = NamedByDigest("kb13-x64", good);
    PatchFileRecord* ok = Patch(goodName);
    PatchFileRecord* bad = Patch(badName);
    std::filesystem::create_directories(KbDir());
    std::filesystem::create_directories(Store());
    WriteFile(KbDir() + goodName, good);
    WriteFile(KbDir() + badName, Altered(good));
    install_.AddTask(ok, 0);
    install_.AddTask(bad, 1);
    ASSERT_TRUE(install_.StartInstall());
    ASSERT_TRUE(recorder_.WaitInstall(kInstallEnded));
    // As with downloads, the end notice is followed by a wait for the worker itself.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !install_.Running(); }));

    std::vector<int> codes;
    for (const auto& n : recorder_.Installs()) codes.push_back(n.event);
    // In order: 0 1 for the file that is copied, 0 9 2 for the one that is refused, then 3 for the
    // end of the run.
    EXPECT_EQ(codes, (std::vector<int>{0, 1, 0, 9, 2, 3}));
    EXPECT_EQ(ReadFile(Store() + goodName), good);
    std::vector<std::string> store;
    for (const auto& entry : std::filesystem::directory_iterator(Store())) store.push_back(entry.path().filename().string());
    // Comparing the whole listing also catches temporary or partial files, which a check for the
    // bad name alone would miss.
    EXPECT_EQ(store, (std::vector<std::string>{goodName}));
    EXPECT_TRUE(LogHas("[NuvPatchInstallLogic::InstallMainHandler,"));
    EXPECT_TRUE(LogHas("File digest mismatch: expected "));
}

// None of these names holds a digest, so a file is judged by its size, and by being empty where
// the catalogue gives no size. Each case sets what KB, the primary and the mirror hold beforehand.
TEST_F(Integrity, ADownloadKeepsOnlyWholeFilesAndReplacesWhatIsCutShort) {
    // Cut to 5000 bytes, the size the catalogue gives in most cases, so that other has the right
    // size but different bytes.
    const std::string whole = Content("whole").substr(0, 5000), other = Content("other").substr(0, 5000);
    struct Case {
        const char* what;
        std::string name;
        int64_t size;                    // the catalogue's; 0: none given
        std::optional<std::string> inKb;  // under the patch's name before the download
        std::string primary, mirror;      // empty: 404
        bool downloaded;
        std::string kept;                 // in KB afterwards
        int sizeMismatches;               // events 34
        std::string logged;
    };
    // A file of the right size in KB wins over the download: kb33 keeps other, the rename fails,
    // and the task still counts as downloaded. In kb35 the primary sends 5001 bytes and the mirror
    // 4999, so both are refused with 2 events, and the 100 bytes already in KB stay, since only a
    // checked file may replace them.
    const std::vector<Case> cases = {
        {"cut short in KB: the checked download replaces it", "kb31.msu", 5000, whole.substr(0, 3000), whole, "", true, whole, 0,
         "Replaced a damaged file: kb31.msu"},
        {"empty in KB, no size in the catalogue: replaced too", "kb32.msu", 0, "", whole, "", true, whole, 0,
         "Replaced a damaged file: kb32.msu"},
        {"whole in KB: kept as it is", "kb33.msu", 5000, other, whole, "", true, other, 0, "rename failed!"},
        {"another size on the address, the right one on the mirror", "kb34.msu", 5000, std::nullopt, whole.substr(0, 4000),
         whole, true, whole, 1, "File size mismatch: catalogue 5000, file 4000"},
        {"another size on both", "kb35.msu", 5000, whole.substr(0, 100), whole + "!", whole.substr(1), false,
         whole.substr(0, 100), 2, "File size mismatch: catalogue 5000, file 5001"},
    };
    std::filesystem::create_directories(KbDir());
    std::vector<PatchFileRecord*> records;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // No value means no file in KB, while an empty string means an empty file; kb32 depends on
        // the difference.
        if (c.inKb) WriteFile(KbDir() + c.name, *c.inKb);
        primaryFiles_[c.name] = c.primary;
        if (!c.mirror.empty()) mirrorFiles_[c.name] = c.mirror;
        records.push_back(Patch(c.name, c.size));
        download_.AddTask(records.back(), static_cast<int32_t>(i));
    }
    RunQueue();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(records[i]->State.load(), c.downloaded ? kStateDownloaded : 0u);
        EXPECT_EQ(DbState(records[i]->DownURL), c.downloaded ? "1" : "0");
        // Compared inside EXPECT_TRUE, so a failure does not print thousands of binary bytes.
        EXPECT_TRUE(ReadFile(KbDir() + c.name) == c.kept);
        int mismatches = 0;
        for (const auto& n : recorder_.Downloads()) mismatches += n.tag == static_cast<int>(i) && n.event == kDownloadSizeMismatch;
        EXPECT_EQ(mismatches, c.sizeMismatches);
        // The row's last word is the outcome: never "下载完成" for a file that is not kept.
        const std::string sequence = recorder_.SequenceOf(static_cast<int>(i));
        EXPECT_EQ(sequence.substr(sequence.size() - 1), c.downloaded ? "0" : "1") << sequence;
        EXPECT_TRUE(LogHas(c.logged)) << c.logged;
    }
    for (const auto& name : KbFiles()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// One import covers all cases at once: files that pass, files refused as empty or of the wrong
// size, and files whose final or temporary name in KB is already taken.
TEST_F(Integrity, ImportTakesOnlyWholeFilesAndFinishesWhatAKilledImportLeft) {
    const std::string whole = Content("import").substr(0, 5000);
    struct Case {
        const char* what;
        std::string name;
        int64_t size;
        std::string source;
        std::optional<std::string> inKb, tempInKb;  // under the patch's name, and under the import's temporary name
        PatchFileFault fault;                       // None: imported
        std::string logged;
    };
    // Four cases have the fault None: kb40, kb44, kb45 and kb46. An empty source is reported as
    // Empty even where the catalogue gives 5000, so the check for emptiness comes before the size.
    // Each logged text has to appear somewhere in the log of the whole import.
    const std::vector<Case> cases = {
        {"a whole file", "kb40.msu", 5000, whole, std::nullopt, std::nullopt, PatchFileFault::None, "import "},
        {"an empty file, no size in the catalogue", "kb41.msu", 0, "", std::nullopt, std::nullopt, PatchFileFault::Empty,
         "Empty file refused."},
        {"an empty file", "kb42.msu", 5000, "", std::nullopt, std::nullopt, PatchFileFault::Empty, "Empty file refused."},
        {"another size than the catalogue's", "kb43.msu", 5000, whole.substr(0, 4000), std::nullopt, std::nullopt,
         PatchFileFault::WrongSize, "File size mismatch: catalogue 5000, file 4000"},
        {"a part left under the patch's name is replaced", "kb44.msu", 5000, whole, whole.substr(0, 2000), std::nullopt,
         PatchFileFault::None, "Replaced a damaged file: " + KbDir() + "kb44.msu"},
        {"an empty file under the patch's name is replaced", "kb45.msu", 0, whole, "", std::nullopt, PatchFileFault::None,
         "Replaced a damaged file: " + KbDir() + "kb45.msu"},
        {"a killed import's temporary file is no obstacle", "kb46.msu", 5000, whole, std::nullopt, whole.substr(0, 2500),
         PatchFileFault::None, "import "},
    };
    const std::string folder = dir_ / "elsewhere/";
    std::filesystem::create_directories(KbDir());
    std::vector<PatchFileRecord*> records;
    for (const Case& c : cases) {
        WriteFile(folder + c.name, c.source);
        if (c.inKb) WriteFile(KbDir() + c.name, *c.inKb);
        // This has to be the very name the import writes to, a leading dot and ".tmp" around the
        // patch's name, or the case would not put anything in the import's way.
        if (c.tempInKb) WriteFile(KbDir() + "." + c.name + ".tmp", *c.tempInKb);
        records.push_back(Patch(c.name, c.size));
    }
    // What a killed import leaves is no patch: not collected, not imported from KB itself.
    EXPECT_TRUE(install_.GetInstallList().size() == 2u);  // the files under kb44's and kb45's names
    install_.ImportPatch(Widen(folder));

    // Keyed by file name, because the order in which the folder lists its files is not fixed.
    std::map<std::wstring, PatchFileFault> refused;
    for (const RefusedImport& r : install_.RefusedImports()) refused[r.name] = r.check.fault;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const bool imported = c.fault == PatchFileFault::None;
        EXPECT_EQ(records[i]->State.load(), imported ? kStateDownloaded : 0u);
        EXPECT_EQ(DbState(records[i]->DownURL), imported ? "1" : "0");
        // An imported file must equal its source, which also shows that the shorter leftovers of
        // kb44 and kb45 are gone. A refused one must leave no file under its name.
        if (imported) EXPECT_TRUE(ReadFile(KbDir() + c.name) == c.source);
        else EXPECT_FALSE(std::filesystem::exists(KbDir() + c.name));
        // A name missing from the map was not refused, which is what None stands for in the table.
        EXPECT_EQ(refused.count(Widen(c.name)) ? refused[Widen(c.name)] : PatchFileFault::None, c.fault);
        EXPECT_TRUE(LogHas(c.logged)) << c.logged;
    }
    for (const auto& name : KbFiles()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    // The last notice carries the number of files imported: kb40, kb44, kb45 and kb46.
    EXPECT_EQ(recorder_.Installs().back().lparam, 4);

    // Files that are no patch in KB itself are not flagged by importing KB, and stay.
    PatchFileRecord* empty = Patch("kb47.msu");
    PatchFileRecord* cut = Patch("kb48.msu", 5000);
    WriteFile(KbDir() + "kb47.msu", "");
    WriteFile(KbDir() + "kb48.msu", whole.substr(0, 10));
    // Marks where the second import's notices begin. The first one's refusals also include an
    // empty file and a wrong size, and would blur the reasons collected below.
    const size_t before = recorder_.Installs().size();
    install_.ImportPatch(NuvGlobalConfig::Instance().KbDir());
    for (PatchFileRecord* r : {empty, cut}) EXPECT_EQ(DbState(r->DownURL), "0");
    // Only kb47 and kb48: the three refusals of the first import have been replaced.
    EXPECT_EQ(install_.RefusedImports().size(), 2u);
    // The reasons go with the events, in the user's words (in the order the folder lists the files).
    std::set<std::wstring> reasons;
    // Installs() returns a copy, so one copy serves for both the bound and the elements.
    const auto notices = recorder_.Installs();
    for (size_t i = before; i < notices.size(); ++i)
        if (notices[i].event == kImportFileRefused) reasons.insert(notices[i].refusal);
    EXPECT_EQ(reasons, (std::set<std::wstring>{L"文件为空", L"大小不符（目录 5000 字节，文件 10 字节）"}));
    EXPECT_TRUE(std::filesystem::exists(KbDir() + "kb47.msu"));
}

// The counterpart of the digest test for names without a digest: the reason has to reach the
// install notices as text, and the good file must still be copied.
TEST_F(Integrity, InstallRefusesEmptyAndWrongSizedFilesWithTheReason) {
    UseCenter(true);
    const std::string whole = Content("store").substr(0, 5000);
    struct Case {
        std::string name;
        int64_t size;
        std::string content;
        std::wstring refusal;  // empty: copied
    } cases[] = {
        {"kb50.msu", 5000, whole, L""},
        {"kb51.msu", 0, "", L"文件为空"},
        {"kb52.msu", 5000, whole.substr(0, 4000), L"大小不符（目录 5000 字节，文件 4000 字节）"},
    };
    std::filesystem::create_directories(KbDir());
    std::filesystem::create_directories(Store());
    // The files are put into KB directly, without a download or an import, so the install's own
    // check is the one that refuses them.
    for (size_t i = 0; i < std::size(cases); ++i) {
        WriteFile(KbDir() + cases[i].name, cases[i].content);
        install_.AddTask(Patch(cases[i].name, cases[i].size), static_cast<int32_t>(i));
    }
    ASSERT_TRUE(install_.StartInstall());
    ASSERT_TRUE(recorder_.WaitInstall(kInstallEnded));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !install_.Running(); }));

    std::vector<int> codes;
    std::vector<std::wstring> refusals;
    for (const auto& n : recorder_.Installs()) {
        codes.push_back(n.event);
        // The recorder stores the reason as text; notices without one have an empty string, so
        // only refusals are collected.
        if (n.event == kInstallFileRefused) refusals.push_back(n.refusal);
    }
    // 0 1 for kb50, 0 9 2 for each of kb51 and kb52, then 3 for the end. A refusal does not keep
    // the later tasks from running.
    EXPECT_EQ(codes, (std::vector<int>{0, 1, 0, 9, 2, 0, 9, 2, 3}));
    EXPECT_EQ(refusals, (std::vector<std::wstring>{cases[1].refusal, cases[2].refusal}));
    std::vector<std::string> store;
    for (const auto& entry : std::filesystem::directory_iterator(Store())) store.push_back(entry.path().filename().string());
    EXPECT_EQ(store, (std::vector<std::string>{"kb50.msu"}));
    EXPECT_TRUE(LogHas("Empty file refused."));
    EXPECT_TRUE(LogHas("File size mismatch: catalogue 5000, file 4000"));
    EXPECT_TRUE(LogHas("File:" + KbDir() + "kb52.msu"));
}

// Names here hold no SHA-1 digest and the records no size, so the signature alone decides. It is
// checked by kind of file: an unsigned .exe is refused, while readme.txt passes under the same
// roots.
TEST_F(Integrity, WithSignatureRootsOnlyFilesSignedUnderThemAreKept) {
    testsupport::TempDir signing;
    testservers::TestSignedFiles files;
    std::string error;
    ASSERT_TRUE(testservers::MakeSignedFiles(signing.path(), Content("payload").substr(0, 5000), files, error)) << error;
    const std::string signedCab = ReadFile(files.signedCab);
    std::string tampered = signedCab;
    // A single changed bit in the signed file must be enough to have it refused.
    tampered[300] ^= 1;
    struct Case {
        const char* name;
        std::string content;
        std::string roots;
        bool downloaded;
    } cases[] = {
        {"kb20-x64.msu", signedCab, files.roots, true},
        {"kb21-x64.cab", tampered, files.roots, false},
        {"kb22-x64.exe", ReadFile(files.unsignedCab), files.roots, false},
        {"kb23-x64.msu", signedCab, files.otherRoots, false},
        {"kb24-x64.msu", ReadFile(files.unsignedCab), "", true},  // no roots: no check
        {"readme.txt", "not signed", files.roots, true},           // no kind that carries a signature
    };
    // The roots are a setting shared by all tasks, so each case sets its own and runs its own
    // queue before the next one changes them.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        primaryFiles_[c.name] = c.content;
        PatchFileRecord* r = Patch(c.name);
        SetSignatureRoots(c.roots);
        download_.AddTask(r, static_cast<int32_t>(i));
        RunQueue();
        EXPECT_EQ(r->State.load(), c.downloaded ? kStateDownloaded : 0u);
        EXPECT_EQ(std::filesystem::exists(KbDir() + c.name), c.downloaded);
        // The download's temporary name is the patch's name with ".tmp" added, without the leading
        // dot the import uses.
        EXPECT_FALSE(std::filesystem::exists(KbDir() + c.name + ".tmp"));
        int refused = 0;
        for (const auto& n : recorder_.Downloads()) refused += n.tag == static_cast<int>(i) && n.event == kDownloadSignatureInvalid;
        // The mirror has no files in this test, so a refused case has just one file to check and
        // gives one event.
        EXPECT_EQ(refused, c.downloaded ? 0 : 1);
    }
    // Cleared so that the roots of the last case do not stay in force for what follows.
    SetSignatureRoots("");
    EXPECT_TRUE(LogHas("Signature check failed: "));

    // The setting names the roots; a relative name is beside the program.
    WriteFile(platform::WideToUtf8(NetSettingsPath()), "[Net]\r\nVerifySignature=roots.pem\r\n");
    ApplySignatureSetting(LoadNetSettings(NetSettingsPath()));
    EXPECT_EQ(SignatureRoots(), platform::WideToUtf8(NuvGlobalConfig::Instance().ModuleDir()) + "roots.pem");
    // Default settings name no roots, and applying them must clear those set before, not leave
    // them in place.
    ApplySignatureSetting(NetSettings{});
    EXPECT_EQ(SignatureRoots(), "");
}

}  // namespace
