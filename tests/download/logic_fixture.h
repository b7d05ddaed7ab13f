#pragma once
// A program folder for the download and install logics: the patch database, records in
// PatchList and in the database, optionally a management center with its patch store,
// and a receiver that records what the logics report on slots 0 and 1.
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "download/net_options.h"
#include "download/nuv_patch_update_callback.h"
#include "patchdb/patchdb_fixture.h"

namespace logictest {

struct Notice {
    int event;
    int tag;      // -1 when the block was null
    int lparam;   // slot 0: lparam; slot 1: the block's value
    std::wstring refusal = {};  // slot 1: why a file was refused, in the user's words
};

class Recorder : public INuvPatchUpdateCallback {
public:
    int OnDownloadNotify(int event, DownloadEventBlock* block, int lparam) override;
    int OnInstallNotify(int code, InstallEventBlock* block) override;
    int OnSynchronNotify(int, SyncProgressBlock*) override { return 0; }

    std::vector<Notice> Downloads() const;
    std::vector<Notice> Installs() const;
    // Waits until slot 0 has seen `event` `count` times (slot 1 for WaitInstall).
    bool WaitDownload(int event, int count = 1, int seconds = 20);
    bool WaitInstall(int code, int count = 1, int seconds = 20);
    int CountDownload(int event) const;
    // The slot-0 events of one tag, runs of 3 and 4 folded: "5 13 11 3 4 0".
    std::string SequenceOf(int tag) const;
    // The tags in the order they first appeared.
    std::vector<int> TagOrder() const;

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Notice> downloads_, installs_;
};

// The options a test hands to its download logic: as many transfers at once as
// PATCHDESK_TEST_TRANSFERS says (default 1). The suite runs once with 1 and once with 4.
NuvNetOptions TestNetOptions();

class LogicTest : public patchdbtest::PatchDbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Re-reads the configuration with a management center (and its patch store) or without.
    void UseCenter(bool withCenter);
    // A record in PatchList and in the database; `size` is the catalogue's (0: it gives none).
    PatchFileRecord* AddRecord(const std::wstring& url, uint32_t state = 0, int64_t size = 0);
    // The State column of the row of a URL.
    std::string DbState(const std::wstring& url);
    std::string KbDir() const;
    std::string Store() const;
    // Names of the files in KbDir.
    std::vector<std::string> KbFiles() const;
    bool LogHas(const std::string& message);

    Recorder recorder_;
};

}  // namespace logictest
