#pragma once
// The main window's side of the filter dialog: the criteria come from the settings store
// (numbers 0-5) and go back there only when the user confirms. The caller then rebuilds
// the views and refills the "not downloaded" list.
#include "patchdb/filter_criteria.h"

class FilterDlg;
class QWidget;

// Settings 0-5, get kind 1.
patchdb::FilterCriteria ReadFilterCriteria();
// Settings 0-5, set kind 0.
void ApplyFilterCriteria(const patchdb::FilterCriteria& criteria);
// Runs the filter dialog over `mainWindow` (at its left + 100, top + 111) with the stored
// criteria; on OK stores the dialog's values and answers true. Cancel changes nothing.
bool RunFilterDialog(QWidget* mainWindow);
// The same with a dialog made by the caller from ReadFilterCriteria().
bool RunFilterDialog(FilterDlg& dialog, QWidget* mainWindow);
