// The window reads the catalogue while its opening waits, before the synchronization: the list
// must end as a reading after the synchronization gives it, and the reading ahead is left to
// the usual order where the synchronization's check or upgrade would change the database.
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "sync_fixture.h"

namespace {

std::vector<std::string> Urls(int from, int to) {
    std::vector<std::string> urls;
    for (int i = from; i < to; ++i) urls.push_back("http://dl.example.com/r/kb" + std::to_string(i) + ".msu");
    return urls;
}

// Every stored field of every record, in list order.
std::vector<std::string> Rows(const PatchFileList& list) {
    std::vector<std::string> rows;
    for (const auto& r : list)
        rows.push_back(r->DownURL.Ansi() + "|" + r->KB->KBID.Ansi() + "|" + r->KB->Name.Ansi() + "|" +
                       r->KB->Pubdate.Ansi() + "|" + std::to_string(r->KB->Severity) + "|" + r->OSName.Ansi() + "|" +
                       r->OffiName.Ansi() + "|" + r->OSSpID.Ansi() + "|" + std::to_string(r->Size) + "|" +
                       std::to_string(r->Category) + "|" + std::to_string(r->State.load()));
    return rows;
}

}  // namespace

size_t Readings(const std::string& log) {
    size_t n = 0;
    for (size_t at = log.find("GetPatchListFromLocalDB,431]"); at != std::string::npos;
         at = log.find("GetPatchListFromLocalDB,431]", at + 1))
        ++n;
    return n;
}

// A start that finds the library as it was takes the list read ahead: one reading in all.
TEST_F(SyncTest, ListReadAheadIsTakenWhenTheSynchronizationChangesNothing) {
    Publish(Urls(0, 10));
    ASSERT_EQ(logic.MainSynchron(), 0);
    Sql(db, "UPDATE HostSysLeakScanInfo SET State = 1 WHERE Bulletin_url LIKE '%/kb4.msu'");
    patchdb::PatchList().clear();
    const size_t before = Log().size();

    ASSERT_TRUE(patchdb::ReadPatchListAhead());
    EXPECT_TRUE(patchdb::PatchList().empty());  // the synchronization runs as on an unread list
    NuvPatchLibraryLogic later;
    ASSERT_EQ(later.MainSynchron(), 0);
    patchdb::TakePatchListReadAhead();
    const std::vector<std::string> taken = Rows(patchdb::PatchList());
    EXPECT_EQ(Readings(Log().substr(before)), 1u);

    patchdb::PatchList().clear();
    ASSERT_EQ(patchdb::GetPatchListFromLocalDB(db), patchdb::kResultOk);
    EXPECT_EQ(taken, Rows(patchdb::PatchList()));
    ASSERT_EQ(taken.size(), 10u);
    EXPECT_EQ(taken[4].substr(0, taken[4].find('|')), "http://dl.example.com/r/kb4.msu");
    EXPECT_EQ(taken[4].back(), '1');
}

// What the synchronization changes, the list shows as a reading after it does: the records
// it added share the KB record of their update's first row and read their service-pack
// number back from its column, as they would at any later start.
TEST_F(SyncTest, ListReadAheadGivesWayToWhatTheSynchronizationWrote) {
    Publish(Urls(0, 10));
    ASSERT_EQ(logic.MainSynchron(), 0);
    // The next start: the library dropped two files and gained three meanwhile.
    std::vector<std::string> changed = Urls(0, 13);
    changed.erase(changed.begin() + 7);
    changed.erase(changed.begin() + 2);
    Publish(changed);
    patchdb::PatchList().clear();

    ASSERT_TRUE(patchdb::ReadPatchListAhead());
    NuvPatchLibraryLogic later;
    ASSERT_EQ(later.MainSynchron(), 0);
    patchdb::TakePatchListReadAhead();
    const std::vector<std::string> taken = Rows(patchdb::PatchList());
    patchdb::PatchList().clear();
    ASSERT_EQ(patchdb::GetPatchListFromLocalDB(db), patchdb::kResultOk);
    EXPECT_EQ(taken, Rows(patchdb::PatchList()));
    EXPECT_EQ(taken.size(), 11u);

    // A flag written by this process after the reading began counts as well.
    patchdb::PatchList().clear();
    ASSERT_TRUE(patchdb::ReadPatchListAhead());
    PatchFileRecord fifth;
    fifth.DownURL = AnsiText::FromAnsi("http://dl.example.com/r/kb5.msu");
    ASSERT_EQ(patchdb::SetDownloadFlag(db, {&fifth}), patchdb::kResultOk);
    patchdb::TakePatchListReadAhead();
    ASSERT_EQ(patchdb::PatchList().size(), 11u);
    EXPECT_EQ(patchdb::PatchList()[4]->DownURL.Ansi(), fifth.DownURL.Ansi());
    EXPECT_EQ(patchdb::PatchList()[4]->State.load(), kStateDownloaded);
}

TEST_F(SyncTest, ListIsNotReadAheadOfACheckThatChangesTheDatabase) {
    // No database yet: the check creates it and says so, once.
    EXPECT_FALSE(patchdb::ReadPatchListAhead());
    EXPECT_EQ(Log().find("not found database!"), std::string::npos);

    Publish(Urls(0, 3));
    ASSERT_EQ(logic.MainSynchron(), 0);
    // A database of the previous version is upgraded after the synchronization.
    for (const char* older : {"UPDATE ConfigurationInfo SET KeyValue = '1' WHERE KeyName = 'version'",
                              "DROP TABLE ConfigurationInfo"}) {
        SCOPED_TRACE(older);
        Sql(db, older);
        patchdb::PatchList().clear();
        EXPECT_FALSE(patchdb::ReadPatchListAhead());
        patchdb::TakePatchListReadAhead();
        EXPECT_EQ(patchdb::PatchList().size(), 3u);  // read as before, after the synchronization
    }
}
