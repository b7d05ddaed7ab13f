#pragma once
// A program folder, a library published by patchlib and served from 127.0.0.1, and a
// recorder of the synchronization statuses, for tests of the library logic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download/nuv_patch_update_callback.h"
#include "library/nuv_patch_library_logic.h"
#include "patchdb/sync_progress.h"
#include "publisher.h"
#include "support/servers/http_server.h"
#include "support/temp_dir.h"

struct StatusRecorder : INuvPatchUpdateCallback {
    std::vector<int> codes;
    std::vector<std::pair<int, int>> progress;  // {current, total} with each code
    int OnDownloadNotify(int, DownloadEventBlock*, int) override { return 1; }
    int OnInstallNotify(int, InstallEventBlock*) override { return 0; }
    int OnSynchronNotify(int code, SyncProgressBlock* block) override {
        codes.push_back(code);
        progress.emplace_back(block->current, block->total);
        return 0;
    }
    int Count(int code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
};

// One update per URL, KB numbers from 1000.
std::string CatalogueXml(const std::vector<std::string>& urls, const std::string& os = "win7");

// Runs SQL on a database as another program would, past the program's own access layer.
void Sql(const std::wstring& db, const std::string& sql);

class SyncTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Publishes `system.dat` with these URLs (and office.dat empty) into the served tree.
    void Publish(const std::vector<std::string>& systemUrls, patchlib::LayoutOptions options = {});
    std::string Log();
    // The catalogue as the database holds it, read afresh.
    std::vector<std::wstring> StoredUrls();

    testsupport::TempDir tmp;  // app/ is the program folder, server/ the served tree
    testservers::TestHttpServer server;
    StatusRecorder statuses;
    NuvPatchLibraryLogic logic;  // a fresh logic per test: the updated flag is per process
    std::wstring db;
};
