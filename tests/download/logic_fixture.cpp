/*
 * Records what the download and install logics report, and gives each test its own program folder,
 * registry file and patch database. The logics' threads append notices under one mutex and wake
 * the waiting test, which counts matching notices or reads copies of the lists. LogicTest points
 * the configuration at the temporary folder before the database is created, and a test that needs
 * a patch store calls UseCenter(true) afterwards. AddRecord puts a patch into both the database
 * and the list in memory, so that tests can compare the two after a run.
 */
#include "download/logic_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "download/nuv_patch_download_logic.h"
#include "download/nuv_patch_install_logic.h"
#include "download/patch_file_check.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "platform/text.h"
#include "shell/nuv_global_config.h"

namespace logictest {

// Called from the logic's thread. Only the values are copied, so the block need not outlive the
// call; without a block the tag is -1.
int Recorder::OnDownloadNotify(int event, DownloadEventBlock* block, int lparam) {
    std::lock_guard<std::mutex> guard(lock_);
    downloads_.push_back({event, block ? block->tag : -1, lparam});
    changed_.notify_all();
    return 1;
}

// Install notices carry no tag, hence the -1. The refusal is turned into text here, while the
// block is at hand, and is empty when there is none.
int Recorder::OnInstallNotify(int code, InstallEventBlock* block) {
    std::lock_guard<std::mutex> guard(lock_);
    installs_.push_back({code, -1, block ? block->value : -1, block && block->refusal ? PatchFileFaultText(*block->refusal) : L""});
    changed_.notify_all();
    return 0;
}

std::vector<Notice> Recorder::Downloads() const {
    std::lock_guard<std::mutex> guard(lock_);
    return downloads_;
}

std::vector<Notice> Recorder::Installs() const {
    std::lock_guard<std::mutex> guard(lock_);
    return installs_;
}

namespace {
// Takes no lock itself: the callers already hold lock_, and locking a std::mutex twice in one
// thread is not allowed.
int Count(const std::vector<Notice>& notices, int event) {
    return static_cast<int>(std::count_if(notices.begin(), notices.end(), [&](const Notice& n) { return n.event == event; }));
}
}  // namespace

// Counts from the recorder's first notice, so it returns at once if enough have already come.
// False means the time ran out.
bool Recorder::WaitDownload(int event, int count, int seconds) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(seconds), [&] { return Count(downloads_, event) >= count; });
}

bool Recorder::WaitInstall(int code, int count, int seconds) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(seconds), [&] { return Count(installs_, code) >= count; });
}

int Recorder::CountDownload(int event) const {
    std::lock_guard<std::mutex> guard(lock_);
    return Count(downloads_, event);
}

// Runs of event 3 or of event 4 are reduced to one, as their number can vary between runs: 3 3 4 4
// 0 becomes "3 4 0". The end of the queue belongs to no task and is left out.
std::string Recorder::SequenceOf(int tag) const {
    std::string out;
    int previous = -1;
    for (const Notice& n : Downloads()) {
        if (n.tag != tag || n.event == kDownloadQueueEnded) continue;
        if ((n.event == 3 || n.event == 4) && n.event == previous) continue;
        out += (out.empty() ? "" : " ") + std::to_string(n.event);
        previous = n.event;
    }
    return out;
}

// Tags in the order of their first notice: 2 2 0 2 1 gives 2, 0, 1.
std::vector<int> Recorder::TagOrder() const {
    std::vector<int> tags;
    for (const Notice& n : Downloads())
        if (n.tag >= 0 && n.event != kDownloadQueueEnded && std::find(tags.begin(), tags.end(), n.tag) == tags.end())
            tags.push_back(n.tag);
    return tags;
}

NuvNetOptions TestNetOptions() {
    NuvNetOptions options;
    const char* transfers = std::getenv("PATCHDESK_TEST_TRANSFERS");
    // Without the variable, or with an empty one, there is one transfer at a time, which keeps the
    // order of notices predictable.
    options.maxTransfers = transfers && *transfers ? std::atoi(transfers) : 1;
    return options;
}

void LogicTest::SetUp() {
    UseCenter(false);
    PatchDbTest::SetUp();
    CreateDb();
}

void LogicTest::TearDown() {
    PatchDbTest::TearDown();
    // The environment belongs to the whole process; left set, it would name a registry file in
    // this test's folder.
    unsetenv("PATCHDESK_REGISTRY");
}

// Can be called again within a test: SetUp calls it with false, and a later call with true
// rewrites the file and initialises the configuration anew. The last check confirms that a store
// is found only when a center is registered.
void LogicTest::UseCenter(bool withCenter) {
    const std::string reg = dir_ / "registry.reg";
    if (withCenter) {
        testsupport::WriteFile(reg, "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra\\Hubcon]\r\n\"Path\"=\"" +
                                        (dir_ / "center") + "\"\r\n");
    } else {
        testsupport::WriteFile(reg, "Windows Registry Editor Version 5.00\r\n");
    }
    setenv("PATCHDESK_REGISTRY", reg.c_str(), 1);
    ASSERT_TRUE(NuvGlobalConfig::Instance().Initialize(dir_.wpath() + L"patchdesk"));
    ASSERT_EQ(NuvPatchInstallLogic::PatchStore().empty(), !withCenter);
}

// The KB number follows the length of the list: KB100 for the first record of an empty list, then
// KB101.
PatchFileRecord* LogicTest::AddRecord(const std::wstring& url, uint32_t state, int64_t size) {
    PatchFileList one;
    one.push_back(patchdbtest::MakeRecord(url, L"KB" + std::to_wstring(patchdb::PatchList().size() + 100), kCategoryOs, state));
    one.front()->Size = size;
    EXPECT_EQ(patchdb::AddNewPath2DB(DbPath(), one), 0);
    // Moving the list's pointer leaves the record where it is, so this address stays good for as
    // long as PatchList() holds it.
    PatchFileRecord* record = one.front().get();
    patchdb::PatchList().push_back(std::move(one.front()));
    return record;
}

std::string LogicTest::DbState(const std::wstring& url) {
    auto rows = patchdbtest::Rows(DbFile(), "SELECT State FROM HostSysLeakScanInfo WHERE Bulletin_url = '" +
                                                platform::WideToUtf8(url) + "'");
    return rows.empty() ? "<none>" : rows.front();
}

std::string LogicTest::KbDir() const { return dir_ / "KB/"; }
std::string LogicTest::Store() const { return dir_ / "center/kb/localkbdir/"; }

// A KB folder that does not exist yet counts as empty. The names are sorted because directory
// order is not fixed.
std::vector<std::string> LogicTest::KbFiles() const {
    std::vector<std::string> names;
    if (!std::filesystem::exists(KbDir())) return names;
    for (const auto& entry : std::filesystem::directory_iterator(KbDir())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The text has to lie within a single line of the log; one that spans two is not found.
bool LogicTest::LogHas(const std::string& message) {
    for (const auto& line : LogLines())
        if (line.find(message) != std::string::npos) return true;
    return false;
}

}  // namespace logictest
