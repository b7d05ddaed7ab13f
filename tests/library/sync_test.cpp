// Synchronization against a library published by patchlib on a local HTTP server.
#include <sys/stat.h>
#include <unistd.h>

#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "platform/text.h"
#include "shell/nuv_global_config.h"
#include "sync_fixture.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

std::vector<std::string> Urls(int from, int to, const std::string& prefix = "http://dl.example.com/p/kb") {
    std::vector<std::string> urls;
    for (int i = from; i < to; ++i) urls.push_back(prefix + std::to_string(i) + ".msu");
    return urls;
}

std::vector<std::wstring> Wide(std::vector<std::string> urls) {
    std::vector<std::wstring> out;
    for (auto& u : urls) out.push_back(platform::Utf8ToWide(u));
    std::sort(out.begin(), out.end());
    return out;
}

bool Has(const std::string& log, const std::string& line) { return log.find("]" + line + "\r\n") != std::string::npos; }

}  // namespace

TEST_F(SyncTest, StandAloneFirstRunInsertsTheWholeLibrary) {
    Publish(Urls(0, 3));
    ASSERT_EQ(logic.MainSynchron(), 0);
    EXPECT_EQ(statuses.codes, (std::vector<int>{2, 16, 7, 19, 20, 21, 21, 22, 13, 13, 13, 24, 3}));
    EXPECT_EQ(statuses.progress[6], std::make_pair(2, 2));    // second data file of two
    EXPECT_EQ(statuses.progress[10], std::make_pair(3, 3));   // third record inserted
    EXPECT_EQ(patchdb::PatchList().size(), 3u);
    EXPECT_EQ(StoredUrls(), Wide(Urls(0, 3)));
    EXPECT_TRUE(logic.DataFileUpdated());
    // The data files are installed beside the program and the list's checksums match them.
    EXPECT_EQ(ReadFile(tmp / "app/system.dat").substr(0, 4), "HLKB");
    const std::string log = Log();
    for (const char* line : {"Undetected SC environment.", "network is alive.", "Get config 2 element(s)",
                             "expiredPatchList.size() = 0", "diffPatchList.size() = 3", "synchronize full patch success."})
        EXPECT_TRUE(Has(log, line)) << line;
    EXPECT_NE(ReadFile(tmp / "app/Config.INI").find("syndate="), std::string::npos);
}

TEST_F(SyncTest, TheSixtyPercentRule) {
    Publish(Urls(0, 10));
    ASSERT_EQ(logic.MainSynchron(), 0);
    ASSERT_EQ(StoredUrls().size(), 10u);

    // 6 of 10 is taken for a broken library: nothing changes.
    NuvPatchLibraryLogic second;
    Publish(Urls(0, 6));
    ASSERT_EQ(second.MainSynchron(), 0);
    EXPECT_TRUE(Has(Log(), "the size of new PatchList is exception."));
    EXPECT_EQ(StoredUrls(), Wide(Urls(0, 10)));

    // 7 proceeds: three expire.
    NuvPatchLibraryLogic third;
    Publish(Urls(0, 7));
    ASSERT_EQ(third.MainSynchron(), 0);
    EXPECT_TRUE(Has(Log(), "expiredPatchList.size() = 3"));
    EXPECT_EQ(StoredUrls(), Wide(Urls(0, 7)));
    EXPECT_EQ(patchdb::PatchList().size(), 7u);
}

TEST_F(SyncTest, EqualSizesWithoutUpdatedFilesChangeNothing) {
    Publish(Urls(0, 3));
    ASSERT_EQ(logic.MainSynchron(), 0);
    WriteFile(tmp / "app/Config.INI", ReadFile(tmp / "app/Config.INI") + "");  // keep
    // Another library of the same size, installed by hand and served unchanged: no data
    // file needs an update in this process, so equal sizes mean "unchanged".
    Publish(Urls(10, 13));
    WriteFile(tmp / "app/system.dat", patchlib::BuildDataFile(CatalogueXml(Urls(10, 13)), 0x5A));
    patchdb::PatchList().clear();
    NuvPatchLibraryLogic second;  // a later process finds them current
    ASSERT_EQ(second.MainSynchron(), 0);
    EXPECT_FALSE(second.DataFileUpdated());
    EXPECT_TRUE(Has(Log(), "the size of new PatchList is equal to old."));
    EXPECT_EQ(StoredUrls(), Wide(Urls(0, 3)));
}

