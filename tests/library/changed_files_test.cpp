// Synchronizations against a library whose data files changed: a new data file is read as
// it is installed, the files before it in the list are read then, and what comes out is
// what reading every file in list order gives.
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "library/catalogue_parts.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/process.h"
#include "sync_fixture.h"

using testsupport::ReadFile;

namespace {

// The catalogue's records by URL, read afresh from the database.
std::map<std::wstring, std::wstring> OsNamesByUrl(const std::wstring& db) {
    patchdb::PatchList().clear();
    patchdb::GetPatchListFromLocalDB(db);
    std::map<std::wstring, std::wstring> names;
    for (const auto& r : patchdb::PatchList()) names[r->DownURL] = r->OSName;
    return names;
}

const std::string kA = "http://x/a.msu", kB = "http://x/b.msu", kN = "http://x/n.msu", kO = "http://x/o.msu";

}  // namespace

class ChangedFilesTest : public SyncTest {
protected:
    void PublishBoth(const std::string& system, const std::string& office) {
        std::string error;
        ASSERT_TRUE(patchlib::Publish({{"system.dat", system, 0x5A}, {"office.dat", office, 0x21}}, {},
                                      tmp.wpath() + L"server", error))
            << error;
    }
};

// The system file is unchanged and lists an address the catalogue lost; the office file
// changed and lists it too. Reading the office file as it is installed reads the system
// file first, so the address's record is built from the system file's entry and takes the
// office file's names after it.
TEST_F(ChangedFilesTest, AFileBeforeANewOneIsReadFirst) {
    const std::string system = CatalogueXml({kA, kN}, "win7");
    PublishBoth(system, CatalogueXml({kO}, "win10"));
    ASSERT_EQ(logic.MainSynchron(), 0);
    Sql(db, "DELETE FROM HostSysLeakScanInfo WHERE Bulletin_url = '" + kN + "'");

    PublishBoth(system, CatalogueXml({kO, kN}, "win10"));
    for (bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory ? "catalogue in memory" : "catalogue in the database");
        patchdb::PatchList().clear();
        if (inMemory) patchdb::GetPatchListFromLocalDB(db);
        NuvPatchLibraryLogic later;
        ASSERT_EQ(later.MainSynchron(), 0);
        EXPECT_EQ(later.LastSyncFailure(), SyncFailure::None);
        const auto names = OsNamesByUrl(db);
        ASSERT_EQ(names.size(), 3u);
        EXPECT_EQ(names.at(platform::Utf8ToWide(kN)),
                  names.at(platform::Utf8ToWide(kA)) + L"," + names.at(platform::Utf8ToWide(kO)));
        // Again from a library where the office file lists the address without it.
        PublishBoth(system, CatalogueXml({kO}, "win10"));
        NuvPatchLibraryLogic back;
        ASSERT_EQ(back.MainSynchron(), 0);
        Sql(db, "DELETE FROM HostSysLeakScanInfo WHERE Bulletin_url = '" + kN + "'");
        PublishBoth(system, CatalogueXml({kO, kN}, "win10"));
    }
}

// A new system file that breaks in a later part stays out; the reading starts again with
// the installed one, and the office file that did change is merged.
TEST_F(ChangedFilesTest, ANewFileBrokenInAPartLeavesTheReadingToTheInstalledOne) {
    PublishBoth(CatalogueXml({kA}, "win7"), CatalogueXml({kO}, "win10"));
    ASSERT_EQ(logic.MainSynchron(), 0);
    const std::string installed = ReadFile(tmp / "app/system.dat");

    std::string broken = CatalogueXml({kA, kB, kN}, "win7");
    broken.replace(broken.rfind("</DownURL>"), 10, "</DownUrl>");
    PublishBoth(broken, CatalogueXml({kO, kN}, "win10"));
    library::SetCataloguePartBytes(1);
    NuvPatchLibraryLogic later;
    const int result = later.MainSynchron();
    library::SetCataloguePartBytes(size_t{8} << 20);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ReadFile(tmp / "app/system.dat"), installed);
    EXPECT_NE(Log().find("does not read as a catalogue; the installed one stays"), std::string::npos);
    EXPECT_EQ(StoredUrls(), (std::vector<std::wstring>{L"http://x/a.msu", L"http://x/n.msu", L"http://x/o.msu"}));
}

// A new office file read but not installed (a folder stands where it goes) must not reach
// the catalogue: the reading starts again from the files as they are, and the folder does
// not read.
TEST_F(ChangedFilesTest, AFileReadButNotInstalledDoesNotCount) {
    PublishBoth(CatalogueXml({kA}, "win7"), CatalogueXml({kO}, "win10"));
    ASSERT_EQ(logic.MainSynchron(), 0);
    ASSERT_EQ(unlink((tmp / "app/office.dat").c_str()), 0);
    ASSERT_EQ(mkdir((tmp / "app/office.dat").c_str(), 0755), 0);

    PublishBoth(CatalogueXml({kA}, "win7"), CatalogueXml({kO, kN}, "win10"));
    NuvPatchLibraryLogic later;
    ASSERT_EQ(later.MainSynchron(), 0);
    EXPECT_NE(later.LastSyncFailure(), SyncFailure::None);
    EXPECT_NE(Log().find("Cannot install office.dat"), std::string::npos);
    EXPECT_EQ(StoredUrls(), (std::vector<std::wstring>{L"http://x/a.msu", L"http://x/o.msu"}));
}
