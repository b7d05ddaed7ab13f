#pragma once
// The library logic: brings the local catalogue up to date from the update server and
// from the requests the endpoints stored in the management center's database. One
// instance per process; MainSynchron runs on the window's opening thread.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "download/callback_slot.h"
#include "download/net_options.h"
#include "library/file_crc_cache.h"
#include "patchdb/patch_record.h"
#include "patchdb/sync_progress.h"

class INuvPatchUpdateCallback;
class VHttpDownload;
namespace platform {
class Folder;
}
namespace library {
struct CatalogueDocument;
class CatalogueRead;
class SyncReading;
}  // namespace library

// The record of one download URL, with the system and Office names of its entries merged
// into it. Most URLs have one entry: the lists are kept here only from a URL's second one.
struct PatchUrlEntry {
    PatchFileRecord* record = nullptr;
    bool merging = false;
    bool pending = false;  // merged in this reading, lists not yet given to the record
    std::wstring osList, officeList;
    std::unordered_set<std::wstring> osNames, officeNames;
};
// Download URL (its FoldKey) → its record, shared by every data file of a run.
using PatchUrlMap = std::unordered_map<std::string, PatchUrlEntry>;

// Synchronization statuses reported through slot 2 of the update callback.
enum SynchronStatus : int {
    kSynStart = 2,
    kSynEnd = 3,
    kSynDatabaseFailed = 4,
    kSynScDetected = 6,
    kSynReadingLocal = 7,
    kSynLocalRead = 8,
    kSynReadingSmart = 9,
    kSynSmartRead = 10,
    kSynSmartFailed = 11,
    kSynSmartFlagged = 12,
    kSynRecordInserted = 13,
    kSynSmartDone = 14,
    kSynProbing = 16,
    kSynReadingConfig = 19,
    kSynUpdatingFiles = 20,
    kSynReadingDataFile = 21,
    kSynComparing = 22,
    kSynUnknownResolved = 23,
    kSynFullDone = 24,
};

// The step at which a synchronization run fell short of a current catalogue. The window
// goes on either way; the command line turns it into its exit status.
enum class SyncFailure {
    None,            // the catalogue is current (brought up to date, or it already was)
    Database,        // the local database cannot be created, read or written
    CenterDatabase,  // the management center's database could not be read
    Network,         // the update server did not answer the probe
    LibraryFiles,    // an index or data file could not be fetched, unpacked or read
    Merge,           // the catalogue could not be written into the database
};

// Bounds of the library's own transfers: small files, from a server that may drip or send
// without end. The 300-second idle rule of patch files does not suit them.
struct LibraryTransferLimits {
    int probeSeconds = 60;
    int fileSeconds = 1800;
    int64_t indexBytes = int64_t{16} << 20;  // the probe, the index container and the file list
    int64_t dataBytes = int64_t{256} << 20;  // a compressed data file
};

// One data file of the library's file list.
struct LibraryIndexEntry {
    std::wstring FN;   // name as installed beside the program
    std::wstring C;    // CRC-32 of the installed file, unsigned decimal
    std::wstring SFN;  // compressed file's name on the server
    std::wstring RP;   // "fenu/" + its folder there
    std::wstring S;    // size of the installed file in bytes, decimal; empty in older lists
};

class NuvPatchLibraryLogic {
public:
    static NuvPatchLibraryLogic& Instance();
    NuvPatchLibraryLogic();
    ~NuvPatchLibraryLogic();

    // Not owned. Waits for a call in flight on the synchronizing thread.
    void SetCallback(INuvPatchUpdateCallback* callback) { callback_.Set(callback); }
    // Stores the options; the probe applies them on the synchronization thread.
    void SetNetOptions(const NuvNetOptions& options);
    // Lets set kind 5 of the settings store reach the process-wide logic.
    static void RegisterNetOptionsReceiver();

