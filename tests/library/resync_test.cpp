// Later synchronizations against a library whose data files did not change: the
// installed files need not be read again, yet every outcome stays what reading them gives.
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "sync_fixture.h"

namespace {

std::vector<std::string> Urls(int n) {
    std::vector<std::string> urls;
    for (int i = 0; i < n; ++i) urls.push_back("http://dl.example.com/r/kb" + std::to_string(i) + ".msu");
    return urls;
}

size_t Count(const std::string& log, const std::string& line) {
    size_t n = 0;
    for (size_t at = log.find("]" + line + "\r\n"); at != std::string::npos; at = log.find("]" + line + "\r\n", at + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(SyncTest, UnchangedFilesReportAsBefore) {
    Publish(Urls(4));
    ASSERT_EQ(logic.MainSynchron(), 0);
    for (int run = 0; run < 2; ++run) {
        patchdb::PatchList().clear();  // a later program start
        NuvPatchLibraryLogic later;
        StatusRecorder seen;
        later.SetCallback(&seen);
        ASSERT_EQ(later.MainSynchron(), 0);
        EXPECT_EQ(seen.codes, (std::vector<int>{2, 16, 7, 19, 20, 21, 21, 22, 24, 3}));
        EXPECT_EQ(seen.progress[6], std::make_pair(2, 2));
        EXPECT_EQ(later.LastSyncFailure(), SyncFailure::None);
        EXPECT_EQ(patchdb::PatchList().size(), 4u);
    }
    const std::string log = Log();
    EXPECT_EQ(Count(log, "the size of new PatchList is equal to old."), 2u);
    EXPECT_EQ(Count(log, "expiredPatchList.size() = 0"), 1u);  // the first run's merge only
}

// The files are those of the last reading, but the database is not what it was then.
TEST_F(SyncTest, UnchangedFilesStillMendTheDatabase) {
    Publish(Urls(10));
    ASSERT_EQ(logic.MainSynchron(), 0);

    // Rows lost: the catalogue no longer has the files' size, so they are read and merged.
    Sql(db, "DELETE FROM HostSysLeakScanInfo WHERE Bulletin_url LIKE '%/kb3.msu' OR Bulletin_url LIKE '%/kb7.msu'");
    patchdb::PatchList().clear();
    NuvPatchLibraryLogic second;
    ASSERT_EQ(second.MainSynchron(), 0);
    EXPECT_EQ(Count(Log(), "diffPatchList.size() = 2"), 1u);
    EXPECT_EQ(StoredUrls().size(), 10u);

    // A merge left pending by a stopped run is finished although sizes are equal.
    ASSERT_EQ(patchdb::SetPendingMerge(db, true), patchdb::kResultOk);
    patchdb::PatchList().clear();
    NuvPatchLibraryLogic third;
    ASSERT_EQ(third.MainSynchron(), 0);
    EXPECT_EQ(Count(Log(), "Finishing the merge of data files installed earlier."), 1u);
    bool pending = true;
    ASSERT_EQ(patchdb::GetPendingMerge(db, pending), patchdb::kResultOk);
    EXPECT_FALSE(pending);
}

// A program start that finds the data files as they were reads no record: it counts the
// catalogue in the database, and the list is read when it is first used.
TEST_F(SyncTest, UnchangedFilesLeaveTheCatalogueUnread) {
    Publish(Urls(6));
    ASSERT_EQ(logic.MainSynchron(), 0);
    patchdb::PatchList().clear();
    const std::string before = Log();
    NuvPatchLibraryLogic later;
    ASSERT_EQ(later.MainSynchron(), 0);
    const std::string run = Log().substr(before.size());
    EXPECT_EQ(run.find("GetPatchListFromLocalDB"), std::string::npos) << run;
    EXPECT_NE(run.find("Get 6 local patch(s)."), std::string::npos) << run;
    EXPECT_EQ(patchdb::PatchList().size(), 6u);
    EXPECT_NE(Log().find("GetPatchListFromLocalDB,431]Get 6 patch(s)", before.size()), std::string::npos);
}
