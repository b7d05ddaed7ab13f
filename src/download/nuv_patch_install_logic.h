#pragma once
// Patch files between three places: a folder the user picks, KbDir (where downloads
// land) and the management center's patch store (LocalKbDir), from which endpoints
// install them. Import and collection run on the caller's thread; the copy into the store
// ("install") runs on one worker thread. Everything is reported through slot 1 of the
// window's update callback. One instance per process (Instance); tests make their own.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "download/callback_slot.h"
#include "download/disk_space.h"
#include "download/file_name_index.h"
#include "download/patch_file_check.h"
#include "patchdb/patch_record.h"

class INuvPatchUpdateCallback;

// Handed by address with every slot-1 event: the tag of the file being installed, or the
// number of imported patches with the import's last event.
struct InstallEventBlock {
    int32_t value = 0;
    // With event 10: the number of files the import looks at (value: those done).
    int32_t total = 0;
    // With events 8 and 9: why the file was refused; valid during the event only.
    const PatchFileCheck* refusal = nullptr;
};

enum InstallEvent : int {
    kInstallFileStarted = 0,
    kInstallFileCopied = 1,
    kInstallFileFailed = 2,
    kInstallEnded = 3,
    kImportStarted = 4,
    kImportKbDirReady = 5,
    kImportFlagging = 6,
    kImportEnded = 7,  // block: the number of patches imported
    // The file cannot stand for its patch: empty, of another size than the catalogue's, or
    // not the SHA-1 digest its name carries (the block's refusal says which). Import: the
    // file is not imported (block: its index in RefusedImports). Install: nothing is copied
    // into the store (block: the tag); code 2 follows. An install refusal with the fault
    // NoSpace: the store's disk has no room for the file beside the reserve, or an earlier
    // file of the run had none; no copy is started (code 0 is not raised after the first).
    kImportFileRefused = 8,
    kInstallFileRefused = 9,
    // Before each file of the folder that names a patch: value files done of total.
    kImportProgress = 10,
};

// A file the import refused: its name in the folder imported from, and why.
struct RefusedImport {
    std::wstring name;
    PatchFileCheck check;
};

class NuvPatchInstallLogic {
public:
    static NuvPatchInstallLogic& Instance();
    NuvPatchInstallLogic();
    // Lets a running worker finish the file it is copying, then waits for it.
    ~NuvPatchInstallLogic();
    NuvPatchInstallLogic(const NuvPatchInstallLogic&) = delete;
    NuvPatchInstallLogic& operator=(const NuvPatchInstallLogic&) = delete;

    // Not owned; nothing is installed while it is null.
    // Waits for a call in flight.
    void SetCallback(INuvPatchUpdateCallback* callback) { callback_.Set(callback); }

    // Copies the patch files of `folder` (not its sub-folders) into KbDir and flags their
    // patches downloaded. Each copy takes the patch's name only when it is complete and
    // checked; a file already in KbDir is never overwritten unless it fails the check
    // itself. Synchronous.
    void ImportPatch(const std::wstring& folder);
    // ImportPatch on the worker, after the copies queued before it; the import's events
    // come from the worker. False without a callback or when the worker cannot start.
    bool StartImport(const std::wstring& folder);
    // The records whose file lies in KbDir, with State bit 2 (a store is configured) or 8.
    void CollectDownloaded();
    // The files the last ImportPatch refused, in the order it met them.
    const std::vector<RefusedImport>& RefusedImports() const { return refusedImports_; }
    // CollectDownloaded, then bit 4 for the files the store already holds (in any of its
    // sub-folders). The list stays valid until the next call.
    const PatchFileRefs& GetInstallList();

    void AddTask(PatchFileRecord* record, int32_t tag);
    // Starts the worker; false without a callback or without a store ("not us
    // environment!"), which drops the queued tasks, or while a worker runs.
    bool StartInstall();
    // Drops what is queued, lets the file in hand finish (an import ends after its file),
    // and waits for the worker, which raises code 3. False when none ran.
    bool Stop();
    bool Running() const;
    // The file of the latest run that did not fit on the store's disk, with the number of
    // files not copied for it; none when every file had room.
    std::optional<SpaceRefusal> SpaceRefused() const;

    // The center's patch store, or empty when there is none. Without a management center
    // LocalKbDir is the relative default "kb/localkbdir/", a folder under whatever the
    // current directory is: that is no store.
    static std::wstring PatchStore();

    // Makes the minor database upgrade import KbDir through this logic.
    static void RegisterImportStep();

    // The records of PatchList by file name (the first record of each name), made once for
    // the catalogue.
    FileNameIndex& FileNames() { return fileNames_; }

private:
    struct Task {
        PatchFileRecord* record = nullptr;
        int32_t tag = 0;
        std::wstring importFolder;  // set for an import
    };

    // Starts the worker for the queue; the caller holds controlLock_.
    bool StartWorker();
    bool StopRequested() const;
    void InstallMainHandler();
    int InstallOne(const Task& task);
    // A file not copied for lack of room: the refusal is raised (code 2 is the caller's).
    int RefuseForSpace(const PatchFileRecord& record);
    // One file of the import: true when it lies checked in KbDir under its patch's name.
    bool ImportOne(const platform::Folder& from, const std::wstring& name, const platform::Folder& kb,
                   const std::wstring& dir, const PatchFileRecord& record);
    void Refuse(int code, const PatchFileCheck& check);
    void Raise(int code);
    CallbackSlot<INuvPatchUpdateCallback> callback_;
    FileNameIndex fileNames_;
    PatchFileRefs installList_;
    PatchFileRefs kbList_;
    std::vector<std::wstring> storeNames_;
    std::vector<RefusedImport> refusedImports_;
    std::unordered_map<PatchFileRecord*, uint64_t> kbSizes_;  // size of each KB list record's file
    mutable std::mutex installLock_;  // queue_, running_, stopping_, spaceRefusal_
    std::deque<Task> queue_;
    bool running_ = false;
    bool stopping_ = false;
    std::optional<SpaceRefusal> spaceRefusal_;
    std::mutex controlLock_;  // StartInstall and destruction
    std::thread worker_;
    InstallEventBlock block_;
};
