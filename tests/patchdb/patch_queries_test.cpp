/*
 * Runs the patch query functions against a real SQLite file and checks what they leave in the
 * table, in the in-memory PatchList and in the log. The fixture creates the database before a
 * test; rows then arrive through raw SQL or through AddNewPath2DB, and results are read back with
 * Rows or from the loaded records. The expected return codes are 0 for success, 2 when the
 * database file is absent and 5 when SQLite reports an error. PatchList is shared global state, so
 * whether it is empty when a function is called decides what some of these tests exercise.
 */
#include <gtest/gtest.h>

#include <unordered_map>

#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "patchdb_fixture.h"
#include "platform/text.h"

namespace patchdbtest {
namespace {

using patchdb::PatchList;

class PatchQueriesTest : public PatchDbTest {
protected:
    void SetUp() override {
        PatchDbTest::SetUp();
        CreateDb();
    }
    // A row as the columns come from the table, for tests that arrange rows directly.
    void InsertRow(const std::string& url, const std::string& kbid, const std::string& name,
                   const std::string& extra = "") {
        // The values are pasted between single quotes, so they must not contain a quote
        // themselves. The extra text follows the closing parenthesis and can therefore carry
        // further statements if it starts with a semicolon.
        Sql(DbFile(), "INSERT INTO HostSysLeakScanInfo (Bulletin_url, KBID, Name, Issueddate, Severity, OSName, "
                      "OSSpID, Category, State, OffiName, Size) VALUES ('" +
                          url + "', '" + kbid + "', '" + name + "', '2017-3-14', 4, 'Win7', 2, 1, 0, '', 10)" + extra);
    }
    // The callback copies the counters at the moment of each report, because the one block is
    // reused and would otherwise show only its last values. It holds pointers into the fixture, so
    // the returned object must not outlive the test.
    SyncProgress Recorder() {
        return SyncProgress(&block_, [this](int code, SyncProgressBlock* block) {
            reports_.push_back({code, block->current, block->total});
        });
    }
    // The defaulted comparison lets a whole vector of reports be compared in one expectation,
    // which checks number and order too.
    struct Report {
        int code, current, total;
        bool operator==(const Report&) const = default;
    };
    SyncProgressBlock block_;
    // Reports accumulate over calls; a test that records a second call clears them first.
    std::vector<Report> reports_;
};

TEST_F(PatchQueriesTest, RecordsRoundTripThroughTheTable) {
    PatchFileList records;
    records.push_back(MakeRecord(L"http://dl.example.com/a/kb1-x86.exe", L"KB1"));
    records.back()->KB->Name = L"安全更新 KB1";
    records.back()->OffiName = L"Office2010";
    // Only the leading number survives storage: the blank is skipped and the letters are dropped,
    // so the column and the reloaded record both hold 3.
    records.back()->OSSpID = L" 3sp";
    records.back()->Category = kCategoryOs | kCategoryOffice;
    records.back()->Size = 3000000000LL;  // beyond 32 bits
    records.push_back(MakeRecord(L"http://dl.example.com/b/kb1-x64.exe", L"KB1"));
    // The table has no separate update record, so this sharing is lost on writing and has to be
    // rebuilt from the equal KBID on loading.
    records.back()->KB = records.front()->KB;  // two files of one update
    records.push_back(MakeRecord(L"no-slash-here", L"KB2", kCategoryOs | kCategoryRequested, kStateDownloaded));
    ASSERT_EQ(patchdb::AddNewPath2DB(DbPath(), records, Recorder()), 0);
    // One report per record, counting up to the size of the list.
    EXPECT_EQ(reports_, (std::vector<Report>{{13, 1, 3}, {13, 2, 3}, {13, 3, 3}}));

    // Text is stored as GBK bytes, the size in full.
    EXPECT_EQ(Rows(DbFile(), "SELECT hex(Name), Size, OSSpID FROM HostSysLeakScanInfo WHERE KBID = 'KB1' LIMIT 1"),
              std::vector<std::string>{"B0B2C8ABB8FCD0C2204B4231|3000000000|3"});

    ASSERT_EQ(patchdb::GetPatchListFromLocalDB(DbPath()), 0);
    ASSERT_EQ(PatchList().size(), 3u);
    const PatchFileRecord& first = *PatchList()[0];
    EXPECT_EQ(first.DownURL, L"http://dl.example.com/a/kb1-x86.exe");
    EXPECT_EQ(first.FileName(), L"kb1-x86.exe");
    EXPECT_EQ(first.KB->KBID, L"KB1");
    EXPECT_EQ(first.KB->Name, L"安全更新 KB1");
    EXPECT_EQ(first.KB->Pubdate, L"2017-3-14");
    EXPECT_EQ(first.KB->Severity, 2);
    EXPECT_EQ(first.OSName, L"Win7");
    EXPECT_EQ(first.OffiName, L"Office2010");
    EXPECT_EQ(first.OSSpID, L"3");
    EXPECT_EQ(first.Size, 3000000000LL);
    EXPECT_EQ(first.Category, kCategoryOs | kCategoryOffice);
    EXPECT_EQ(PatchList()[1]->KB.get(), first.KB.get());
    // The two files of KB1 are the only owners. A higher count would mean that the load left a
    // reference behind, and the update would then outlive its records.
    EXPECT_EQ(first.KB.use_count(), 2);
    // A URL without a slash has no file name part and gives an empty name, not the whole URL.
    EXPECT_EQ(PatchList()[2]->FileName(), L"");
    EXPECT_EQ(PatchList()[2]->State, kStateDownloaded);
    EXPECT_EQ(PatchList()[2]->Category, kCategoryOs | kCategoryRequested);
    // The count is of records, not updates: three files of two updates give 3.
    EXPECT_TRUE(Logged("NuvPatchLibraryLogic::GetPatchListFromLocalDB", 431, "Get 3 patch(s)"));
}

// Four rows become three records. The second row is dropped for its URL, so KB8 does not appear at
// all; the third joins the KB7 record and its own title is ignored; the fourth stays because URLs
// are compared with case.
TEST_F(PatchQueriesTest, LoadKeepsTheFirstRowOfAUrlAndOfAKb) {
    InsertRow("http://x/1.exe", "KB7", "first title");
    InsertRow("http://x/1.exe", "KB8", "duplicate url");
    InsertRow("http://x/2.exe", "KB7", "second title");
    InsertRow("http://X/1.exe", "KB9", "other case is another url");
    ASSERT_EQ(patchdb::GetPatchListFromLocalDB(DbPath()), 0);
    ASSERT_EQ(PatchList().size(), 3u);
    EXPECT_EQ(PatchList()[0]->KB->KBID, L"KB7");
    EXPECT_EQ(PatchList()[1]->KB.get(), PatchList()[0]->KB.get());
    EXPECT_EQ(PatchList()[1]->KB->Name, L"first title");
    EXPECT_EQ(PatchList()[2]->DownURL, L"http://X/1.exe");
}

// At catalogue size the reading's tables lie in large pages and rows of one update that follow
// each other share its record without a lookup: the list is still the one the rule gives,
// worked out here from the rows, with repeated URLs, updates whose rows are apart, and a
// repeated URL whose row would have been its update's first.
TEST_F(PatchQueriesTest, LargeLoadKeepsTheFirstRowOfAUrlAndOfAKb) {
    constexpr int kRows = 150000;
    // The modulo makes the last 10000 rows repeat the URLs of the first 10000. Three neighbouring
    // rows share a KBID, and the same KBID returns after 20011 such groups: i = 0 and i = 60033
    // both give KB0, so updates also have rows far apart.
    Sql(DbFile(), "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows - 1) +
                      ") INSERT INTO HostSysLeakScanInfo (Bulletin_url, KBID, Name, Issueddate, Severity, OSName, OSSpID, "
                      "Category, State, OffiName, Size) SELECT 'http://x/' || (i % 140000) || '.exe', "
                      "'KB' || ((i / 3) * 7919 % 20011), 'title ' || i, "
                      "'2017-3-14', 4, 'Win7', 2, 1, 0, '', i FROM n");
    // Rowids start at 1, so rowid 501 is the row with i = 500. Its new URL already belongs to i =
    // 100, so the row is dropped although it is the first of KBnew, and the title has to come from
    // rowid 502.
    Sql(DbFile(), "UPDATE HostSysLeakScanInfo SET Bulletin_url = 'http://x/100.exe', KBID = 'KBnew' WHERE rowid = 501;"
                  "UPDATE HostSysLeakScanInfo SET KBID = 'KBnew' WHERE rowid = 502");

    std::unordered_map<std::string, int> firstOfUrl;
    std::unordered_map<std::string, std::string> kbName;
    std::vector<std::string> expected;  // URL, KB and title of each record in order
    for (const std::string& row :
         Rows(DbFile(), "SELECT Bulletin_url || '|' || KBID || '|' || Name FROM HostSysLeakScanInfo ORDER BY rowid")) {
        const std::string url = row.substr(0, row.find('|'));
        // The second column starts one past the separator after the URL. This parsing relies on
        // URLs and KBIDs without a '|'.
        const std::string kb = row.substr(url.size() + 1, row.find('|', url.size() + 1) - url.size() - 1);
        // The skip must come before the title is noted, otherwise a dropped row could name its
        // update.
        if (!firstOfUrl.emplace(url, 0).second) continue;
        // The offset adds 2 for the two separators. emplace leaves an existing entry alone, so
        // later rows of an update get the title of its first kept row.
        const std::string& name = kbName.emplace(kb, row.substr(url.size() + kb.size() + 2)).first->second;
        expected.push_back(url + "|" + kb + "|" + name);
    }

    ASSERT_EQ(patchdb::GetPatchListFromLocalDB(DbPath()), 0);
    std::vector<std::string> loaded;
    std::unordered_map<std::string, const PatchKbRecord*> kbRecord;
    for (const auto& r : PatchList()) {
        loaded.push_back(r->DownURL.Ansi() + "|" + r->KB->KBID.Ansi() + "|" + r->KB->Name.Ansi());
        // emplace returns the pointer stored first for this KBID, so the comparison fails as soon
        // as two records of one update point to different objects.
        EXPECT_EQ(kbRecord.emplace(r->KB->KBID.Ansi(), r->KB.get()).first->second, r->KB.get()) << r->KB->KBID.Ansi();
    }
    ASSERT_EQ(loaded.size(), 140000u);
    EXPECT_EQ(loaded, expected);
    // Rows i = 0 to 499 fill indexes 0 to 499 and i = 500 is dropped, so index 500 holds i = 501.
    EXPECT_EQ(loaded[500], "http://x/501.exe|KBnew|title 501");
    EXPECT_EQ(kbRecord.size(), kbName.size());
}

TEST_F(PatchQueriesTest, OldNegativeSizesReadAsUnsigned32Bit) {
    // The UPDATE has no WHERE clause and must run while this is the only row. -1294967296 plus
    // 4294967296 gives the expected 3000000000.
    InsertRow("http://x/big.exe", "KB1", "t", ";UPDATE HostSysLeakScanInfo SET Size = -1294967296");
    // NULL columns must load as 0 or empty text and not stop the load. The WHERE clause keeps the
    // negative size of the first row intact.
    InsertRow("http://x/null.exe", "KB2", "t", ";UPDATE HostSysLeakScanInfo SET Size = NULL, Severity = NULL, "
                                               "OSName = NULL WHERE KBID = 'KB2'");
    ASSERT_EQ(patchdb::GetPatchListFromLocalDB(DbPath()), 0);
    ASSERT_EQ(PatchList().size(), 2u);
    EXPECT_EQ(PatchList()[0]->Size, 3000000000LL);
    EXPECT_EQ(PatchList()[1]->Size, 0);
    EXPECT_EQ(PatchList()[1]->KB->Severity, 0);
    EXPECT_EQ(PatchList()[1]->OSName, L"");
}

TEST_F(PatchQueriesTest, MissingAndBrokenDatabases) {
    const std::wstring missing = dir_.wpath() + L"none.db";
    PatchFileList one;
    one.push_back(MakeRecord(L"http://x/1.exe"));
    std::vector<std::wstring> urls{L"http://x/1.exe"};
    EXPECT_EQ(patchdb::GetPatchListFromLocalDB(missing), 2);
    EXPECT_EQ(patchdb::AddNewPath2DB(missing, one), 2);
    EXPECT_EQ(patchdb::SetSmartFlag(missing, urls), 2);
    EXPECT_EQ(patchdb::GetUnknownUrls(missing, urls), 2);
    EXPECT_EQ(patchdb::RemoveUnknownUrl(missing, urls), 2);
    EXPECT_EQ(patchdb::SetDownloadFlag(missing, RecordAddresses(one)), 2);
    // This call comes last of those using the list, because it takes the records over.
    EXPECT_EQ(patchdb::DelPatchFromDB(missing, std::move(one)), 2);
    // Empty lists touch nothing, not even a missing file.
    EXPECT_EQ(patchdb::AddNewPath2DB(missing, {}), 0);
    EXPECT_EQ(patchdb::RemoveUnknownUrl(missing, {}), 0);

    const std::wstring broken = dir_.wpath() + L"broken.db";
    // The bytes lack the SQLite file header. SQLite does not read the file on opening but at the
    // first access, which then fails with code 26, so the error differs from that of a missing
    // file.
    testsupport::WriteFile(dir_ / "broken.db", std::string(8192, '\x5a'));
    EXPECT_EQ(patchdb::GetPatchListFromLocalDB(broken), 5);
    EXPECT_EQ(patchdb::GetUnknownUrls(broken, urls), 5);
    EXPECT_TRUE(PatchList().empty());
    const std::string tag = "NuvPatchLibraryLogic::";
    EXPECT_TRUE(Logged(tag + "GetPatchListFromLocalDB", 356, "not found database!"));
    EXPECT_TRUE(Logged(tag + "AddNewPath2DB", 1321, "not found database!"));
    EXPECT_TRUE(Logged(tag + "DelPatchFromDB", 1652, "not found database!"));
    EXPECT_TRUE(Logged(tag + "SetSmartFlag", 543, "not found database!"));
    EXPECT_TRUE(Logged(tag + "GetUnknownUrls", 1268, "not found database!"));
    EXPECT_TRUE(Logged(tag + "RemoveUnknownUrl", 1389, "not found database!"));
    EXPECT_TRUE(Logged(tag + "GetPatchListFromLocalDB", 370, "open database error!"));
    EXPECT_TRUE(Logged(tag + "GetPatchListFromLocalDB", 370, "UNKNOWN_ERROR[26]: file is not a database"));
    EXPECT_TRUE(Logged(tag + "GetUnknownUrls", 1282, "open database error!"));
}

TEST_F(PatchQueriesTest, FailedBatchIsRolledBackOnlyInsideATransaction) {
    // RAISE(ABORT) undoes only the failing statement and leaves an open transaction with its
    // earlier inserts. Removing those is up to AddNewPath2DB.
    Sql(DbFile(), "CREATE TRIGGER refuse BEFORE INSERT ON HostSysLeakScanInfo WHEN NEW.Bulletin_url LIKE '%bad%' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    PatchFileList records;
    for (const wchar_t* url : {L"http://x/1.exe", L"http://x/2.exe", L"http://x/bad.exe", L"http://x/4.exe"})
        records.push_back(MakeRecord(url));

    // The third of four records is refused. With a transaction nothing remains; without one the
    // first two are already permanent, and a count of 2 rather than 3 also shows that the fourth
    // is not tried after the failure.
    for (int usetrans : {1, 0}) {
        Sql(DbFile(), "DELETE FROM HostSysLeakScanInfo");
        SetUseTrans(usetrans);
        EXPECT_EQ(patchdb::AddNewPath2DB(DbPath(), records), 5);
        EXPECT_EQ(Rows(DbFile(), "SELECT count(*) FROM HostSysLeakScanInfo")[0], usetrans ? "0" : "2") << usetrans;
    }
    EXPECT_TRUE(Logged("NuvPatchLibraryLogic::AddNewPath2DB", 1335, "open database error!"));
}

TEST_F(PatchQueriesTest, TransactionSwitchEditedDuringABatchLosesNothing) {
    PatchFileList records;
    for (int i = 0; i < 5; ++i) records.push_back(MakeRecord(L"http://x/" + std::to_wstring(i) + L".exe"));
    for (int from : {1, 0}) {
        Sql(DbFile(), "DELETE FROM HostSysLeakScanInfo");
        SetUseTrans(from);
        SyncProgressBlock block;
        // The switch is flipped while the batch is running. If it were read again at the end, a
        // start with 1 could leave the transaction uncommitted and lose the rows, and a start with
        // 0 could try to commit one that was not begun.
        SyncProgress flipOnFirst(&block, [&](int, SyncProgressBlock* b) {
            if (b->current == 1) SetUseTrans(1 - from);
        });
        EXPECT_EQ(patchdb::AddNewPath2DB(DbPath(), records, flipOnFirst), 0) << from;
        EXPECT_EQ(Rows(DbFile(), "SELECT count(*) FROM HostSysLeakScanInfo")[0], "5") << from;
    }
}

TEST_F(PatchQueriesTest, DelPatchFromDBDeletesRowsAndFreesRecords) {
    PatchFileList records;
    records.push_back(MakeRecord(L"http://x/1.exe", L"KB1"));
    records.push_back(MakeRecord(L"http://x/2.exe", L"KB1"));
    records.back()->KB = records.front()->KB;
    records.push_back(MakeRecord(L"http://x/3.exe", L"KB3"));
    ASSERT_EQ(patchdb::AddNewPath2DB(DbPath(), records), 0);
    // A weak pointer watches the update without owning it, so it expires only when both records
    // that share it are gone.
    std::weak_ptr<PatchKbRecord> kb = records.front()->KB;

    PatchFileList gone;
    // Moving leaves empty pointers in the first two places of the source list; only the KB3 record
    // is still held there.
    gone.push_back(std::move(records[0]));
    gone.push_back(std::move(records[1]));
    EXPECT_EQ(patchdb::DelPatchFromDB(DbPath(), std::move(gone)), 0);
    EXPECT_TRUE(kb.expired());
    EXPECT_EQ(Rows(DbFile(), "SELECT Bulletin_url FROM HostSysLeakScanInfo"), std::vector<std::string>{"http://x/3.exe"});
}

TEST_F(PatchQueriesTest, SetSmartFlagMarksKnownAndRemembersUnknownUrls) {
    PatchList().push_back(MakeRecord(L"http://x/Known.exe", L"KB1"));
    PatchList().push_back(MakeRecord(L"http://x/known.exe", L"KB2"));  // a second record of the same URL but case
    PatchList().push_back(MakeRecord(L"http://x/flagged.exe", L"KB3", kCategoryOs | kCategoryRequested));
    ASSERT_EQ(patchdb::AddNewPath2DB(DbPath(), PatchList()), 0);
    // 9 + 520 + 4 = 533 characters, above the limit of 512 named in the log message. Such a URL is
    // logged but still remembered, as the unknown list below shows.
    const std::wstring longUrl = L"http://x/" + std::wstring(520, L'a') + L".exe";

    std::vector<std::wstring> urls{L"http://x/Known.exe", L"http://x/flagged.exe", L"http://x/new.exe", longUrl};
    ASSERT_EQ(patchdb::SetSmartFlag(DbPath(), urls, Recorder()), 0);
    EXPECT_EQ(PatchList()[0]->Category, kCategoryOs | kCategoryRequested);
    EXPECT_EQ(PatchList()[1]->Category, kCategoryOs);  // only the first match is marked
    // The middle number is the position in the request list. Position 2 is absent because that
    // record already carries the flag and nothing changes for it. The total stays at the 0 of the
    // block.
    EXPECT_EQ(reports_, (std::vector<Report>{{12, 1, 0}, {12, 3, 0}, {12, 4, 0}}));
    EXPECT_EQ(Rows(DbFile(), "SELECT Bulletin_url FROM HostSysLeakScanInfo WHERE Category & 4 ORDER BY ID"),
              (std::vector<std::string>{"http://x/Known.exe", "http://x/flagged.exe"}));

    // A URL differing only in case marks the record in memory; the table compares as stored.
    PatchList()[0]->Category = kCategoryOs;
    Sql(DbFile(), "UPDATE HostSysLeakScanInfo SET Category = 1");
    reports_.clear();
    // The unknown URL is requested a second time on purpose: it is reported again, but the unknown
    // list below must hold it only once.
    urls = {L"HTTP://X/KNOWN.EXE", L"http://x/new.exe"};
    ASSERT_EQ(patchdb::SetSmartFlag(DbPath(), urls, Recorder()), 0);
    EXPECT_EQ(PatchList()[0]->Category, kCategoryOs | kCategoryRequested);
    EXPECT_EQ(Rows(DbFile(), "SELECT count(*) FROM HostSysLeakScanInfo WHERE Category & 4")[0], "0");
    EXPECT_EQ(reports_, (std::vector<Report>{{12, 1, 0}, {12, 2, 0}}));

    std::vector<std::wstring> unknown;
    ASSERT_EQ(patchdb::GetUnknownUrls(DbPath(), unknown), 0);
    EXPECT_EQ(unknown, (std::vector<std::wstring>{L"http://x/new.exe", longUrl}));
    auto added = Rows(DbFile(), "SELECT State, length(Add_Date) FROM UnknownSysLeakScanInfo");
    // Add_Date is checked by its length alone, so the result does not depend on when the test
    // runs.
    EXPECT_EQ(added, (std::vector<std::string>{"1|19", "1|19"}));
    EXPECT_TRUE(Logged("NuvPatchLibraryLogic::SetSmartFlag", 602,
                       "address:" + platform::WideToAnsi(longUrl) + " , len > 512"));
}

TEST_F(PatchQueriesTest, UnknownUrlsAreReadByStateAndRemoved) {
    Sql(DbFile(), "INSERT INTO UnknownSysLeakScanInfo (Bulletin_url, State) VALUES ('http://x/a', 1);"
                  "INSERT INTO UnknownSysLeakScanInfo (Bulletin_url, State) VALUES ('http://x/b', 0);"
                  "INSERT INTO UnknownSysLeakScanInfo (Bulletin_url, State) VALUES (NULL, 1);"
                  "INSERT INTO UnknownSysLeakScanInfo (Bulletin_url, State) VALUES ('http://x/c', 1);");
    std::vector<std::wstring> urls{L"kept"};
    ASSERT_EQ(patchdb::GetUnknownUrls(DbPath(), urls), 0);
    // Results are appended behind what the caller's vector already holds. The State 0 row is left
    // out, and a NULL URL still yields an entry, as empty text.
    EXPECT_EQ(urls, (std::vector<std::wstring>{L"kept", L"http://x/a", L"", L"http://x/c"}));

    ASSERT_EQ(patchdb::RemoveUnknownUrl(DbPath(), {L"http://x/a", L"http://x/c"}, Recorder()), 0);
    EXPECT_EQ(reports_, (std::vector<Report>{{23, 1, 2}, {23, 2, 2}}));
    // Left over are the State 0 row and the NULL row.
    EXPECT_EQ(Rows(DbFile(), "SELECT count(*) FROM UnknownSysLeakScanInfo")[0], "2");
}

TEST_F(PatchQueriesTest, SetDownloadFlagSetsStateOneInMemoryAndTheBitInTheTable) {
    PatchFileList records;
    records.push_back(MakeRecord(L"http://x/1.exe", L"KB1", kCategoryOs, kStateInStore | kStateInKbDirNotInStore));
    records.push_back(MakeRecord(L"http://x/2.exe", L"KB2"));
    ASSERT_EQ(patchdb::AddNewPath2DB(DbPath(), records), 0);
    // The call takes plain addresses, so the list must keep the records alive during it.
    ASSERT_EQ(patchdb::SetDownloadFlag(DbPath(), {records[0].get()}), 0);
    // Memory and table differ here by design of the call: the record's state is replaced, which
    // drops its two other bits, while the row gets bit 1 added to them and ends as 7.
    EXPECT_EQ(records[0]->State, kStateDownloaded);
    EXPECT_EQ(records[1]->State, 0u);
    EXPECT_EQ(Rows(DbFile(), "SELECT State FROM HostSysLeakScanInfo ORDER BY ID"),
              (std::vector<std::string>{"7", "0"}));
}

TEST_F(PatchQueriesTest, GetPatchListLoadsOnlyWhileEmpty) {
    InsertRow("http://x/1.exe", "KB1", "t");
    EXPECT_EQ(patchdb::GetPatchList().size(), 1u);
    InsertRow("http://x/2.exe", "KB2", "t");
    // The second row is in the table but not in the result, since a list that is not empty is
    // returned as it is.
    EXPECT_EQ(patchdb::GetPatchList().size(), 1u);
}

}  // namespace
}  // namespace patchdbtest

namespace patchdbtest {
namespace {

// A first synchronization's load into the empty table builds the indexes after the rows;
// the table ends as a row-by-row insertion leaves it, indexes and all.
TEST_F(PatchQueriesTest, BulkLoadEndsWithEveryIndex) {
    PatchFileList records;
    for (int i = 0; i < 12000; ++i) records.push_back(MakeRecord(L"http://x/" + std::to_wstring(i) + L".exe"));
    // The names are taken before the load, so an index that is dropped for speed and not rebuilt
    // shows up as a difference.
    const auto indexes = Rows(DbFile(), "SELECT name FROM sqlite_master WHERE type='index' ORDER BY name");
    ASSERT_EQ(patchdb::AddNewPath2DB(DbPath(), records), 0);
    EXPECT_EQ(Rows(DbFile(), "SELECT name FROM sqlite_master WHERE type='index' ORDER BY name"), indexes);
    EXPECT_EQ(Rows(DbFile(), "SELECT count(*), count(DISTINCT Bulletin_url) FROM HostSysLeakScanInfo"),
              std::vector<std::string>{"12000|12000"});
    // SQLite's integrity check also compares index entries with table rows, which would reveal an
    // index that is present but incomplete.
    EXPECT_EQ(Rows(DbFile(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

}  // namespace
}  // namespace patchdbtest

namespace patchdbtest {
namespace {

// With the catalogue not in memory the requests look their records up in the database; one
// that names its record in other letters marks it in memory only, so the catalogue is read.
TEST_F(PatchQueriesTest, SetSmartFlagOnACatalogueNotInMemory) {
    PatchFileList rows;
    rows.push_back(MakeRecord(L"http://x/a.exe", L"KB1"));
    rows.push_back(MakeRecord(L"http://x/B.exe", L"KB2"));
    ASSERT_EQ(patchdb::AddNewPath2DB(DbPath(), rows), 0);

    ASSERT_EQ(patchdb::SetSmartFlag(DbPath(), {L"http://x/a.exe", L"http://x/new.exe"}, Recorder()), 0);
    // Neither request needed the catalogue: one matched a row exactly, the other matched none in
    // any case, so the list stays unloaded.
    EXPECT_TRUE(PatchList().empty());
    EXPECT_EQ(Rows(DbFile(), "SELECT Bulletin_url FROM HostSysLeakScanInfo WHERE Category & 4"),
              std::vector<std::string>{"http://x/a.exe"});
    EXPECT_EQ(Rows(DbFile(), "SELECT Bulletin_url FROM UnknownSysLeakScanInfo"), std::vector<std::string>{"http://x/new.exe"});

    // The stored URL has a capital B. The exact lookup misses, the catalogue is loaded and its
    // second record is marked there; the table still counts only the row flagged by the first
    // call.
    ASSERT_EQ(patchdb::SetSmartFlag(DbPath(), {L"http://x/b.exe"}, Recorder()), 0);
    ASSERT_EQ(PatchList().size(), 2u);
    EXPECT_EQ(PatchList()[1]->Category, kCategoryOs | kCategoryRequested);
    EXPECT_EQ(Rows(DbFile(), "SELECT count(*) FROM HostSysLeakScanInfo WHERE Category & 4")[0], "1");
}

}  // namespace
}  // namespace patchdbtest
