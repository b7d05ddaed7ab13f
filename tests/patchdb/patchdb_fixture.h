#pragma once
// A program folder in a temporary directory: NuvGlobalConfig points there, the log is
// written there, PatchList starts and ends empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patchdb/patch_record.h"
#include "support/temp_dir.h"

namespace patchdbtest {

class PatchDbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::wstring DbPath() const;
    std::string DbFile() const;
    // Creates kpatch.db with the program's own schema.
    void CreateDb();
    // Config.INI [Patch] "usetrans".
    void SetUseTrans(int value);

    // Ends the log writer and returns the log's lines (CR LF removed).
    std::vector<std::string> LogLines();
    // Whether a line with this tag, line number and message was logged.
    bool Logged(const std::string& tag, int line, const std::string& message);

    testsupport::TempDir dir_;
};

// Raw SQLite access for arranging and checking, apart from the code under test.
void Sql(const std::string& dbFile, const std::string& sql);
// Every row of a query, columns joined with "|" (NULL as "<null>").
std::vector<std::string> Rows(const std::string& dbFile, const std::string& sql);

std::unique_ptr<PatchFileRecord> MakeRecord(const std::wstring& url, const std::wstring& kbid = L"KB100",
                                            uint32_t category = kCategoryOs, uint32_t state = 0);

}  // namespace patchdbtest
