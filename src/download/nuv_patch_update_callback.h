#pragma once
// How the worker logics report to the main window (or to patchdesk-cli). Every slot may be
// called on a worker thread; the receiver hands screen work to its own thread.
#include <cstdint>

struct DownloadEventBlock;
struct InstallEventBlock;
struct SyncProgressBlock;

class INuvPatchUpdateCallback {
public:
    virtual ~INuvPatchUpdateCallback() = default;
    // Slot 0: download events of the downloader and the download logic; answers 1.
    virtual int OnDownloadNotify(int event, DownloadEventBlock* block, int lparam) = 0;
    // After a download task has been dealt with completely (its file flagged, or failed):
    // with several transfers at once a row's last event does not mean that the next row's
    // events follow. No event number of its own, so the events stay as they were.
    virtual void OnDownloadTaskDone(int32_t tag, bool downloaded) {
        (void)tag;
        (void)downloaded;
    }
    // Slot 1: import and install events; answers 0.
    virtual int OnInstallNotify(int code, InstallEventBlock* block) = 0;
    // Slot 2: synchronization statuses with the progress block {current, total}; answers 0.
    virtual int OnSynchronNotify(int code, SyncProgressBlock* block) = 0;
};
