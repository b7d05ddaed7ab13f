#pragma once
// Every statement the system runs on the catalogue tables HostSysLeakScanInfo and
// UnknownSysLeakScanInfo. Each operation opens its own connection to the database file
// at `path` (normally LocalDbPath) and returns 0, 2 (file missing) or 5 (database
// failure, logged); none raises. The log tags are those of the logic that runs them.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "patchdb/patch_record.h"
#include "patchdb/result_codes.h"
#include "patchdb/row_selection.h"
#include "patchdb/sync_progress.h"

namespace patchdb {

// NuvPatchLibraryLogic: appends every row (or the selected ones) to PatchList; the first
// row of a URL wins, and rows of one KBID share the KB record of the first of them.
int GetPatchListFromLocalDB(const std::wstring& path, const RowSelection& selection = {});
// The same into another list.
int GetPatchListFromLocalDB(const std::wstring& path, const RowSelection& selection, PatchFileList& list);

// NuvPatchLibraryLogic: the download URL of every record a whole reading would give, in
// its order, and nothing else of them.
int GetCatalogueUrls(const std::wstring& path, std::vector<std::string>& urls);

// Download addresses to look rows up by, compared without regard to case as FoldKey
// compares: whole, or by the file name at their end (FileNameFromUrl).
class UrlKeys {
public:
    void AddUrl(std::wstring_view url);
    // An empty name is no record's file name, and names nothing.
    void AddFileName(std::wstring_view name);
    bool empty() const { return urls_.empty() && fileNames_.empty(); }
    // Whether a row's address (its column bytes) has one of the keys; `key` is room reused
    // from row to row.
    bool Match(std::string_view url, std::string& key) const;

    // FoldKeys, with a bit table of their hashes that turns away most ASCII text before a
    // key is made of it: a pass over a million addresses makes keys for the few that match.
    class KeySet {
    public:
        void Add(std::string key);
        bool empty() const { return keys_.empty(); }
        bool Has(std::string_view text, std::string& key) const;

    private:
        void Mark(std::string_view key);
        std::unordered_set<std::string> keys_;
        std::vector<uint64_t> bits_;
    };

private:
    KeySet urls_, fileNames_;
};

// The numbers of the rows whose address matches the keys, ascending: one pass over the
// address column, no record made. Every row of a matching address is among them, so the
// first row of each, which a whole reading keeps, is too. Read them with RowsNumbered.
int FindRowsByUrl(const std::wstring& path, const UrlKeys& keys, std::vector<int64_t>& rows);

// The records a whole reading makes of the rows any of the selections takes (the first row
// of each address among them), one at a time and dropped after, in the table's order; each
// carries its own row's update text. Each selection is looked up on its own, so that each
// is answered from its index.
int ForEachRecordOf(const std::wstring& path, const std::vector<RowSelection>& selections,
                    const std::function<void(const PatchFileRecord&)>& visit);

// Every record as a whole reading gives it, latest publication date first (the order of
// the "not downloaded" list), handed to `visit` one at a time and dropped after.
int ForEachLatestFirst(const std::wstring& path, const std::function<void(const PatchFileRecord&)>& visit);

// The catalogue's size without reading it: its rows, and those neither hidden nor
// downloaded. Counted on an index, not on the rows.
struct CatalogueCounts {
    int64_t rows = 0;
    int64_t undownloaded = 0;
};
int CountCatalogue(const std::wstring& path, CatalogueCounts& counts);
// Its rows alone, from the pages of its smallest index.
int CountCatalogueRows(const std::wstring& path, int64_t& rows);
// The records a whole reading gives: its distinct addresses, counted on their index.
int CountCatalogueRecords(const std::wstring& path, int64_t& records);

// NuvPatchLibraryLogic: inserts one row per record; status 13 after each.
int AddNewPath2DB(const std::wstring& path, const PatchFileList& records, const SyncProgress& progress = {});

// NuvPatchLibraryLogic: deletes the records' rows and frees the records, which the
// caller has already taken out of PatchList.
int DelPatchFromDB(const std::wstring& path, PatchFileList records);

// NuvPatchLibraryLogic: marks the PatchList records of known URLs (compared without
// regard to case) as requested, in memory and in the database, and remembers unknown
// URLs in UnknownSysLeakScanInfo; status 12 per URL acted on.
int SetSmartFlag(const std::wstring& path, const std::vector<std::wstring>& urls, const SyncProgress& progress = {});

// NuvPatchLibraryLogic: appends the remembered URLs still waiting (State 1), in row order.
int GetUnknownUrls(const std::wstring& path, std::vector<std::wstring>& urls);

// NuvPatchLibraryLogic: forgets those URLs; status 23 after each.
int RemoveUnknownUrl(const std::wstring& path, const std::vector<std::wstring>& urls,
                     const SyncProgress& progress = {});

// NuvPatchDownloadLogic: flags the records downloaded in the database (State | 1) and
// sets each one's in-memory State to exactly 1. The caller holds its step lock.
int SetDownloadFlag(const std::wstring& path, const PatchFileRefs& records);

// The check of the patch files: clears the downloaded flag of the records whose file was
// found damaged and removed, in the database and in memory.
int ClearDownloadFlag(const std::wstring& path, const PatchFileRefs& records);

// NuvPatchLibraryLogic: records (or clears) that new library data files are installed
// and their catalogue is not merged yet; the record lives in ConfigurationInfo.
int SetPendingMerge(const std::wstring& path, bool pending);
int GetPendingMerge(const std::wstring& path, bool& pending);

// NuvPatchLibraryLogic: when the last synchronization without a failing step ended, in
// seconds since the epoch; 0 when none is recorded.
int SetLastSyncTime(const std::wstring& path, int64_t seconds);
int GetLastSyncTime(const std::wstring& path, int64_t& seconds);

// NuvPatchLibraryLogic: the stamp of the data files as last read whole (see
// catalogue_stamp.cpp). Quiet: false, or nothing stored, when the database does not serve.
bool GetCatalogueStamp(const std::wstring& path, std::string& stamp);
void SetCatalogueStamp(const std::wstring& path, const std::string& stamp);
// The same for the remembered checksums of the installed data files (library/file_crc_cache.h).
bool GetDataFileChecksums(const std::wstring& path, std::string& text);
void SetDataFileChecksums(const std::wstring& path, const std::string& text);

}  // namespace patchdb
