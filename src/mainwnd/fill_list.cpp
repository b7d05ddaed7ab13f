/*
 * Builds a patch list's contents in two phases. PrepareFill counts the groups, sizes the row array
 * once and puts each record straight into its final place, leaving the header slots without text;
 * ApplyFill sets the columns, moves the rows into the list and then fills those header slots. A
 * patch row carries a bare record pointer, flags, tick and note, and the cell functions passed to
 * SetRows make its texts from these, so the records must outlive the rows.
 */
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

// The status of a downloaded patch, by the State bits it had when the list was filled (the
// row's note): it is what the row shows until an install reports on it.
enum DownloadedNote : uint8_t { kNoStatus, kNotInStore, kInStore, kNoStore };

// The first matching bit wins: a record with both the not-in-store and the in-store bit gets
// kNotInStore.
uint8_t DownloadedNoteOf(uint32_t state) {
    if (state & kStateInKbDirNotInStore) return kNotInStore;
    if (state & kStateInStore) return kInStore;
    if (state & kStateInKbDirNoStore) return kNoStore;
    return kNoStatus;
}

const wchar_t* StatusText(uint8_t note) {
    switch (note) {
        case kNotInStore: return L"未更新";
        case kInStore: return L"已更新";
        case kNoStore: return L"-";
        // No text for kNoStatus: DownloadedCells then adds no status cell and the row ends after
        // the size.
        default: return nullptr;
    }
}

ListCell Cell(std::wstring text, int align, const std::wstring& tip = {}) {
    ListCell cell{align, std::move(text), {}, 0};
    cell.SetTip(tip);
    return cell;
}

// The platform cell: a system, an Office product, or a word for several of either.
ListCell PlatformCell(const PatchFileRecord& r) {
    // The system name goes before the Office name. The pointer also remembers which of the two was
    // taken, and the choice of word below compares against it.
    const std::wstring* names = !r.OSName.empty() ? &r.OSName.Wide() : !r.OffiName.empty() ? &r.OffiName.Wide() : nullptr;
    if (!names) return Cell(L"其它", kAlignCenter);
    // A comma marks a list of names: "Windows 7,Windows 10" as a system shows 多系统 with the full
    // list as tooltip. A single "Windows 7" shows as it is and, being longer than six characters,
    // is its own tooltip too.
    const bool several = names->find(L',') != std::wstring::npos;
    const bool tipped = several || names->size() > kShortText;
    return Cell(several ? (names == &r.OSName.Wide() ? L"多系统" : L"多版本") : *names, kAlignCenter,
                tipped ? *names : std::wstring());
}

// Title, KB number, platform and size: the first four cells of both tabs.
void CommonCells(const PatchFileRecord& r, std::vector<ListCell>& cells) {
    // A record may have no KB entry; its cells are still added, empty, so that the later cells
    // stay in their columns.
    const PatchKbRecord* kb = r.KB.get();
    std::wstring name = kb ? kb->Name.Wide() : std::wstring();
    std::wstring kbid = kb ? kb->KBID.Wide() : std::wstring();
    cells.push_back(Cell(name, kAlignLeft, name));
    cells.push_back(Cell(kbid, kAlignLeft, kbid));
    cells.push_back(PlatformCell(r));
    std::wstring size = SizeText(r.Size);
    // "1.50MB" has six characters and gets no tooltip; "12.50MB" has seven and gets one.
    cells.push_back(Cell(size, kAlignCenter, size.size() > kShortText ? size : std::wstring()));
}

void UndownloadedCells(const ListRow& row, std::vector<ListCell>& cells) {
    CommonCells(*row.data, cells);
    const PatchKbRecord* kb = row.data->KB.get();
    cells.push_back(Cell(kb ? kb->Pubdate.Wide() : std::wstring(), kAlignCenter));
}

void DownloadedCells(const ListRow& row, std::vector<ListCell>& cells) {
    CommonCells(*row.data, cells);
    if (const wchar_t* status = StatusText(row.note)) cells.push_back(Cell(status, kAlignCenter));
}

void AddMessageRow(CVulListCtrl& list, int stringId) {
    // Flags 0 make it neither a header nor a patch row, so it has no record and no tick box.
    list.AddCell(list.AddRow(L"", 0), TableString(stringId), kAlignLeft);
}

}  // namespace

