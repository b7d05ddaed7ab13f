#include "mainwnd/fill_list.h"

#include <cstdio>

#include "mainwnd/table_text.h"
#include "mainwnd/vul_list_ctrl.h"

namespace mainwnd {

namespace {

constexpr skin::COLORREF kHighRiskColor = skin::Rgb(239, 0, 0);
constexpr skin::COLORREF kOptionalColor = skin::Rgb(75, 174, 101);
constexpr skin::COLORREF kMessageColor = skin::Rgb(255, 102, 51);
// Texts of more than this many characters get the full text as their tooltip.
constexpr size_t kShortText = 6;


// The platform cell: a system, an Office product, or a word for several of either.
void AddPlatformCell(CVulListCtrl& list, int row, const PatchFileRecord& r) {
    const std::wstring* names = !r.OSName.empty() ? &r.OSName.Wide() : !r.OffiName.empty() ? &r.OffiName.Wide() : nullptr;
    if (!names) {
        list.AddCell(row, L"其它", kAlignCenter);
        return;
    }
    const bool several = names->find(L',') != std::wstring::npos;
    const int cell = list.AddCell(row, several ? (names == &r.OSName.Wide() ? L"多系统" : L"多版本") : *names, kAlignCenter);
    if (several || names->size() > kShortText) list.SetCellTip(row, cell, *names);
}

std::wstring StatusOfDownloaded(uint32_t state) {
    if (state & kStateInKbDirNotInStore) return L"未更新";
    if (state & kStateInStore) return L"已更新";
    if (state & kStateInKbDirNoStore) return L"-";
    return {};
}

void AddGroup(CVulListCtrl& list, const PatchFileRefs& group, ListTab tab) {
    for (PatchFileRecord* r : group) {
        const int row = list.AddRow(L"", kRowPatch);
        const PatchKbRecord* kb = r->KB.get();
        const std::wstring name = kb ? kb->Name.Wide() : std::wstring();
        const std::wstring kbid = kb ? kb->KBID.Wide() : std::wstring();
        list.SetCellTip(row, list.AddCell(row, name, kAlignLeft), name);
        list.SetCellTip(row, list.AddCell(row, kbid, kAlignLeft), kbid);
        AddPlatformCell(list, row, *r);
        const std::wstring size = SizeText(r->Size);
        const int sizeCell = list.AddCell(row, size, kAlignCenter);
        if (size.size() > kShortText) list.SetCellTip(row, sizeCell, size);
        if (tab == ListTab::Undownloaded) {
            list.AddCell(row, kb ? kb->Pubdate.Wide() : std::wstring(), kAlignCenter);
        } else {
            const std::wstring status = StatusOfDownloaded(r->State.load());
            if (!status.empty()) list.AddCell(row, status, kAlignCenter);
        }
        list.SetItemData(row, r);
    }
}

void AddMessageRow(CVulListCtrl& list, int stringId) {
    list.AddCell(list.AddRow(L"", 0), TableString(stringId), kAlignLeft);
}

}  // namespace

std::wstring SizeText(int64_t bytes) {
    constexpr int64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
    if (bytes == 0) return L"0";
    if (bytes < kKiB) return std::to_wstring(bytes) + L"B";
    if (bytes < kMiB) return FormatText(L"%.2fKB", static_cast<double>(bytes) / kKiB);
    if (bytes < kGiB) return FormatText(L"%.2fMB", static_cast<double>(bytes) / kMiB);
    return FormatText(L"%.2fGB", static_cast<double>(bytes) / kGiB);
}

void FillList(CVulListCtrl& list, const PatchFileRefs& records, const PatchFileRefs& unfiltered, ListTab tab) {
    PatchFileRefs highRisk, optional;
    for (PatchFileRecord* r : records) (r->KB && r->KB->Severity >= 1 ? highRisk : optional).push_back(r);

    // No repaint of a half-built list.
    list.setUpdatesEnabled(false);
    list.setEnabled(false);
    list.Clear();
    if (!highRisk.empty() || !optional.empty()) {
        list.ResetColumns();
        const int widths[] = {250, 90, 90, 80, 90};
        for (int c = 0; c < 5; ++c) list.SetColumnWidth(c, widths[c]);
        list.SetRowHeight(CVulListCtrl::kRowHeight);
        if (!highRisk.empty()) {
            list.AddHeader(TableStringWithCount(9081, static_cast<long long>(highRisk.size())), kHighRiskColor);
            AddGroup(list, highRisk, tab);
            list.CheckAll();
        }
        if (!optional.empty()) {
            list.AddHeader(TableStringWithCount(9082, static_cast<long long>(optional.size())), kOptionalColor);
            AddGroup(list, optional, tab);
        }
    } else {
        list.ResetColumns();
        list.SetColumnWidth(0, 589);
        if (tab == ListTab::Downloaded) {
            list.AddHeader(TableString(9083), kMessageColor);
            AddMessageRow(list, 9084);
        } else if (!unfiltered.empty()) {
            list.AddHeader(TableString(9085), kMessageColor);
        } else {
            list.AddHeader(TableString(9086), kMessageColor);
            for (int id : {9087, 9088, 9089}) AddMessageRow(list, id);
        }
    }
    list.Relayout();
    list.setUpdatesEnabled(true);
    list.setEnabled(true);
}

}  // namespace mainwnd
