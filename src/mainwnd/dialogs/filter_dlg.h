#pragma once
// FilterDlg: the filter dialog of the "not downloaded" list (layout 102). It edits its own
// copies of the six filter criteria and hands them back only when the user confirms:
// RunModal answers 1 (OK, Criteria() holds the new values) or 2 (Cancel, unchanged).
#include <QPointer>

#include "patchdb/filter_criteria.h"
#include "skin/host/bk_dialog.h"

class FilterDatePicker;
class VEdit;

class FilterDlg : public skin::CBkDialogImpl {
public:
    explicit FilterDlg(const patchdb::FilterCriteria& criteria);

    const patchdb::FilterCriteria& Criteria() const { return criteria_; }

    // Element ids of the layout.
    enum : int {
        IdDatePickerFrom = 3410,
        IdDatePickerTo = 3411,
        IdDateAll = 3412,
        IdOsAll = 3420,
        IdOsFirst = 3421,  // one box per FilterOsMask bit, 3421 + n
        IdOsLast = 3435,
        IdSystemPatches = 3440,
        IdOfficePatches = 3441,
        IdScopeAll = 3450,
        IdScopeRequested = 3451,
        IdSearch = 3452,
        IdOk = 3453,
        IdCancel = 3454,
    };
    static constexpr int kKeywordChars = 260;

protected:
    bool OnInitDialog() override;

private:
    void CreateChildren();
    void OnDateAll();
    void OnDateChanged();
    void OnOsAll();
    void OnOsCheck();
    void OnOk();
    // "  全部" in both pickers, or their dates.
    void ShowAllDates(bool all);

    patchdb::FilterCriteria criteria_;
    QPointer<VEdit> edit_;
    QPointer<FilterDatePicker> dateFromPicker_;
    QPointer<FilterDatePicker> dateToPicker_;
};
