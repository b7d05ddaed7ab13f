#pragma once
// Creation of the local patch database, its schema version, and the carrying forward of
// the previous version's database. The check runs first and the minor upgrade last on
// the synchronization thread. Results: 0, 2 (file missing), 5 (database failure),
// 80 (file exists).
#include <atomic>
#include <functional>
#include <string>

class NuvGlobalUpgrade {
public:
    static constexpr int kCurrentVersion = 2;

    static int CreateDatabase(const std::wstring& path);
    // `version` is left as it was unless the result is 0.
    static int GetDatabaseVersion(const std::wstring& path, int& version);
    static int SetDatabaseVersion(const std::wstring& path, int version);

    // Creates LocalDbPath when missing and notes the current and the database version.
    static int CheckDatabase();
    // Carries a version 1 database forward to version 2; always 0.
    static int MinorUpgrade();

    // The import of patch files, run by the minor upgrade on KbDir itself so that the
    // files already there are flagged downloaded. The download subsystem provides it.
    using ImportFolder = std::function<void(const std::wstring& folder)>;
    static void SetImportStep(ImportFolder import);

    static int CurrentVersion() { return currentVersion_; }
    static int DatabaseVersion() { return databaseVersion_; }

private:
    static std::atomic<int> currentVersion_;
    static std::atomic<int> databaseVersion_;
};
