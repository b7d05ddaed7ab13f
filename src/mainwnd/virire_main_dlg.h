#pragma once
// CVirireMainDlg: Patchdesk's main window (layout 101). It shows the catalogue in two
// tabs — patches not downloaded and patches downloaded — lets the user tick, download,
// import and copy patches into the center's store, and hears the three worker logics
// through INuvPatchUpdateCallback. Every callback may come on a worker thread: it posts a
// copy of what it carries to the window's thread and never waits for the window, so a
// worker that Stop waits for never waits in turn.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <QObject>

#include "download/nuv_patch_update_callback.h"
#include "mainwnd/installation_lock.h"
#include "skin/host/bk_dialog.h"

namespace mainwnd {

class CVulListCtrl;

// Element ids of layout 101.
enum MainDlgId : int {
    kIdClose = 102,
    kIdMinimize = 101,
    kIdSettings = 103,
    kIdFilter = 3112,
    kIdTabUndownloaded = 3113,
    kIdTabDownloaded = 3114,
    kIdUndownloadedList = 3210,
    kIdDownloadedList = 3211,
    kIdProgressText = 3212,
    kIdSelectAll = 3310,
    kIdSelectionCount = 3311,
    kIdStartDownload = 3312,
    kIdImport = 3313,
    kIdStartUpdate = 3314,
};

inline constexpr wchar_t kStartDownloadText[] = L"开始下载";
inline constexpr wchar_t kPauseDownloadText[] = L"暂停下载";
inline constexpr wchar_t kImportFolderTitle[] = L"请选择需要导入的目录：";

class CVirireMainDlg : public skin::CBkDialogImpl, public INuvPatchUpdateCallback {
public:
    CVirireMainDlg();
    ~CVirireMainDlg() override;

    // Brings the window forward (a second instance asked for it). Window thread only.
    void Activate();
    // Closes the window as its close button does. Window thread only.
    void Close() { OnBtnClose(); }
    // The opening thread has ended (the program may end without waiting for it otherwise).
    bool OpeningDone() const { return openingDone_; }

    // Rebuilds the not-downloaded list from the views (after a filter change).
    void RefillUndownloaded();


    int OnDownloadNotify(int event, DownloadEventBlock* block, int lparam) override;
    int OnInstallNotify(int code, InstallEventBlock* block) override;
    int OnSynchronNotify(int code, SyncProgressBlock* block) override;

protected:
    bool OnInitDialog() override;

private:
    // --- opening (virire_main_dlg.cpp)
    void OpeningThread();
    void ShowOpening();
    void ShowOpened(int syncResult);
    void SetTabLook(bool undownloaded);
    void OnTabUndownload();
    void OnTabDownloaded();
    void OnCheckSelectAll();
    void UpdateSelectionCount();
    CVulListCtrl* VisibleList() const;

    // --- buttons (main_dlg_actions.cpp)
    void OnBtnClose();
    void OnBtnMin();
    void OnBtnSetting();
    void OnBtnFilter();
    void OnBtnStartDownload();
    void OnBtnStartUpdate();
    void OnBtnImport();
    void ApplyNetOptions();
    // Takes the installation lock for a worker; tells the user when another program has it.
    bool TakeInstallationLock();

    // --- the callbacks' work on the window's thread (main_dlg_callbacks.cpp)
    void DownloadEvent(int event, int tag, int lparam, int64_t contentLength, int64_t chunk);
    void InstallEvent(int code, int value);
    void SynchronEvent(int code, int current, int total);

    // --- element helpers
    void Show(int id, bool show);
    void Enable(int id, bool enable, bool redraw = false);
    void SetText(int id, const std::wstring& text);
    std::wstring Text(int id);
    void MessageBox(const std::wstring& text, const std::wstring& caption, bool error);
    // Runs `fn` later on the window's thread; safe from any thread.
    void Post(std::function<void()> fn);

    CVulListCtrl* undownloaded_ = nullptr;
    CVulListCtrl* downloaded_ = nullptr;
    // The context of posted work: lives as long as the dialog, on the window's thread.
    std::unique_ptr<QObject> poster_;
    std::thread opening_;
    std::atomic<bool> openingDone_{false};
    // Running byte total of each download row, by tag.
    std::map<int, int64_t> totals_;
    InstallationLock installationLock_;
    bool downloadHoldsLock_ = false;
    bool installHoldsLock_ = false;
};

}  // namespace mainwnd