    // Takes the library from `url` instead of Config.INI [Leaks] "URL" for the rest of the
    // process: a carried medium's "file://" address (library/local_library.h).
    void SetLibraryUrl(const std::wstring& url) { libraryUrl_ = url; }

    // The whole synchronization: 5 when the database is unusable, else 0.
    int MainSynchron();
    int SynchronSmartPatch();
    int SynchronFullPatch();
    bool ProbeNetwork();
    // Drops the URLs whose files the center's patch store already holds.
    void FilterStoredUrls(std::vector<std::wstring>& urls);
    bool GetSourceConfig(std::vector<std::wstring>& names, std::vector<std::wstring>& paths);

    // Center database access.
    bool GetCenterPath(std::string& path);
    std::string GetMysqlPassword();
    int GetDownUrlsFromSCDB(std::vector<std::wstring>& urls);

    // Adds the records of one library data file; true when it loaded and parsed.
    bool ReadCatalogue(const std::wstring& path, PatchFileList& output, PatchUrlMap& urls);

    // Library index and data files; maxBytes 0 stands for the data file limit.
    int DownLoadFile(const std::wstring& localPath, const std::wstring& url, int64_t maxBytes = 0);
    bool UpdateLibraryFiles(const std::vector<std::wstring>& names);
    bool DataFileUpdated() const { return dataFileUpdated_; }
    const std::vector<LibraryIndexEntry>& IndexEntries() const { return indexEntries_; }

    // Where the last MainSynchron fell short; None after a complete run.
    SyncFailure LastSyncFailure() const { return failure_; }
    void SetTransferLimits(const LibraryTransferLimits& limits) { limits_ = limits; }

private:
    std::string GetMysqlPassword(const std::string& defaultPassword);
    void Raise(int status);
    SyncProgress Progress();
    void ReadBaseUrl();
    std::wstring SafeLocalPath(const std::wstring& folder, const std::wstring& relative);
    // Keeps the first failure of a run: later steps often fail because of it.
    void NoteFailure(SyncFailure failure) {
        if (failure_ == SyncFailure::None) failure_ = failure;
    }
    // `listIndex`: the file's place in the list of data files.
    bool InstallDataFile(const platform::Folder& from, const std::wstring& fromName, const std::wstring& source,
                         const std::wstring& installed, size_t listIndex);
    // Merges into the catalogue in memory when given, else into the database alone (the
    // catalogue's URLs in `storedUrls`).
    int MergeCatalogue(PatchFileList* patches, const std::vector<std::string>& storedUrls, library::CatalogueRead& fresh);
    // Reads every data file that exists, unless read already; false when one does not read.
    bool ReadDataFiles(library::SyncReading& reading);
    // What the data files are now, by name and checksum, for the stored record of their URL count.
    std::string DataFilesStamp(const std::vector<std::wstring>& paths);

    CallbackSlot<INuvPatchUpdateCallback> callback_;
    SyncProgressBlock progress_;
    std::wstring baseUrl_;
    std::wstring libraryUrl_;  // set for the process: overrides Config.INI
    std::vector<LibraryIndexEntry> indexEntries_;  // never emptied: later runs append
    std::atomic<bool> dataFileUpdated_{false};
    bool pendingMergeRecorded_ = false;  // in this run
    // Data files checked and installed in this run, already parsed, by installed path, and
    // the checksums of installed files this run has computed.
    std::unordered_map<std::wstring, std::unique_ptr<library::CatalogueDocument>> installedDocs_;
    std::unordered_map<std::wstring, uint32_t> installedCrcs_;
    // During a full synchronization: its reading, which new data files join as they are
    // installed.
    library::SyncReading* reading_ = nullptr;
    library::FileCrcCache crcCache_;  // of the installed data files, kept in the database
    SyncFailure failure_ = SyncFailure::None;
    LibraryTransferLimits limits_;
    std::mutex downloadLock_;  // serialises index and data file downloads
    std::unique_ptr<VHttpDownload> prober_;
    NuvNetOptionsSlot netOptions_;
};
