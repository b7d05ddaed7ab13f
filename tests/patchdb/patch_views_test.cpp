/*
 * Checks which records the undownloaded and filtered views select and in what order, and how the
 * filter criteria are reached as settings. Tests fill the global PatchList directly, set the
 * global FilterCriteria and compare the URLs of the returned view; no test here goes through the
 * database. A record has to pass the tests for scope, system or Office, date range and keyword,
 * and hidden records stay out. Because a view holds plain record addresses, it is turned into URLs
 * before the list changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>

#include "patchdb/filter_criteria.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_views.h"
#include "patchdb_fixture.h"
#include "shell/setting_store.h"

namespace patchdbtest {
namespace {

using patchdb::FilterCriteria;
using patchdb::PatchList;

class PatchViewsTest : public PatchDbTest {
protected:
    void SetUp() override {
        PatchDbTest::SetUp();
        // The criteria are global and would carry over from one test to the next, so each test
        // starts from the default values.
        patchdb::SetFilterCriteria(FilterCriteria{});
    }
    // The KBID is built from the URL, which gives each record an update of its own, so changing
    // its date or title affects no other record. The returned reference stays valid while more
    // records are added, because the list stores pointers.
    PatchFileRecord& Add(const std::wstring& url, const std::wstring& os, uint32_t category, const std::wstring& date,
                         uint32_t state = 0) {
        PatchList().push_back(MakeRecord(url, L"KB" + url, category, state));
        PatchList().back()->OSName = os;
        PatchList().back()->KB->Pubdate = date;
        return *PatchList().back();
    }
    static std::vector<std::wstring> Urls(const PatchFileRefs& view) {
        std::vector<std::wstring> urls;
        for (auto* r : view) urls.push_back(r->DownURL);
        return urls;
    }
    // Scope 0 switches off the default limit to requested patches. The other criteria keep their
    // start values: every system bit, Office included, no dates and no keyword.
    static FilterCriteria Everything() {
        FilterCriteria c;
        c.FilterScope = 0;
        return c;
    }
};

constexpr uint32_t kOs = kCategoryOs, kReq = kCategoryOs | kCategoryRequested;

TEST_F(PatchViewsTest, UndownloadedViewLeavesOutHiddenAndDownloaded) {
    Add(L"a", L"Win7", kOs, L"2017-01-01");
    Add(L"b", L"Win7", kOs | kCategoryHidden, L"2017-01-01");
    // The downloaded bit is enough to leave a record out, whatever other state bits are set.
    Add(L"c", L"Win7", kOs, L"2017-01-01", kStateDownloaded | kStateInStore);
    Add(L"d", L"Win7", kOs, L"2017-01-01", kStateInKbDirNoStore);
    EXPECT_EQ(Urls(patchdb::GetUndownloadedView()), (std::vector<std::wstring>{L"a", L"d"}));
}

TEST_F(PatchViewsTest, StartValuesShowRequestedPatchesOfEverySystemAndOffice) {
    Add(L"req-os", L"WinXP", kReq, L"2017-01-01");
    Add(L"req-office", L"", kReq | kCategoryOffice, L"2017-01-02");
    Add(L"not-requested", L"Win7", kOs, L"2017-01-03");
    // The record with the later date comes first, although it was added second.
    EXPECT_EQ(Urls(patchdb::GetFilteredView()), (std::vector<std::wstring>{L"req-office", L"req-os"}));
}

TEST_F(PatchViewsTest, EachSystemBitMatchesItsNamesOnly) {
    struct Case {
        int bit;
        const wchar_t* os;
        bool matches;
    };
    // The system name is compared as a whole and with case, not searched for parts. So
    // "Win2008,Win2008R2" belongs to 0x0020 and not to 0x0008, and "Win8,Win8.1" does not match
    // 0x0040. 0x8000 lies outside the default mask 0x7FFF and selects nothing.
    const Case cases[] = {
        {0x0001, L"WinXP", true},          {0x0002, L"Win2003", true},          {0x0004, L"Vista", true},
        {0x0008, L"Win2008", true},        {0x0008, L"Win2008,Win2008R2", false}, {0x0008, L"Win2008R2", false},
        {0x0010, L"Win7,Win2008R2", true}, {0x0020, L"Win2008,Win2008R2", true}, {0x0040, L"Win8", true},
        {0x0040, L"Win8.1", false},        {0x0040, L"Win8,Win8.1", false},    {0x0080, L"Win2012", true},
        {0x0080, L"Win2012R2", false},     {0x0100, L"Win8.1", true},          {0x0200, L"Win2012R2", true},
        {0x0400, L"Win10", true},          {0x0800, L"Win2016", true},         {0x1000, L"Win2019", true},
        {0x2000, L"Win11", true},          {0x4000, L"Win2022", true},         {0x0010, L"win7", false},
        {0x0400, L"Win7", false},          {0x8000, L"Win7", false},
    };
    for (const auto& c : cases) {
        // The list is emptied for each case, so the view size can only be 0 or 1.
        PatchList().clear();
        Add(L"u", c.os, kOs, L"2017-01-01");
        FilterCriteria criteria = Everything();
        criteria.FilterOsMask = c.bit;
        patchdb::SetFilterCriteria(criteria);
        EXPECT_EQ(patchdb::GetFilteredView().size(), c.matches ? 1u : 0u) << std::hex << c.bit << " " << c.os;
    }
}

TEST_F(PatchViewsTest, OfficePatchesPassTheSystemTestAndFollowTheOfficeFlag) {
    Add(L"office", L"", kOs | kCategoryOffice, L"2017-01-01");
    Add(L"xp", L"WinXP", kOs, L"2017-01-01");
    FilterCriteria criteria = Everything();
    // This bit excludes WinXP, while the Office record passes without any system name.
    criteria.FilterOsMask = 0x0010;
    patchdb::SetFilterCriteria(criteria);
    EXPECT_EQ(Urls(patchdb::GetFilteredView()), std::vector<std::wstring>{L"office"});
    // Of the start value 3, bit 2 lets Office patches through. With only 1 left the Office record
    // goes, and the mask still keeps the WinXP one out.
    criteria.FilterFlags = 1;
    patchdb::SetFilterCriteria(criteria);
    EXPECT_TRUE(patchdb::GetFilteredView().empty());
    criteria.FilterOsMask = 0;  // no system at all: only Office could pass
    criteria.FilterFlags = 2;
    patchdb::SetFilterCriteria(criteria);
    EXPECT_EQ(Urls(patchdb::GetFilteredView()), std::vector<std::wstring>{L"office"});
}

TEST_F(PatchViewsTest, DatesAreNormalisedAndBothEndsIncluded) {
    // Compared as raw text this date would fall after 2017-12-31, because '3' sorts above '1'.
    // Padded to 2017-03-14 it lies inside the range.
    Add(L"in", L"Win7", kOs, L"2017-3-14");
    Add(L"first-day", L"Win7", kOs, L"2017-1-1");
    Add(L"last-day", L"Win7", kOs, L"2017-12-31");
    Add(L"before", L"Win7", kOs, L"2016-12-31");
    Add(L"after", L"Win7", kOs, L"2018-01-01");
    FilterCriteria criteria = Everything();
    criteria.FilterDateFrom = L"2017-01-01";
    criteria.FilterDateTo = L"2017-12-31";
    patchdb::SetFilterCriteria(criteria);
    auto urls = Urls(patchdb::GetFilteredView());
    // The view comes in date order; sorting by name leaves only membership to be compared.
    std::sort(urls.begin(), urls.end());
    EXPECT_EQ(urls, (std::vector<std::wstring>{L"first-day", L"in", L"last-day"}));

    criteria.FilterDateTo.clear();  // one end alone: no date test
    patchdb::SetFilterCriteria(criteria);
    EXPECT_EQ(patchdb::GetFilteredView().size(), 5u);
}

TEST(PatchFilter, DateNormalisationReadsAndWritesAsTheCLibraryDoes) {
    const wchar_t* dates[] = {L"2017-3-14", L"2017-03-14", L"2017-12-31", L" 2017- 3- 4", L"2017/3/14", L"",
                              L"abc",       L"-5-1-1",     L"2017-3",     L"2017-3-14T10:00", L"+2017-+3-+4",
                              L"12345-123-7", L"2017--3-14", L"2017-3-x"};
    for (const wchar_t* date : dates) {
        // Fields that the scan does not reach keep these zeros: "2017-3" becomes 2017-03-00 and
        // "abc" becomes 0000-00-00.
        int y = 0, m = 0, d = 0;
        std::swscanf(date, L"%d-%d-%d", &y, &m, &d);
        wchar_t expected[64];
        // The padding counts a minus sign as part of the width, so year -5 is written as -005. The
        // buffer is ample for three ints of up to 11 characters.
        std::swprintf(expected, 64, L"%04d-%02d-%02d", y, m, d);
        EXPECT_EQ(patchdb::NormalisedPubdate(date), expected) << testing::PrintToString(std::wstring(date));
    }
}

TEST_F(PatchViewsTest, KeywordSearchesKbidAndTitleIgnoringCase) {
    Add(L"1", L"Win7", kOs, L"2017-01-01").KB->KBID = L"KB4012212";
    Add(L"2", L"Win7", kOs, L"2017-01-01").KB->Name = L"Security Update for Internet Explorer";
    Add(L"3", L"Win7", kOs, L"2017-01-01");
    FilterCriteria criteria = Everything();
    // Matches inside KB4012212 in spite of the lower case; the KBIDs of the other two records are
    // KB2 and KB3.
    criteria.FilterKeyword = L"kb40";
    patchdb::SetFilterCriteria(criteria);
    EXPECT_EQ(Urls(patchdb::GetFilteredView()), std::vector<std::wstring>{L"1"});
    criteria.FilterKeyword = L"INTERNET";
    patchdb::SetFilterCriteria(criteria);
    EXPECT_EQ(Urls(patchdb::GetFilteredView()), std::vector<std::wstring>{L"2"});
}

TEST_F(PatchViewsTest, SortedByStoredDateTextLatestFirst) {
    Add(L"dec", L"Win7", kOs, L"2017-12-01");
    Add(L"mar", L"Win7", kOs, L"2017-3-14");  // "3" sorts after "1": the text, not the date, decides
    Add(L"jan", L"Win7", kOs, L"2018-01-01");
    // The latest date of all, so it would lead the view if hidden records were let in.
    Add(L"hidden", L"Win7", kOs | kCategoryHidden, L"2019-01-01");
    patchdb::SetFilterCriteria(Everything());
    EXPECT_EQ(Urls(patchdb::GetFilteredView()), (std::vector<std::wstring>{L"jan", L"mar", L"dec"}));
}

// The order of a stable sort by the date text, greatest first, over dates repeated across many
// records and updates, dates alike in their first twelve characters, and dates that are not
// ASCII (compared as wide text).
TEST_F(PatchViewsTest, SortedAsAStableSortOfTheDateTextOrdersThem) {
    // Two entries differ only by a trailing blank; the longer text counts as greater, so they must
    // not be treated as equal.
    const std::vector<std::wstring> dates{L"2017-3-14", L"2017-12-01", L"2018-01-01", L"2018-01-01 10:00:00",
                                          L"2018-01-01 09:00:00", L"", L"二〇一七年", L"2017-3-14 ", L"二〇一八年"};
    for (int i = 0; i < 3000; ++i) {
        // Runs of three records share an update (and so its date record), as a catalogue's files do.
        if (i % 3 != 0) {
            PatchList().push_back(MakeRecord(L"u" + std::to_wstring(i)));
            PatchList().back()->OSName = L"Win7";
            // The new record is already at the end, so size() - 2 is the one before it. Taking its
            // update twice in a row gives all three records of a run the same one.
            PatchList().back()->KB = PatchList()[PatchList().size() - 2]->KB;
        } else {
            // Only multiples of 3 get here, and 7 * i % 9 alone would then yield just 0, 3 and 6.
            // Adding i / 11 shifts the index so that other dates occur too.
            Add(L"u" + std::to_wstring(i), L"Win7", kOs, dates[(i * 7 + i / 11) % dates.size()]);
        }
    }
    PatchFileRefs expected = RecordAddresses(PatchList());
    std::stable_sort(expected.begin(), expected.end(), [](const PatchFileRecord* a, const PatchFileRecord* b) {
        // The swapped operands put the greatest text first. Equal dates compare false both ways,
        // so a stable sort keeps them in list order, which the view must do as well.
        return b->KB->Pubdate.Wide() < a->KB->Pubdate.Wide();
    });
    patchdb::SetFilterCriteria(Everything());
    EXPECT_EQ(Urls(patchdb::GetFilteredView()), Urls(expected));
}

TEST_F(PatchViewsTest, CriteriaAreSettingsZeroToFive) {
    patchdb::RegisterFilterSettings();
    auto& store = SettingStore::Instance();
    SettingValue value;
    store.Get(1, 0, value);
    // std::get throws if the value holds another type, so these lines check the type of a setting
    // along with its default.
    EXPECT_EQ(std::get<int>(value), 4);
    store.Get(1, 1, value);
    EXPECT_EQ(std::get<int>(value), 0x7FFF);
    store.Get(1, 4, value);
    EXPECT_EQ(std::get<int>(value), 3);
    store.Get(1, 5, value);
    EXPECT_EQ(std::get<std::wstring>(value), L"");

    EXPECT_EQ(store.Set(0, 0, 0), 1);
    store.Set(0, 1, 0x0010);
    store.Set(0, 2, std::wstring(L"2017-01-01"));
    store.Set(0, 3, std::wstring(L"2017-12-31"));
    store.Set(0, 4, 1);
    store.Set(0, 5, std::wstring(L"kb"));
    // The mask must still be 0x0010 afterwards; a text value neither replaces nor resets it.
    store.Set(0, 1, std::wstring(L"not a number"));  // wrong type: ignored
    FilterCriteria c = patchdb::GetFilterCriteria();
    EXPECT_EQ(c.FilterScope, 0);
    EXPECT_EQ(c.FilterOsMask, 0x0010);
    EXPECT_EQ(c.FilterDateFrom, L"2017-01-01");
    EXPECT_EQ(c.FilterDateTo, L"2017-12-31");
    EXPECT_EQ(c.FilterFlags, 1);
    EXPECT_EQ(c.FilterKeyword, L"kb");
    // Reading back through the store shows that settings and criteria are the same state and not
    // two copies that could drift apart.
    store.Get(1, 3, value);
    EXPECT_EQ(std::get<std::wstring>(value), L"2017-12-31");
}

}  // namespace
}  // namespace patchdbtest