// Each unit starts exactly at its power of 1024: 1023 gives "1023B", 1024 gives "1.00KB" and 1536
// gives "1.50KB".
std::wstring SizeText(int64_t bytes) {
    constexpr int64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
    if (bytes == 0) return L"0";
    if (bytes < kKiB) return std::to_wstring(bytes) + L"B";
    if (bytes < kMiB) return FormatText(L"%.2fKB", static_cast<double>(bytes) / kKiB);
    if (bytes < kGiB) return FormatText(L"%.2fMB", static_cast<double>(bytes) / kMiB);
    return FormatText(L"%.2fGB", static_cast<double>(bytes) / kGiB);
}

PreparedFill PrepareFill(const PatchFileRefs& records, const PatchFileRefs& unfiltered, ListTab tab) {
    PreparedFill fill;
    fill.tab = tab;
    // Each record is visited once: a catalogue's records lie all over the memory.
    std::vector<bool> highRisk(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        // A record without a KB entry has no severity and counts as optional.
        highRisk[i] = records[i]->KB && records[i]->KB->Severity >= 1;
        ++(highRisk[i] ? fill.highRisk : fill.optional);
    }
    // ApplyFill reads this when both groups are empty; with rows present it has no effect.
    fill.hiddenByFilter = !unfiltered.empty();
    if (records.empty()) return fill;
    // Both groups keep the records' order; the high-risk rows start ticked.
    fill.rows.resize(records.size() + (fill.highRisk ? 1 : 0) + (fill.optional ? 1 : 0));
    // With 3 high-risk and 2 optional records there are 7 rows: headers at 0 and 4, high-risk
    // patches at 1 to 3, optional ones at 5 and 6. With no high-risk records the optional header
    // moves up to 0 and its patches start at 1.
    const size_t optionalHeader = fill.highRisk ? fill.highRisk + 1 : 0;
    if (fill.highRisk) fill.rows[0].flags = kRowHeader;
    if (fill.optional) fill.rows[optionalHeader].flags = kRowHeader;
    size_t nextHigh = 1, nextOptional = optionalHeader + 1;
    for (size_t i = 0; i < records.size(); ++i) {
        PatchFileRecord* r = records[i];
        const bool high = highRisk[i];
        ListRow& row = fill.rows[high ? nextHigh++ : nextOptional++];
        row.data = r;
        row.flags = kRowPatch;
        row.ticked = high;
        if (tab == ListTab::Downloaded) row.note = DownloadedNoteOf(r->State.load());
    }
    return fill;
}

void ApplyFill(CVulListCtrl& list, PreparedFill fill) {
    // No repaint of a half-built list.
    list.setUpdatesEnabled(false);
    list.setEnabled(false);
    list.Clear();
    list.ResetColumns();
    if (fill.highRisk || fill.optional) {
        const int widths[] = {250, 90, 90, 80, 90};
        for (int c = 0; c < 5; ++c) list.SetColumnWidth(c, widths[c]);
        list.SetRowHeight(CVulListCtrl::kRowHeight);
        // Moves out the rows alone; the counts in `fill` stay valid for the headers below. Those
        // headers must be set after this call, since their slots come with the rows.
        list.SetRows(std::move(fill.rows), fill.tab == ListTab::Undownloaded ? UndownloadedCells : DownloadedCells);
        if (fill.highRisk)
            list.SetCells(0, {{kAlignLeft, TableStringWithCount(9081, static_cast<long long>(fill.highRisk)), {}, kHighRiskColor}});
        if (fill.optional)
            list.SetCells(fill.highRisk ? static_cast<int>(fill.highRisk) + 1 : 0,
                          {{kAlignLeft, TableStringWithCount(9082, static_cast<long long>(fill.optional)), {}, kOptionalColor}});
    } else {
        list.SetColumnWidth(0, 589);
        // The tab is tested first, because the filter message belongs to the not-downloaded tab.
        if (fill.tab == ListTab::Downloaded) {
            list.AddHeader(TableString(9083), kMessageColor);
            AddMessageRow(list, 9084);
        } else if (fill.hiddenByFilter) {
            list.AddHeader(TableString(9085), kMessageColor);
        } else {
            list.AddHeader(TableString(9086), kMessageColor);
            for (int id : {9087, 9088, 9089}) AddMessageRow(list, id);
        }
    }
    // Laid out before updates are allowed again, so the first repaint already has the final
    // positions.
    list.Relayout();
    list.setUpdatesEnabled(true);
    list.setEnabled(true);
}

void FillList(CVulListCtrl& list, const PatchFileRefs& records, const PatchFileRefs& unfiltered, ListTab tab) {
    // Both phases in one go, so this belongs on the window's thread like ApplyFill.
    ApplyFill(list, PrepareFill(records, unfiltered, tab));
}

}  // namespace mainwnd
