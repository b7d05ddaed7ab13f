// Patches by file name: the first record of a name answers, without regard to case, and
// the index follows the catalogue when records are added, read anew or replaced.
#include <gtest/gtest.h>

#include "download/file_name_index.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "patchdb/patchdb_fixture.h"
#include "platform/text.h"

namespace {

class FileNameIndexTest : public patchdbtest::PatchDbTest {
protected:
    PatchFileRecord* Add(const std::wstring& url, const std::wstring& kbid = L"KB100") {
        patchdb::PatchList().push_back(patchdbtest::MakeRecord(url, kbid));
        return patchdb::PatchList().back().get();
    }
    FileNameIndex index_;
};

TEST_F(FileNameIndexTest, FirstRecordOfANameAnswersWithoutRegardToCase) {
    PatchFileRecord* first = Add(L"http://a.example/x/Win-KB1.msu", L"KB1");
    Add(L"http://b.example/y/win-kb1.MSU", L"KB2");  // the same name again: the first keeps it
    PatchFileRecord* other = Add(L"http://a.example/x/kb3.exe", L"KB3");
    PatchFileRecord* wide = Add(L"http://a.example/x/补丁-KB4.msu", L"KB4");
    Add(L"no-slash", L"KB5");
    struct Case {
        const wchar_t* name;
        PatchFileRecord* expected;
    } cases[] = {
        {L"Win-KB1.msu", first}, {L"WIN-KB1.MSU", first}, {L"win-kb1.msu", first}, {L"kb3.EXE", other},
        {L"补丁-kb4.MSU", wide},   {L"kb9.msu", nullptr},   {L"", nullptr},          {L"no-slash", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(index_.Find(c.name), c.expected) << platform::WideToUtf8(c.name);
}

TEST_F(FileNameIndexTest, FollowsTheCatalogueWhenItChanges) {
    CreateDb();
    PatchFileRecord* one = Add(L"http://a.example/one.msu");
    EXPECT_EQ(index_.Find(L"one.msu"), one);
    EXPECT_EQ(index_.Find(L"two.msu"), nullptr);

    // A record added in place.
    PatchFileRecord* two = Add(L"http://a.example/two.msu", L"KB200");
    EXPECT_EQ(index_.Find(L"two.msu"), two);

    // The catalogue read anew from the database: the records there, at new addresses.
    PatchFileList stored;
    stored.push_back(patchdbtest::MakeRecord(L"http://a.example/three.msu", L"KB300"));
    ASSERT_EQ(patchdb::AddNewPath2DB(DbPath(), stored), 0);
    patchdb::PatchList().clear();
    ASSERT_EQ(patchdb::GetPatchListFromLocalDB(DbPath()), 0);
    ASSERT_EQ(patchdb::PatchList().size(), 1u);
    EXPECT_EQ(index_.Find(L"three.msu"), patchdb::PatchList().front().get());
    EXPECT_EQ(index_.Find(L"one.msu"), nullptr);

    // Records replaced one for one, as a merge may, and said so.
    patchdb::PatchList().front() = patchdbtest::MakeRecord(L"http://a.example/four.msu", L"KB400");
    patchdb::PatchListChanged();
    EXPECT_EQ(index_.Find(L"four.msu"), patchdb::PatchList().front().get());
    EXPECT_EQ(index_.Find(L"three.msu"), nullptr);
}

}  // namespace
