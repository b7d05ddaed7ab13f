// FillList: the groups and their order, the cells of a patch row, and the texts of an
// empty list.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "mainwnd/fill_list.h"
#include "mainwnd/vul_list_ctrl.h"

using namespace mainwnd;

namespace {

// `owned` keeps the records alive and `refs` lists the same records in the same order. Each record
// sits behind its own pointer, so growing `owned` never moves it and the addresses in `refs` stay
// valid. List rows hand these addresses back through GetItemData, so declare a Records before the
// list that shows it and it is destroyed after it.
struct Records {
    PatchFileList owned;
    PatchFileRefs refs;
    PatchFileRecord* Add(const std::wstring& kbid, int severity, std::wstring os = L"Win7", std::wstring office = L"",
                         int64_t size = 1000) {
        auto r = std::make_unique<PatchFileRecord>();
        r->KB = std::make_shared<PatchKbRecord>();
        r->KB->KBID = kbid;
        r->KB->Name = L"Update " + kbid;
        r->KB->Pubdate = L"2020-01-02";
        r->KB->Severity = severity;
        r->OSName = os;
        r->OffiName = office;
        r->Size = size;
        // The address has to be taken before the move below, which leaves `r` empty; that is also
        // why the function returns `refs.back()` and not `r`.
        refs.push_back(r.get());
        owned.push_back(std::move(r));
        return refs.back();
    }
};

std::wstring CellText(const CVulListCtrl& list, int row, int cell) {
    const ListItem* item = list.Item(row);
    return item && cell < static_cast<int>(item->cells.size()) ? item->cells[static_cast<size_t>(cell)].text : L"<none>";
}
// Unlike CellText this checks nothing: the row and the cell must exist.
std::wstring CellTip(const CVulListCtrl& list, int row, int cell) {
    return list.Item(row)->cells[static_cast<size_t>(cell)].Tip();
}

// Severities 3 and 1 land in the high-risk group, 0 and -1 in the optional one. The records are
// added interleaved (o1, h1, o2, h2), so rows 1-2 and 4-5 show that each group keeps the order of
// the input.
TEST(FillList, HighRiskFirstTickedThenOptionalUnticked_OrderKept) {
    Records rs;
    PatchFileRecord* o1 = rs.Add(L"KB1", 0);
    PatchFileRecord* h1 = rs.Add(L"KB2", 3);
    PatchFileRecord* o2 = rs.Add(L"KB3", -1);
    PatchFileRecord* h2 = rs.Add(L"KB4", 1);
    CVulListCtrl list(nullptr, 3210);
    list.resize(589, 300);
    FillList(list, rs.refs, rs.refs, ListTab::Undownloaded);

    ASSERT_EQ(list.GetItemCount(), 6);
    EXPECT_EQ(CellText(list, 0, 0), L"高危补丁(2)");
    EXPECT_EQ(list.Item(0)->flags, kRowHeader);
    EXPECT_EQ(list.Item(0)->cells[0].color, skin::Rgb(239, 0, 0));
    EXPECT_EQ(list.GetItemData(1), h1);
    EXPECT_EQ(list.GetItemData(2), h2);
    EXPECT_EQ(CellText(list, 3, 0), L"可选补丁(2)");
    EXPECT_EQ(list.Item(3)->cells[0].color, skin::Rgb(75, 174, 101));
    EXPECT_EQ(list.GetItemData(4), o1);
    EXPECT_EQ(list.GetItemData(5), o2);
    const bool ticked[] = {false, true, true, false, false, false};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(list.IsTicked(i), ticked[i]) << i;
    // A group header has no record behind it, which is how callers tell it from a patch row.
    EXPECT_EQ(list.GetItemData(0), nullptr);
    // The fifth cell of the not-downloaded tab is the publication date.
    EXPECT_EQ(CellText(list, 1, 4), L"2020-01-02");
    EXPECT_EQ(CellText(list, 1, 1), L"KB2");
    EXPECT_EQ(CellTip(list, 1, 0), L"Update KB2");
}

// Three rows for two patches: one optional header and no header for the empty high-risk group.
TEST(FillList, AllOptionalLeavesNothingTicked) {
    Records rs;
    rs.Add(L"KB1", 0);
    rs.Add(L"KB2", 0);
    CVulListCtrl list(nullptr, 3210);
    FillList(list, rs.refs, rs.refs, ListTab::Undownloaded);
    ASSERT_EQ(list.GetItemCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(list.IsTicked(i));
}

TEST(FillList, PlatformAndSizeCellsWithTheirTips) {
    // Several names joined by commas collapse to a general word, with the names moved to the tip.
    // The unit is picked before rounding: 1048575 bytes is still below 1 MB, and 1048575 / 1024 =
    // 1023.999 prints as 1024.00KB. Zero has no unit, and a negative size is printed as bytes.
    struct Case {
        std::wstring os, office;
        int64_t size;
        std::wstring platform, platformTip, sizeText, sizeTip;
    } cases[] = {
        {L"Win7,Win8", L"", 0, L"多系统", L"Win7,Win8", L"0", L""},
        {L"WinXP", L"", 1023, L"WinXP", L"", L"1023B", L""},
        {L"Win2008R2", L"", 1048575, L"Win2008R2", L"Win2008R2", L"1024.00KB", L"1024.00KB"},
        {L"", L"Office2010,Office2013", 1048576, L"多版本", L"Office2010,Office2013", L"1.00MB", L""},
        {L"", L"Office2010", int64_t{5} << 30, L"Office2010", L"Office2010", L"5.00GB", L""},
        {L"", L"", -5, L"其它", L"", L"-5B", L""},
    };
    for (const Case& c : cases) {
        Records rs;
        rs.Add(L"KB1", 0, c.os, c.office, c.size);
        CVulListCtrl list(nullptr, 3210);
        FillList(list, rs.refs, rs.refs, ListTab::Undownloaded);
        // Row 0 is the optional group's header, so the only patch is row 1.
        EXPECT_EQ(CellText(list, 1, 2), c.platform);
        EXPECT_EQ(CellTip(list, 1, 2), c.platformTip);
        EXPECT_EQ(CellText(list, 1, 3), c.sizeText);
        EXPECT_EQ(CellTip(list, 1, 3), c.sizeTip);
        EXPECT_EQ(SizeText(c.size), c.sizeText);
    }
}

TEST(FillList, DownloadedTabStatusFromStateBits) {
    Records rs;
    rs.Add(L"KB1", 0)->State = kStateDownloaded | kStateInKbDirNotInStore;
    rs.Add(L"KB2", 0)->State = kStateDownloaded | kStateInStore;
    rs.Add(L"KB3", 0)->State = kStateDownloaded | kStateInKbDirNoStore;
    rs.Add(L"KB4", 0)->State = kStateDownloaded;
    CVulListCtrl list(nullptr, 3211);
    FillList(list, rs.refs, {}, ListTab::Downloaded);
    EXPECT_EQ(CellText(list, 1, 4), L"未更新");
    EXPECT_EQ(CellText(list, 2, 4), L"已更新");
    EXPECT_EQ(CellText(list, 3, 4), L"-");
    EXPECT_EQ(CellText(list, 4, 4), L"<none>");
    // A row without a fifth cell keeps its cells when a status arrives.
    list.SetStatus(4, L"更新成功");
    EXPECT_EQ(list.Item(4)->cells.size(), 4u);
}

TEST(FillList, EmptyListsSayWhy) {
    Records hidden;
    hidden.Add(L"KB1", 0);
    struct Case {
        ListTab tab;
        // Null stands for an empty unfiltered list. On the not-downloaded tab this decides the
        // message: records that exist but are filtered out give the filter text, none at all gives
        // the instructions. The downloaded tab shows its own text even though unfiltered records
        // exist.
        const PatchFileRefs* unfiltered;
        std::vector<std::wstring> rows;
    } cases[] = {
        {ListTab::Downloaded, &hidden.refs, {L"没有发现已下载的补丁", L"您可到“未下载”页面下载需要的补丁。"}},
        {ListTab::Undownloaded, &hidden.refs, {L"没有找到符合筛选条件的补丁"}},
        {ListTab::Undownloaded,
         nullptr,
         {L"没有发现服务器的补丁请求列表", L"您可以：",
          L"1.在服务器上运行本离线工具，并点击“补丁更新”功能页，获取补丁请求列表。", L"2.在联网环境下即可下载需求补丁。"}},
    };
    for (const Case& c : cases) {
        CVulListCtrl list(nullptr, 3210);
        FillList(list, {}, c.unfiltered ? *c.unfiltered : PatchFileRefs{}, c.tab);
        // Each line of the message is a row of its own, with its text in the first cell.
        ASSERT_EQ(list.GetItemCount(), static_cast<int>(c.rows.size()));
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(CellText(list, static_cast<int>(i), 0), c.rows[i]);
            EXPECT_FALSE(list.IsTicked(static_cast<int>(i)));
        }
        EXPECT_EQ(list.Item(0)->flags, kRowHeader);
        EXPECT_EQ(list.Item(0)->cells[0].color, skin::Rgb(255, 102, 51));
    }
}

}  // namespace
