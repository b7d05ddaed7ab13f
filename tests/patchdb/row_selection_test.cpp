// Reading only the rows a command needs gives the records a whole reading gives for them:
// the same rows, and each update's text from its first row.
#include <gtest/gtest.h>

#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "patchdb/row_selection.h"
#include "patchdb_fixture.h"
#include "platform/text.h"

namespace patchdbtest {
namespace {

using patchdb::PatchList;

class RowSelectionTest : public PatchDbTest {
protected:
    void SetUp() override {
        PatchDbTest::SetUp();
        CreateDb();
        const char* rows[][5] = {
            // url, KBID, title, Category, State
            {"http://x/1.exe", "KB7", "Security update for Windows", "1", "0"},
            {"http://x/2.exe", "KB7", "other text", "5", "0"},
            {"http://x/3.exe", "kb8", "Office fix", "2", "1"},
            {"http://x/4.exe", "KB9", "Some 100% fix_x", "12", "3"},
            {"http://X/5.exe", "KB10", "Windows kernel", "1", "0"},
            {"http://x/6.exe", "KB11", "1000 fixes, fixax", "20", "17"},
        };
        for (const auto& r : rows)
            Sql(DbFile(), std::string("INSERT INTO HostSysLeakScanInfo (Bulletin_url, KBID, Name, Issueddate, Severity, "
                                      "OSName, OSSpID, Category, State, OffiName, Size) VALUES ('") +
                              r[0] + "', '" + r[1] + "', '" + r[2] + "', '2017-3-14', 4, 'Win7', 2, " + r[3] + ", " +
                              r[4] + ", '', 10)");
    }

    // The loaded records as "url title" in list order.
    std::vector<std::string> Load(const patchdb::RowSelection& selection) {
        PatchList().clear();
        EXPECT_EQ(patchdb::GetPatchListFromLocalDB(DbPath(), selection), 0);
        std::vector<std::string> seen;
        for (const auto& r : PatchList())
            seen.push_back(platform::WideToUtf8(r->DownURL.Wide()) + " " + platform::WideToUtf8(r->KB->Name.Wide()));
        PatchList().clear();
        return seen;
    }
};

TEST_F(RowSelectionTest, SelectionsReadTheirRowsWithTheirUpdatesFirstRow) {
    const std::string one = "http://x/1.exe Security update for Windows", two = "http://x/2.exe Security update for Windows",
                      three = "http://x/3.exe Office fix", four = "http://x/4.exe Some 100% fix_x",
                      five = "http://X/5.exe Windows kernel", six = "http://x/6.exe 1000 fixes, fixax";
    struct Case {
        const char* name;
        patchdb::RowSelection selection;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"everything", {}, {one, two, three, four, five, six}},
        {"KB numbers in any case", patchdb::RowsOfKbids({"kb7", "KB8"}), {one, two, three}},
        {"no KB number", patchdb::RowsOfKbids({}), {}},
        {"an address exactly", patchdb::RowsOfUrls({"http://x/5.exe"}), {}},
        {"an address in any case", patchdb::RowsOfUrlsAnyCase({"http://x/5.exe"}), {five}},
        // The second file of KB7 is requested: the update's first row comes along for its text.
        {"requested", patchdb::RowsWithCategory(kCategoryRequested), {one, two, four, six}},
        {"downloaded", patchdb::RowsWithState(kStateDownloaded), {three, four, six}},
        {"wildcards are plain text", patchdb::RowsMentioning("100%"), {four}},
        {"an underscore too", patchdb::RowsMentioning("fix_x"), {four}},
        {"keyword in any case, KB number or title", patchdb::RowsMentioning("WINDOWS"), {one, two, five}},
        {"keyword in the KB number", patchdb::RowsMentioning("kb1"), {five, six}},
        {"non-ASCII keyword reads everything", patchdb::RowsMentioning("\xE5\xAE\x89"), {one, two, three, four, five, six}},
        {"either", patchdb::AnyOf(patchdb::RowsOfKbids({"KB8"}), patchdb::RowsOfUrls({"http://x/6.exe"})), {three, six}},
        {"both", patchdb::AllOf(patchdb::RowsWithState(kStateDownloaded), patchdb::RowsWithCategory(kCategoryHidden)),
         {four}},
    };
    for (const Case& c : cases) EXPECT_EQ(Load(c.selection), c.expected) << c.name;
}

TEST_F(RowSelectionTest, CatalogueIsCountedWithoutItsRows) {
    patchdb::CatalogueCounts counts;
    ASSERT_EQ(patchdb::CountCatalogue(DbPath(), counts), 0);
    EXPECT_EQ(counts.rows, 6);
    EXPECT_EQ(counts.undownloaded, 3);  // 1, 2 and 5: 4 is hidden and downloaded, 3 and 6 downloaded
    EXPECT_EQ(patchdb::CountCatalogue(dir_.wpath() + L"missing.db", counts), 2);
}

}  // namespace
}  // namespace patchdbtest

namespace patchdbtest {
namespace {

// The catalogue a record at a time comes in the order, and with the texts, of the list
// read whole and sorted for the "not downloaded" tab.
TEST_F(RowSelectionTest, CatalogueStreamsInTheListsOrder) {
    const char* rows[][3] = {
        // url, KBID, date: equal dates, a KB number whose later rows carry other dates, a URL twice
        {"http://y/1.exe", "KB20", "2020-1-5"}, {"http://y/2.exe", "KB21", "2021-3-1"},
        {"http://y/3.exe", "KB20", "2030-1-1"}, {"http://y/4.exe", "KB22", "2020-1-5"},
        {"http://y/2.exe", "KB23", "2040-1-1"}, {"http://y/5.exe", "kb21", "2019-1-1"},
    };
    for (const auto& r : rows)
        Sql(DbFile(), std::string("INSERT INTO HostSysLeakScanInfo (Bulletin_url, KBID, Name, Issueddate, Severity, OSName, "
                                  "OSSpID, Category, State, OffiName, Size) VALUES ('") +
                          r[0] + "', '" + r[1] + "', 'n', '" + r[2] + "', 1, 'Win7', 0, 1, 0, '', 1)");
    PatchList().clear();
    ASSERT_EQ(patchdb::GetPatchListFromLocalDB(DbPath()), 0);
    std::vector<PatchFileRecord*> sorted = RecordAddresses(PatchList());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](auto* a, auto* b) { return b->KB->Pubdate.Ansi() < a->KB->Pubdate.Ansi(); });
    std::vector<std::string> whole, streamed;
    auto line = [](const PatchFileRecord& r) {
        return r.DownURL.Ansi() + " " + r.KB->KBID.Ansi() + " " + r.KB->Pubdate.Ansi() + " " + r.KB->Name.Ansi();
    };
    for (auto* r : sorted) whole.push_back(line(*r));
    PatchList().clear();
    ASSERT_EQ(patchdb::ForEachLatestFirst(DbPath(), [&](const PatchFileRecord& r) { streamed.push_back(line(r)); }), 0);
    EXPECT_EQ(streamed, whole);
    EXPECT_EQ(streamed.size(), 11u);  // the fixture's six and five more: one URL came twice
}

}  // namespace
}  // namespace patchdbtest
