#pragma once
// The download queue: the patch files the user picked are fetched into KbDir, several at
// once (the options' maxTransfers; with one, strictly one after another), each through a
// ".tmp" file, from the record's address first and from the maker's mirror second; a
// finished file is flagged downloaded in the database and in its record. A file that does
// not fit on KB's disk (beside the transfers running and the reserve) is not fetched, and
// neither is the rest of the queue: each of them fails with event 35. Requested
// patches go first, then the smaller files, so that many files are done early. Every step
// reaches the window through slot 0 of its update callback, with the block of the
// transfer it belongs to, whose tag names the row. One instance per process (Instance);
// tests make their own.
//
// Each transfer has a downloader and a thread of its own for its steps; the transfers
// themselves all run on the TransferEngine's one thread, on shared connections.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "download/callback_slot.h"
#include "download/disk_space.h"
#include "download/download_callback.h"
#include "download/net_options.h"
#include "download/v_http_download.h"
#include "patchdb/patch_record.h"

class INuvPatchUpdateCallback;
namespace patchdb {
class DownloadFlagWriter;
}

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
    // The file of the latest run that did not fit on KB's disk, with the number of files
    // that were not fetched for it; none when every file had room.
    std::optional<SpaceRefusal> SpaceRefused() const;

    // Stored here, applied by the workers between two downloads; the number of transfers
    // at once is taken at Start.
    void SetNetOptions(const NuvNetOptions& options) { netOptions_.Store(options); }
    NuvNetOptions NetOptions() const { return netOptions_.Current(); }
    // Makes the process-wide instance receive the options the window hands to the settings
    // store (set kind 5). The program calls it once at start.
    static void RegisterNetOptionsReceiver();

    // Deletes every "*.tmp" file of KbDir.
    void ClearTmpData();

    // Events of the first transfer's downloader (each transfer has its own).
    int OnDownloadEvent(int event, uintptr_t wparam, int lparam) override;

private:
    struct Task {
        PatchFileRecord* record = nullptr;
        int32_t tag = 0;
    };
    struct Slot;  // one transfer at a time: its downloader, its event block, its thread

    void DownloadMainHandler();
    // Takes tasks until the queue is empty or the run stops.
    void SlotLoop(Slot& slot, patchdb::DownloadFlagWriter& flags);
    // Hands the next task to a slot: false when there is none or the run stops.
    bool TakeTask(Task& task);
    int Notify(Slot& slot, int event, uintptr_t wparam, int lparam);
    // Steps 2-7 for one task: true when the file lies in KbDir under its name afterwards.
    bool DownloadOne(Slot& slot, const Task& task);
    // One address into the temporary file; true when it arrived whole, has the size the
    // catalogue gives (else event 34) and the digest its name carries (else event 32) and,
    // when signatures are checked, a valid signature (else event 33). A file that fails is
    // dropped.
    bool Fetch(Slot& slot, const platform::Folder& kb, const std::wstring& tmpName, const PatchFileRecord& record,
               std::string& url);
    // Holds room on KB's disk for the record's file until ReleaseRoom: false when it does
    // not fit beside what the other transfers still bring and the reserve, or an earlier
    // file of the run did not fit.
    bool TakeRoom(Slot& slot, const platform::Folder& kb, const std::wstring& tmpName, const PatchFileRecord& record);
    void ReleaseRoom(Slot& slot);
    // A file not fetched for lack of room: events 35 and 1. False.
    bool RefuseForSpace(Slot& slot, const PatchFileRecord& record);
    // Deletes the temporary file and tells why: `reason`, then event 1. False.
    bool Drop(Slot& slot, const platform::Folder& kb, const std::wstring& tmpName, int reason);
    // Gives the checked temporary file the patch's name: true when a file that can stand
    // for the patch lies under it afterwards (else events 19 and 1).
    bool Store(Slot& slot, const platform::Folder& kb, const std::wstring& tmpName, const PatchFileRecord& record);
    // True on a thread of the run (a worker, or the engine's), which Stop would wait for.
    bool OnRunThread() const;
    bool StopWorker(bool notify);
    int Notify(int event, DownloadEventBlock* block, int lparam);

    CallbackSlot<INuvPatchUpdateCallback> callback_;
    mutable std::mutex controlLock_;  // Start, Stop and destruction, one at a time; taken first
    std::mutex stepLock_;             // flag-and-remove of one task; taken before queueLock_
    mutable std::mutex queueLock_;    // queue_, inFlight_, unsorted_, activeSlots_, running_, stopping_
    // Tasks are taken one slot after the other, and each slot holds this until its task's
    // first event is out: the rows start in the order of the queue.
    std::mutex startGate_;
    std::deque<Task> queue_;          // not taken yet
    size_t inFlight_ = 0;             // taken, not yet flagged and removed
    bool unsorted_ = false;           // tasks were added since the queue was last put in order
    int activeSlots_ = 0;
    int flagged_ = 0;                 // under the step lock
    bool running_ = false;
    bool stopping_ = false;
    std::atomic<bool> stopRequested_{false};  // read by the workers between steps
    std::thread worker_;              // runs the first slot; the others run on their own threads
    std::string mirrorPrefix_;        // read at Start, before the worker runs
    std::vector<std::unique_ptr<Slot>> slots_;  // only grows; as many as the run uses are used
    int slotsInRun_ = 0;
    NuvNetOptionsSlot netOptions_;
    mutable std::mutex spaceLock_;    // spaceRefusal_ and the slots' room; taken last, never calling out
    std::optional<SpaceRefusal> spaceRefusal_;
};
