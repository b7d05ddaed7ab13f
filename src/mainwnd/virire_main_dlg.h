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
#include <vector>

#include <QObject>

#include "download/nuv_patch_update_callback.h"
#include "mainwnd/download_tip.h"
#include "mainwnd/installation_lock.h"
#include "skin/host/bk_dialog.h"

namespace mainwnd {

class CVulListCtrl;
struct PreparedFill;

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
    // Closes the window without asking (a close signal): running workers are stopped as
    // Stop does. Window thread only.
    void Close();
    // The opening thread has ended (the program may end without waiting for it otherwise).
    bool OpeningDone() const { return openingDone_; }

    // Rebuilds the not-downloaded list from the views (after a filter change): the views
    // are read on a thread of their own, the list takes the rows on the window's thread;
    // meanwhile nothing that reads or rebuilds the lists can be started.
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
    void ShowOpened(int syncResult, const std::shared_ptr<PreparedFill>& fill);
    // The not-downloaded list's rows from the filtered view (any thread).
    static PreparedFill PrepareUndownloaded();
    void ApplyUndownloaded(PreparedFill fill);
    void SetTabLook(bool undownloaded);
    void OnTabUndownload();
    void OnTabDownloaded();
    void OnCheckSelectAll();
    void UpdateSelectionCount();
    CVulListCtrl* VisibleList() const;

    // --- buttons (main_dlg_actions.cpp)
    // Asks first while a download, a copy or an import runs.
    void OnBtnClose();
    // Stops the download and install workers as Stop does, for the window to close.
    void StopWorkers();
    void OnBtnMin();
    void OnBtnSetting();
    void OnBtnFilter();
    void OnBtnStartDownload();
    void OnBtnStartUpdate();
    void OnBtnImport();
    void ApplyNetOptions();
    // Takes the installation lock for a worker; tells the user when another program has
    // it (false). `held` says whether this run holds the lock and must release it.
    bool TakeInstallationLock(bool& held);
    // Enables the actions the window's state allows: nothing that reads or rebuilds the
    // lists before the opening has ended or while an import runs, no second copy.
    void UpdateActions();

    // --- the callbacks' work on the window's thread (main_dlg_callbacks.cpp)
    void DownloadEvent(int event, int tag, int lparam, int64_t contentLength, int64_t chunk);
    void InstallEvent(int code, int value, int total, const std::wstring& reason);
    void ImportEnded(int imported);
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
    // Reads the views for a refill of the not-downloaded list.
    std::thread refill_;
    std::atomic<bool> openingDone_{false};
    // The opening has shown the lists and indexes the catalogue by file name.
    std::atomic<bool> openingIndexing_{false};
    // What each download row of the run has shown, by tag.
    std::map<int, DownloadRowTip> downloadRows_;
    InstallationLock installationLock_;
    // The opening has ended and the lists are filled.
    bool opened_ = false;
    int selectionCountWidth_ = 100;  // of the ticked count's text, widened for long counts
    bool downloadedTab_ = false;
    // A download run is between its start and event 31.
    bool downloading_ = false;
    bool downloadHoldsLock_ = false;
    // A copy into the store is between its start and code 3.
    bool copying_ = false;
    bool copyHoldsLock_ = false;
    // An import is queued or runs on the install worker, until code 7.
    bool importing_ = false;
    bool importHoldsLock_ = false;
    // A refill of the not-downloaded list is being prepared.
    bool refilling_ = false;
    // The patches can be found by file name (the opening makes the index after the list is
    // shown): the downloaded tab waits for it rather than the window.
    bool fileNamesReady_ = false;
    // The files the running import refused: "name：why".
    std::vector<std::wstring> refusedImports_;
};

}  // namespace mainwnd
