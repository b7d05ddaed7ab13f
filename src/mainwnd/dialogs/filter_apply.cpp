/*
 * Carries the filter criteria from the settings store into the dialog and back. The store is read
 * before the dialog runs and written only after RunModal answers 1, so every other answer leaves
 * the settings as they were.
 */
#include "mainwnd/dialogs/filter_apply.h"

#include <QRect>
#include <QWidget>

#include "mainwnd/dialogs/filter_dlg.h"
#include "shell/setting_store.h"

namespace {
enum : int { kGet = 1, kSet = 0 };
enum : int { kScope = 0, kOsMask = 1, kDateFrom = 2, kDateTo = 3, kFlags = 4, kKeyword = 5 };

int GetInt(int number, int fallback) {
    // Preset with the fallback, which survives a Get that writes nothing. A setting held as
    // another type gives the fallback too.
    SettingValue v = fallback;
    SettingStore::Instance().Get(kGet, number, v);
    const int* i = std::get_if<int>(&v);
    return i ? *i : fallback;
}

std::wstring GetText(int number) {
    SettingValue v = std::wstring();
    SettingStore::Instance().Get(kGet, number, v);
    const std::wstring* s = std::get_if<std::wstring>(&v);
    return s ? *s : std::wstring();
}
}  // namespace

patchdb::FilterCriteria ReadFilterCriteria() {
    patchdb::FilterCriteria c;
    // The default of a new FilterCriteria serves as the fallback for each number.
    c.FilterScope = GetInt(kScope, c.FilterScope);
    c.FilterOsMask = GetInt(kOsMask, c.FilterOsMask);
    c.FilterDateFrom = GetText(kDateFrom);
    c.FilterDateTo = GetText(kDateTo);
    c.FilterFlags = GetInt(kFlags, c.FilterFlags);
    c.FilterKeyword = GetText(kKeyword);
    return c;
}

void ApplyFilterCriteria(const patchdb::FilterCriteria& c) {
    SettingStore& store = SettingStore::Instance();
    store.Set(kSet, kScope, c.FilterScope);
    store.Set(kSet, kOsMask, c.FilterOsMask);
    store.Set(kSet, kDateFrom, c.FilterDateFrom);
    store.Set(kSet, kDateTo, c.FilterDateTo);
    store.Set(kSet, kFlags, c.FilterFlags);
    store.Set(kSet, kKeyword, c.FilterKeyword);
}

bool RunFilterDialog(QWidget* mainWindow) {
    FilterDlg dlg(ReadFilterCriteria());
    return RunFilterDialog(dlg, mainWindow);
}

bool RunFilterDialog(FilterDlg& dlg, QWidget* mainWindow) {
    // The layout then sizes it to its own 480 x 230.
    std::optional<QRect> at;
    if (mainWindow) {
        // geometry() leaves out the window frame, so the offsets count from the client area: a
        // window at (200, 100) puts the dialog at (300, 211). Without a main window no position is
        // passed.
        const QRect frame = mainWindow->window()->geometry();
        at = QRect(frame.left() + 100, frame.top() + 111, 480, 185);
    }
    if (dlg.RunModal(mainWindow, at) != 1) return false;
    ApplyFilterCriteria(dlg.Criteria());
    return true;
}
