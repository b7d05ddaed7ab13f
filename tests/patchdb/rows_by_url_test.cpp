// Records looked up by the file names of a folder, or by addresses in any case, are the
// ones a whole reading finds for them: the same record for each name, with its update's
// text, and the counts of a few flagged records are those of the whole catalogue.
#include <gtest/gtest.h>

#include <array>

#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "patchdb/row_selection.h"
#include "patchdb_fixture.h"
#include "platform/text.h"

namespace patchdbtest {
namespace {

class RowsByUrlTest : public PatchDbTest {
protected:
    void SetUp() override {
        PatchDbTest::SetUp();
        CreateDb();
    }

    // url (an SQL expression), KBID, title, State
    void Insert(const std::vector<std::array<std::string, 4>>& rows) {
        for (const auto& r : rows)
            Sql(DbFile(), "INSERT INTO HostSysLeakScanInfo (Bulletin_url, KBID, Name, Issueddate, Severity, OSName, OSSpID, "
                          "Category, State, OffiName, Size) VALUES (" + r[0] + ", '" + r[1] + "', '" + r[2] +
                              "', '2017-3-14', 4, 'Win7', 2, 1, " + r[3] + ", '', 10)");
    }

    // The records of the catalogue, whole or the selected rows.
    PatchFileList Read(const patchdb::RowSelection& selection = {}) {
        PatchFileList list;
        EXPECT_EQ(patchdb::GetPatchListFromLocalDB(DbPath(), selection, list), 0);
        return list;
    }

    patchdb::RowSelection Found(const patchdb::UrlKeys& keys) {
        std::vector<int64_t> rows;
        EXPECT_EQ(patchdb::FindRowsByUrl(DbPath(), keys, rows), 0);
        return patchdb::RowsNumbered(rows);
    }

