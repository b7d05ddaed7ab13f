/*
 * Gathers the figures that describe an installation from independent sources: the catalogue
 * database, the KB folder, the patch store, the lock and the nightly job's results file. Each
 * source fills its own fields of one result, and a source that cannot be read leaves its defaults,
 * so one missing part does not hide the others. The lock is looked up in the kernel's table where
 * possible, since taking it could disturb another run.
 */
#include "cli/installation_facts.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli/json_reader.h"
#include "download/nuv_patch_install_logic.h"
#include "patchdb/patch_queries.h"
#include "platform/data_folder.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/text.h"
#include "shell/nuv_global_config.h"

namespace {

void ReadNightlyResults(InstallationFacts& facts) {
    platform::Folder data = platform::Folder::Open(platform::DataDir());
    // Small by nature; a file grown beyond that is no result of the job.
    if (!data.IsOpen() || data.RegularFileSize(kNightlyResultsName).value_or(UINT64_MAX) > (1u << 20)) return;
    auto text = data.ReadFile(kNightlyResultsName);
    std::string error;
    std::optional<JsonValue> results = text ? ParseJson(*text, error) : std::nullopt;
    if (!results) return;
    auto exit = results->Integer("exit");
    auto finished = results->Integer("finished");
    // Both numbers are needed before anything is stored, so nightlyFound never comes with half a
    // result. The steps are optional: without them the run still counts as found, with no failures
    // listed.
    if (!exit || !finished) return;
    facts.nightlyFound = true;
    facts.nightlyExit = *exit;
    facts.nightlyFinished = *finished;
    const JsonValue* steps = results->Find("steps");
    if (!steps || steps->kind != JsonValue::Kind::Array) return;
    for (const JsonValue& step : steps->items) {
        const JsonValue* failures = step.Find("failures");
        if (!failures || failures->kind != JsonValue::Kind::Array) continue;
        const std::string command = step.Text("command").value_or("");
        // Equal pairs add up: two "download" failures with the same reason give one entry of 2. A
        // missing command or reason becomes an empty string, so the failure is still counted.
        for (const JsonValue& failure : failures->items) ++facts.nightlyFailures[{command, failure.Text("reason").value_or("")}];
    }
}

// Whether a run holds the installation's lock. Read from the kernel's lock table where it
// can be: trying the lock would, for that moment, turn away a run that does not wait (the
// nightly job's). Without the table (a sandbox hides it) the lock is tried after all.
bool LockHeld() {
    struct stat st {};
    const std::string lockFile = platform::PathToNative(platform::DataDir() + platform::FolderLock::kDefaultName);
    if (std::ifstream table("/proc/locks"); table && stat(lockFile.c_str(), &st) == 0) {
        // Written the way the table names a file: device numbers in hex with two digits, inode in
        // decimal. Device 8:1 with inode 1234 gives "08:01:1234".
        char device[64];
        std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino));
        std::string line;
        // "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF"; blocked waiters are marked "->".
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string number, kind, mode, access, pid, where;
            fields >> number >> kind;
            // In a waiter's line the arrow stands where the kind would be, which shifts the later
            // fields. A waiter does not hold the lock, so the line is passed over.
            if (kind == "->") continue;
            fields >> mode >> access >> pid >> where;
            if (kind == "FLOCK" && where == device) return true;
        }
        // The table was readable and had no match, so the lock is free and need not be tried.
        return false;
    }
    platform::FolderLock lock;
    // Does not wait. Just Busy means held; if the lock is taken here, the local object goes out of
    // scope on return.
    return lock.Take(platform::DataDir(), false) == platform::FolderLock::Outcome::Busy;
}

}  // namespace

InstallationFacts GatherInstallationFacts() {
    InstallationFacts facts;
    const auto& config = NuvGlobalConfig::Instance();
    if (platform::FileOpenable(config.LocalDbPath())) {
        // Counted in the database: only the downloaded and the requested records are read.
        const auto count = [&facts](const PatchFileRecord& record) {
            // Hidden records count in none of the three sums. A requested record of 500 bytes that
            // is not downloaded adds one file and 500 bytes to both requested and missing.
            if (record.Category & kCategoryHidden) return;
            const bool downloaded = record.State & kStateDownloaded;
            if (downloaded) facts.downloaded.Add(record.Size);
            if (record.Category & kCategoryRequested) {
                facts.requested.Add(record.Size);
                if (!downloaded) facts.missing.Add(record.Size);
            }
        };
        const std::vector<patchdb::RowSelection> counted = {patchdb::RowsWithState(kStateDownloaded),
                                                            patchdb::RowsWithCategory(kCategoryRequested)};
        facts.catalogueFound = patchdb::CountCatalogueRecords(config.LocalDbPath(), facts.records) == 0 &&
                               patchdb::ForEachRecordOf(config.LocalDbPath(), counted, count) == 0;
        // The second query may fail after some records were already added; clearing the sums keeps
        // partial figures from being shown as real ones.
        if (!facts.catalogueFound) {
            facts.records = 0;
            facts.requested = facts.downloaded = facts.missing = {};
        }
        patchdb::GetLastSyncTime(config.LocalDbPath(), facts.lastSync);
    }

    platform::Folder kb = platform::Folder::Open(config.KbDir());
    // Folders and other entries that are not regular files are left out of the count.
    for (const auto& entry : kb.List(true))
        if (entry.kind == platform::Folder::EntryKind::File) facts.kbFiles.Add(static_cast<int64_t>(entry.size));
    facts.freeBytes = platform::FreeSpace(config.KbDir());

    facts.store = NuvPatchInstallLogic::PatchStore();
    facts.storeFound = !facts.store.empty() && platform::IsDirectory(facts.store);

    facts.lockHeld = LockHeld();

    ReadNightlyResults(facts);
    return facts;
}
