#pragma once
// The download queue: the patch files the user picked are fetched one after another on
// one worker thread into KbDir, through a ".tmp" file, from the record's address first
// and from the maker's mirror second; a finished file is flagged downloaded in the
// database and in its record. Every step reaches the window through slot 0 of its
// update callback. One instance per process (Instance); tests make their own.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "download/callback_slot.h"
#include "download/download_callback.h"
#include "download/net_options.h"
#include "download/v_http_download.h"
#include "patchdb/patch_record.h"

class INuvPatchUpdateCallback;

// Handed by address with every slot-0 event.
struct DownloadEventBlock {
    uintptr_t wparam = 0;  // the downloader's latest wparam: &DownloadProgress for events 3 and 4, else 0
    int32_t tag = 0;       // tag of the task being downloaded
    int64_t total = 0;     // running byte total of the current file, kept by the receiver
};

// Raised by the logic itself: the queue is done (worker ended or stopped).
constexpr int kDownloadQueueEnded = 31;

class NuvPatchDownloadLogic : public INUVDownloadCallBack {
public:
    static NuvPatchDownloadLogic& Instance();
    NuvPatchDownloadLogic();
    // Stops a running worker first: nothing the worker uses goes away under it.
    ~NuvPatchDownloadLogic() override;
    NuvPatchDownloadLogic(const NuvPatchDownloadLogic&) = delete;
    NuvPatchDownloadLogic& operator=(const NuvPatchDownloadLogic&) = delete;

    // Not owned; downloads do not start while it is null. Waits for a call in flight.
    void SetCallback(INuvPatchUpdateCallback* callback) { callback_.Set(callback); }
    INuvPatchUpdateCallback* Callback() const { return callback_.Peek(); }

    // Queues a record that is not downloaded yet; tag comes back in the event block.
    void AddTask(PatchFileRecord* record, int32_t tag);
    // Starts the worker; false when one is running, there is no callback, or the thread
    // cannot start. Tasks added while it runs are taken by the same worker.
    bool Start();
    // Ends the worker: a transfer in progress is broken off within about a second, a
    // finished file is still flagged, partial files are deleted, the queue is emptied
    // and event 31 is raised once. Returns after the worker has ended; false when none ran.
    bool Stop();
    bool Running() const;
    size_t QueueSize() const;

    // Stored here, applied by the worker between two downloads.
    void SetNetOptions(const NuvNetOptions& options) { netOptions_.Store(options); }
    // Makes the process-wide instance receive the options the window hands to the settings
    // store (set kind 5). The program calls it once at start.
    static void RegisterNetOptionsReceiver();

    // Deletes every "*.tmp" file of KbDir.
    void ClearTmpData();

    int OnDownloadEvent(int event, uintptr_t wparam, int lparam) override;

    // The downloader, for settings the options record does not carry (tests, benchmarks).
    VHttpDownload& Downloader() { return downloader_; }

private:
    struct Task {
        PatchFileRecord* record = nullptr;
        int32_t tag = 0;
    };

    void DownloadMainHandler();
    // Steps 2-7 for one task: true when the file lies in KbDir under its name afterwards.
    bool DownloadOne(const Task& task);
    // One address into the temporary file; true when it arrived whole, has the size the
    // catalogue gives (else event 34) and the digest its name carries (else event 32) and,
    // when signatures are checked, a valid signature (else event 33). A file that fails is
    // dropped.
    bool Fetch(const platform::Folder& kb, const std::wstring& tmpName, const PatchFileRecord& record, std::string& url);
    // Deletes the temporary file and tells why: `reason`, then event 1. False.
    bool Drop(const platform::Folder& kb, const std::wstring& tmpName, int reason);
    // Gives the checked temporary file the patch's name: true when a file that can stand
    // for the patch lies under it afterwards (else events 19 and 1).
    bool Store(const platform::Folder& kb, const std::wstring& tmpName, const PatchFileRecord& record);
    bool StopWorker(bool notify);
    int Notify(int event, DownloadEventBlock* block, int lparam);

    CallbackSlot<INuvPatchUpdateCallback> callback_;
    mutable std::mutex controlLock_;  // Start, Stop and destruction, one at a time; taken first
    std::mutex stepLock_;             // flag-and-remove of one task; taken before queueLock_
    mutable std::mutex queueLock_;    // queue_, running_, stopping_
    std::deque<Task> queue_;
    bool running_ = false;
    bool stopping_ = false;
    std::atomic<bool> stopRequested_{false};  // read by the worker between steps
    std::thread worker_;
    std::string mirrorPrefix_;  // read at Start, before the worker runs
    VHttpDownload downloader_;
    DownloadEventBlock block_;
    NuvNetOptionsSlot netOptions_;
};
