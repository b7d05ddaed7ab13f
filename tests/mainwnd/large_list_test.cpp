// A list of a whole catalogue: its rows are made from their records when they are asked
// for, yet read, change and tick as rows filled cell by cell do; a change survives however
// many other rows are read since; a downloaded row shows the state it had at the fill.
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <QImage>

#include "mainwnd/fill_list.h"
#include "mainwnd/vul_list_ctrl.h"

using namespace mainwnd;

namespace {

struct Catalogue {
    PatchFileList owned;
    PatchFileRefs refs;
    // Every third update is optional; sizes and systems vary with the number.
    explicit Catalogue(int n) {
        for (int i = 0; i < n; ++i) {
            auto r = std::make_unique<PatchFileRecord>();
            r->KB = std::make_shared<PatchKbRecord>();
            r->KB->KBID = L"KB" + std::to_wstring(100000 + i);
            r->KB->Name = L"安全更新 " + std::to_wstring(i);
            r->KB->Pubdate = L"2020-1-" + std::to_wstring(1 + i % 28);
            r->KB->Severity = i % 3 == 0 ? 0 : 2;
            r->OSName = i % 2 ? L"Win7,Win8" : L"WinXP";
            r->Size = int64_t{1000} * i;
            refs.push_back(r.get());
            owned.push_back(std::move(r));
        }
    }
};

std::wstring Text(const CVulListCtrl& list, int row, int cell) {
    const ListItem* item = list.Item(row);
    return item && cell < static_cast<int>(item->cells.size()) ? item->cells[static_cast<size_t>(cell)].text : L"<none>";
}

TEST(LargeList, RowsOfAHundredThousandPatchesReadAsFilled) {
    Catalogue c(100000);
    CVulListCtrl list(nullptr, 3210);
    list.resize(598, 305);
    FillList(list, c.refs, c.refs, ListTab::Undownloaded);
    // 66,666 high-risk rows after their header, then the optional header and 33,334 rows.
    ASSERT_EQ(list.GetItemCount(), 100002);
    EXPECT_EQ(Text(list, 0, 0), L"高危补丁(66666)");
    EXPECT_EQ(Text(list, 66667, 0), L"可选补丁(33334)");
    EXPECT_EQ(list.Item(66667)->flags, kRowHeader);
    // Row 50,000 holds the 50,000th high-risk update: number 74,999.
    EXPECT_EQ(list.GetItemData(50000), c.refs[74999]);
    EXPECT_EQ(Text(list, 50000, 0), L"安全更新 74999");
    EXPECT_EQ(Text(list, 50000, 1), L"KB174999");
    EXPECT_EQ(Text(list, 50000, 2), L"多系统");
    EXPECT_EQ(list.Item(50000)->cells[2].Tip(), L"Win7,Win8");
    EXPECT_EQ(Text(list, 50000, 3), L"71.52MB");
    EXPECT_EQ(Text(list, 50000, 4), L"2020-1-16");
    EXPECT_TRUE(list.IsTicked(50000));
    EXPECT_FALSE(list.IsTicked(100001));
    EXPECT_EQ(list.View()->DocRect(100001), (skin::Rect{0, 100001 * 32, list.View()->width(), 100002 * 32}));

    // A status and a tip given to a row stay with it, whatever is read meanwhile.
    list.SetStatus(50000, L"下载失败");
    list.SetCellTip(50000, 4, L"连接超时");
    for (int row = 0; row < 1000; ++row) list.Item(row);
    QImage buffer(list.View()->size(), QImage::Format_ARGB32_Premultiplied);
    list.View()->ScrollTo(50000 * 32);
    list.View()->DrawItems(buffer, {0, 0, buffer.width(), buffer.height()});
    EXPECT_EQ(Text(list, 50000, 4), L"下载失败");
    EXPECT_EQ(list.Item(50000)->cells[4].Tip(), L"连接超时");
    EXPECT_EQ(Text(list, 50000, 0), L"安全更新 74999");
    EXPECT_EQ(Text(list, 50001, 4), L"2020-1-18");

    // Unticking all and ticking all reach every row.
    list.UncheckAll();
    EXPECT_FALSE(list.IsTicked(1));
    list.CheckAll();
    EXPECT_TRUE(list.IsTicked(100001));
    EXPECT_FALSE(list.IsTicked(66667));
}

TEST(LargeList, OnlyHighRiskPatchesMakeOneGroup) {
    Catalogue c(3);
    c.refs.erase(c.refs.begin());  // update 0 is the optional one
    CVulListCtrl list(nullptr, 3210);
    FillList(list, c.refs, c.refs, ListTab::Undownloaded);
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(Text(list, 0, 0), L"高危补丁(2)");
    EXPECT_EQ(list.GetItemData(1), c.refs[0]);
    EXPECT_EQ(list.GetItemData(2), c.refs[1]);
    EXPECT_TRUE(list.IsTicked(1) && list.IsTicked(2));
}

TEST(LargeList, DownloadedRowShowsTheStateOfTheFill) {
    Catalogue c(2);
    c.refs[0]->State = kStateDownloaded | kStateInKbDirNoStore;
    c.refs[1]->State = kStateDownloaded | kStateInKbDirNotInStore;
    CVulListCtrl list(nullptr, 3211);
    FillList(list, c.refs, {}, ListTab::Downloaded);
    // Update 1 is high-risk (row 1), update 0 optional (row 3). The first gets bit 4 later:
    // its row says what it said at the fill until a refill reads the state again.
    c.refs[0]->State.fetch_or(kStateInStore);
    EXPECT_EQ(Text(list, 1, 4), L"未更新");
    EXPECT_EQ(Text(list, 3, 4), L"-");
    FillList(list, c.refs, {}, ListTab::Downloaded);
    EXPECT_EQ(Text(list, 3, 4), L"已更新");
}

}  // namespace