    // The record a command finds for a file: the first of the list whose file name is the
    // file's in any ASCII case, as "url title"; "-" for none.
    static std::string FirstNamed(const PatchFileList& list, const std::wstring& name) {
        for (const auto& r : list)
            if (!name.empty() && platform::ToLower(r->FileName()) == platform::ToLower(name))
                return platform::WideToUtf8(r->DownURL.Wide() + L" " + r->KB->Name.Wide());
        return "-";
    }
};

TEST_F(RowsByUrlTest, AFoldersFilesFindTheRecordsAWholeReadingFinds) {
    const std::string gbk = "CAST(X'687474703A2F2F652FB2B9B6A12E4D5355' AS TEXT)";  // "http://e/补丁.MSU" in GBK
    Insert({
        {"'http://a/x/Dup.msu'", "KB1", "One first", "0"},
        {"'http://a/y/one-more.msu'", "KB1", "One second", "0"},  // takes KB1's text from the row before
        {"'http://b/z/DUP.MSU'", "KB2", "Two", "0"},              // the same file name as the first row's
        {"'http://a/x/Dup.msu'", "KB3", "Three", "1"},            // the first row's address again: not a record
        {"'http://c/get?f=q.msu'", "KB4", "Four", "0"},
        {"'http://c/dl?name=p/q.msu'", "KB5", "Five", "0"},
        {"'noslash.msu'", "KB6", "Six", "0"},
        {"'http://d/dir/'", "KB7", "Seven", "0"},
        {gbk, "KB8", "Eight", "0"},
        {"'http://f/Late.msu'", "kb2", "Late", "0"},  // another update: KB numbers differ in case
        {"'http://f/Later.msu'", "KB2", "Later", "0"},
    });
    const std::wstring names[] = {L"dup.msu", L"ONE-MORE.MSU", L"get?f=q.msu", L"q.msu",       L"noslash.msu", L"dir",
                                  L"",        L"补丁.msu",      L"late.msu",    L"LATER.msu",   L"nothing.msu"};
    const std::string expected[] = {"http://a/x/Dup.msu One first", "http://a/y/one-more.msu One first",
                                    "http://c/get?f=q.msu Four",     "http://c/dl?name=p/q.msu Five",
                                    "-",                             "-",
                                    "-",                             "http://e/补丁.MSU Eight",
                                    "http://f/Late.msu Late",        "http://f/Later.msu Two",
                                    "-"};
    patchdb::UrlKeys keys;
    for (const std::wstring& name : names) keys.AddFileName(name);
    const PatchFileList whole = Read(), selected = Read(Found(keys));
    for (size_t i = 0; i < std::size(names); ++i) {
        const std::string name = platform::WideToUtf8(names[i]);
        EXPECT_EQ(FirstNamed(whole, names[i]), expected[i]) << name;
        EXPECT_EQ(FirstNamed(selected, names[i]), expected[i]) << name;
    }
    // The first record of a name keeps its own flags: the later row of its address is not it.
    for (const auto& r : selected) {
        if (r->DownURL.Ansi() == "http://a/x/Dup.msu") {
            EXPECT_EQ(r->State.load(), 0u);
        }
    }

    // Addresses in any case: every row of the address, none of another one with the file's name.
    patchdb::UrlKeys address;
    address.AddUrl(L"HTTP://A/X/DUP.MSU");
    std::vector<int64_t> rows;
    ASSERT_EQ(patchdb::FindRowsByUrl(DbPath(), address, rows), 0);
    EXPECT_EQ(rows, (std::vector<int64_t>{1, 4}));
    EXPECT_TRUE(Read(Found(patchdb::UrlKeys())).empty());
}

TEST_F(RowsByUrlTest, ManyNamesFindExactlyTheirRows) {
    // Enough names that the table of their hashes grows several times; every third file is
    // in the folder, in upper case, beside names of no record.
    Sql(DbFile(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
                  "INSERT INTO HostSysLeakScanInfo (Bulletin_url, KBID, Name, Category, State, Size) "
                  "SELECT 'http://g/sub/File' || i || '.bin', 'KB' || i, 't', 1, 0, 1 FROM n");
    patchdb::UrlKeys keys;
    for (int i = 3; i <= 6000; i += 3) keys.AddFileName(L"FILE" + std::to_wstring(i) + L".BIN");
    for (int i = 6001; i <= 9000; ++i) keys.AddFileName(L"file" + std::to_wstring(i) + L".bin");
    std::vector<int64_t> rows;
    ASSERT_EQ(patchdb::FindRowsByUrl(DbPath(), keys, rows), 0);
    ASSERT_EQ(rows.size(), 2000u);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], static_cast<int64_t>(3 * (i + 1)));
    EXPECT_EQ(patchdb::FindRowsByUrl(dir_.wpath() + L"missing.db", keys, rows), 2);
}

TEST_F(RowsByUrlTest, FlaggedRecordsAreCountedAsAWholeReadingCountsThem) {
    Insert({
        {"'http://h/1.msu'", "KB1", "a", "0"},
        {"'http://h/1.msu'", "KB1", "a", "1"},  // downloaded, but its address's first row is not
        {"'http://h/2.msu'", "KB2", "b", "1"},
        {"'http://h/3.msu'", "KB3", "c", "0"},
        {"'http://h/3.msu'", "KB3", "c", "0"},
    });
    Sql(DbFile(), "UPDATE HostSysLeakScanInfo SET Category = 5 WHERE rowid IN (3, 4)");  // requested
    auto describe = [](const PatchFileRecord& r) {
        return r.DownURL.Ansi() + " " + std::to_string(r.State.load()) + " " + std::to_string(r.Category);
    };
    std::vector<std::string> streamed, whole;
    ASSERT_EQ(patchdb::ForEachRecordOf(DbPath(),
                                       {patchdb::RowsWithState(kStateDownloaded), patchdb::RowsWithCategory(kCategoryRequested)},
                                       [&](const PatchFileRecord& r) { streamed.push_back(describe(r)); }),
              0);
    for (const auto& r : Read())
        if ((r->State & kStateDownloaded) || (r->Category & kCategoryRequested)) whole.push_back(describe(*r));
    EXPECT_EQ(streamed, whole);
    EXPECT_EQ(streamed, (std::vector<std::string>{"http://h/2.msu 1 5", "http://h/3.msu 0 5"}));
    int64_t records = 0;
    ASSERT_EQ(patchdb::CountCatalogueRecords(DbPath(), records), 0);
    EXPECT_EQ(records, static_cast<int64_t>(Read().size()));
    EXPECT_EQ(records, 3);
}

}  // namespace
}  // namespace patchdbtest