TEST_F(SyncTest, CaseDifferingUrlIsNeitherExpiredNorInserted) {
    Publish({"http://dl.example.com/p/KB1.msu", "http://dl.example.com/p/kb2.msu"});
    ASSERT_EQ(logic.MainSynchron(), 0);
    NuvPatchLibraryLogic second;
    Publish({"http://dl.example.com/p/kb1.msu", "http://dl.example.com/p/kb2.msu", "http://dl.example.com/p/kb3.msu"});
    ASSERT_EQ(second.MainSynchron(), 0);
    const std::string log = Log();
    EXPECT_TRUE(Has(log, "expiredPatchList.size() = 0"));
    EXPECT_TRUE(Has(log, "diffPatchList.size() = 1"));
    EXPECT_EQ(StoredUrls(), (std::vector<std::wstring>{L"http://dl.example.com/p/KB1.msu", L"http://dl.example.com/p/kb2.msu",
                                                       L"http://dl.example.com/p/kb3.msu"}));
}

TEST_F(SyncTest, ARequestedUrlTheLibraryLearnsLater) {
    Publish(Urls(0, 2));
    ASSERT_EQ(logic.MainSynchron(), 0);
    // An endpoint asked for a file the catalogue does not know: it is remembered.
    ASSERT_EQ(patchdb::SetSmartFlag(db, {L"HTTP://dl.example.com/p/kb5.msu"}), 0);
    std::vector<std::wstring> unknown;
    patchdb::GetUnknownUrls(db, unknown);
    ASSERT_EQ(unknown.size(), 1u);

    NuvPatchLibraryLogic second;
    second.SetCallback(&statuses);
    statuses.codes.clear();
    Publish(Urls(0, 6));
    ASSERT_EQ(second.MainSynchron(), 0);
    EXPECT_EQ(statuses.Count(23), 1);
    bool found = false;
    for (const auto& r : patchdb::PatchList())
        if (r->DownURL == L"http://dl.example.com/p/kb5.msu") {
            found = true;
            EXPECT_EQ(r->Category & kCategoryRequested, kCategoryRequested);
        } else {
            EXPECT_EQ(r->Category & kCategoryRequested, 0u) << r->DownURL.Ansi();
        }
    EXPECT_TRUE(found);
    unknown.clear();
    patchdb::GetUnknownUrls(db, unknown);
    EXPECT_TRUE(unknown.empty());
}

TEST_F(SyncTest, UnusableDatabaseStopsEverything) {
    // A database that cannot be created: its name leads into a folder that does not exist.
    ASSERT_EQ(symlink((tmp / "nowhere/kpatch.db").c_str(), (tmp / "app/kpatch.db").c_str()), 0);
    Publish(Urls(0, 2));
    EXPECT_EQ(logic.MainSynchron(), 5);
    EXPECT_EQ(statuses.codes, (std::vector<int>{2, 4}));
    EXPECT_EQ(server.RequestCount(), 0);
}

TEST_F(SyncTest, UnreachableLibraryKeepsTheCatalogue) {
    // Nothing published: the probe gets 404.
    EXPECT_EQ(logic.MainSynchron(), 0);
    EXPECT_EQ(statuses.codes, (std::vector<int>{2, 16, 3}));
    const std::string log = Log();
    EXPECT_TRUE(Has(log, "network is unavailble."));
    EXPECT_FALSE(Has(log, "synchronize full patch success."));
}
