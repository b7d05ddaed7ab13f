/*
 * Fills the filter controls from a private copy of the criteria and turns them back into criteria
 * on OK. The constructor binds the clicks, and OnInitDialog must create the keyword box and the
 * pickers before it can set them. While the dialog runs, the click and date handlers keep the
 * "all" boxes and the single controls in step. criteria_ is written only in OnOk, after the date
 * check, so a cancelled dialog still holds what it was given.
 */
#include "mainwnd/dialogs/filter_dlg.h"

#include <cwchar>

#include <QMessageBox>

#include "mainwnd/dialogs/date_picker.h"
#include "mainwnd/dialogs/v_edit.h"

namespace {
// Written whenever the "requested only" box is clear. On reading, any scope but
// kScopeRequestedOnly shows as "all".
constexpr int kScopeAllWritten = 1;
// OnOk sets this bit every time, since the user cannot change its disabled box.
constexpr int kSystemFlag = 1;

// "%d-%d-%d" as the criteria store dates; an invalid date when the text holds none.
QDate ParseDate(const std::wstring& text) {
    int y = 0, m = 0, d = 0;
    // All three numbers are needed: "2024-5" converts two and gives an invalid date. So does
    // 2024-13-1, through QDate itself. SetHeldDate ignores both.
    if (std::swscanf(text.c_str(), L"%d-%d-%d", &y, &m, &d) != 3) return {};
    return QDate(y, m, d);
}
}  // namespace

FilterDlg::FilterDlg(const patchdb::FilterCriteria& criteria) : CBkDialogImpl(102), criteria_(criteria) {
    NotifyTable().OnClick(IdDateAll, [this] { OnDateAll(); });
    NotifyTable().OnClick(IdOsAll, [this] { OnOsAll(); });
    for (int id = IdOsFirst; id <= IdOsLast; ++id) NotifyTable().OnClick(id, [this] { OnOsCheck(); });
    NotifyTable().OnClick(IdOk, [this] { OnOk(); });
    NotifyTable().OnClick(IdCancel, [this] { EndModal(2); });
    // Enter and Escape click the ids 1 and 2, which this table leaves out on purpose: the
    // dialog closes only by its buttons.
}

void FilterDlg::CreateChildren() {
    skin::CBkDialogView* view = View();
    edit_ = new VEdit(view, IdSearch);
    edit_->setGeometry(75, 176, 244 - 75, 198 - 176);
    edit_->setMaxLength(kKeywordChars);
    edit_->show();

    dateFromPicker_ = new FilterDatePicker(view, IdDatePickerFrom);
    dateFromPicker_->setGeometry(201, 48, 100, 22);
    dateToPicker_ = new FilterDatePicker(view, IdDatePickerTo);
    dateToPicker_->setGeometry(373, 48, 100, 22);
    for (FilterDatePicker* picker : {dateFromPicker_.data(), dateToPicker_.data()}) {
        // Only the user's choices count as a date change; the dialog's own settings are
        // made with the signals blocked.
        QObject::connect(picker, &QDateEdit::dateChanged, view, [this] { OnDateChanged(); });
        picker->show();
    }
}

bool FilterDlg::OnInitDialog() {
    skin::CBkDialogView* view = View();
    view->setWindowTitle(QStringLiteral("补丁筛选"));
    CreateChildren();

    view->EnableItem(IdSystemPatches, false);
    // Bits 0 to 14 map to the fifteen boxes: a mask of 5 ticks 3421 and 3423.
    for (int n = 0; n <= IdOsLast - IdOsFirst; ++n)
        view->SetItemCheck(IdOsFirst + n, (criteria_.FilterOsMask >> n) & 1);
    view->SetItemCheck(IdOsAll, criteria_.FilterOsMask == patchdb::kAllSystems);
    edit_->setText(QString::fromStdWString(criteria_.FilterKeyword));
    const bool requested = criteria_.FilterScope == patchdb::kScopeRequestedOnly;
    view->SetItemCheck(IdScopeRequested, requested);
    view->SetItemCheck(IdScopeAll, !requested);

    // One date is enough to leave the open state. The picker whose text is empty or unreadable
    // keeps the date it was made with, today's.
    if (!criteria_.FilterDateFrom.empty() || !criteria_.FilterDateTo.empty()) {
        dateFromPicker_->SetHeldDate(ParseDate(criteria_.FilterDateFrom));
        dateToPicker_->SetHeldDate(ParseDate(criteria_.FilterDateTo));
        view->SetItemCheck(IdDateAll, false);
        ShowAllDates(false);
    } else {
        view->SetItemCheck(IdDateAll, true);
        ShowAllDates(true);
    }
    view->SetItemCheck(IdSystemPatches, criteria_.FilterFlags & kSystemFlag);
    view->SetItemCheck(IdOfficePatches, criteria_.FilterFlags & patchdb::kIncludeOffice);
    view->setFocus(Qt::OtherFocusReason);
    return true;
}

void FilterDlg::ShowAllDates(bool all) {
    for (FilterDatePicker* picker : {dateFromPicker_.data(), dateToPicker_.data()}) picker->ShowAll(all);
}

void FilterDlg::OnDateAll() { ShowAllDates(View()->GetItemCheck(IdDateAll)); }

void FilterDlg::OnDateChanged() {
    // A choice in one picker brings the other out of the open state too. ShowAll blocks the
    // signals, so this does not call itself again.
    ShowAllDates(false);
    View()->SetItemCheck(IdDateAll, false);
}

void FilterDlg::OnOsAll() {
    const bool all = View()->GetItemCheck(IdOsAll);
    for (int id = IdOsFirst; id <= IdOsLast; ++id) View()->SetItemCheck(id, all);
}

void FilterDlg::OnOsCheck() {
    bool every = true;
    for (int id = IdOsFirst; id <= IdOsLast; ++id) every = every && View()->GetItemCheck(id);
    // An unticked box unticks "all"; the last box ticked ticks it again.
    View()->SetItemCheck(IdOsAll, every);
}

void FilterDlg::OnOk() {
    skin::CBkDialogView* view = View();
    // Both stay empty for an open range, which is how OnInitDialog recognises one.
    std::wstring from, to;
    if (!view->GetItemCheck(IdDateAll)) {
        from = dateFromPicker_->DateText();
        to = dateToPicker_->DateText();
        // Both are "yyyy-MM-dd": the text order is the date order.
        if (from > to) {
            // Returning without EndModal keeps the dialog open with criteria_ untouched. Equal
            // dates pass.
            QMessageBox::warning(view, QStringLiteral("警告"), QStringLiteral("日期范围不正确"));
            return;
        }
    }
    criteria_.FilterDateFrom = from;
    criteria_.FilterDateTo = to;
    criteria_.FilterScope = view->GetItemCheck(IdScopeRequested) ? patchdb::kScopeRequestedOnly : kScopeAllWritten;
    // Built from zero, so it holds only the bits of ticked boxes: 3421 and 3423 give 1 | 4 = 5.
    int mask = 0;
    for (int n = 0; n <= IdOsLast - IdOsFirst; ++n)
        if (view->GetItemCheck(IdOsFirst + n)) mask |= 1 << n;
    criteria_.FilterOsMask = mask;
    criteria_.FilterFlags = view->GetItemCheck(IdOfficePatches) ? (kSystemFlag | patchdb::kIncludeOffice) : kSystemFlag;
    criteria_.FilterKeyword = edit_->text().toStdWString();
    // Comes last: once the dialog ends with 1, the caller reads Criteria().
    EndModal(1);
}
