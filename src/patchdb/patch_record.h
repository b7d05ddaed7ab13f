#pragma once
// The in-memory patch catalogue: one PatchKbRecord per security update (KB number),
// shared by one PatchFileRecord per downloadable file of it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct PatchKbRecord {
    std::wstring KBID;         // "KB" + number
    std::wstring Msid;         // bulletin identifier; not stored
    std::wstring Name;         // title
    std::wstring Pubdate;      // as the catalogue writes it, year-month-day with "-"
    int32_t Severity = 3;
    std::wstring Suggestion;   // not stored
    std::wstring Affects;      // not stored
    std::wstring Description;  // not stored
};

// State bits.
constexpr uint32_t kStateDownloaded = 1;  // fetched into or imported to KbDir; stored
constexpr uint32_t kStateInKbDirNotInStore = 2;
constexpr uint32_t kStateInStore = 4;
constexpr uint32_t kStateInKbDirNoStore = 8;
// Category bits.
constexpr uint32_t kCategoryOs = 1;
constexpr uint32_t kCategoryOffice = 2;
constexpr uint32_t kCategoryRequested = 4;  // asked for by endpoints (smart library)
constexpr uint32_t kCategoryHidden = 8;     // never listed

struct PatchFileRecord {
    std::wstring OSName;    // normalised system names joined with ","
    std::wstring OSSpID;    // service-pack condition, stored as its integer value
    std::wstring IE;        // browser condition; not stored
    std::wstring OffiName;  // normalised Office product names joined with ","
    std::wstring DownURL;   // the record's identity
    int64_t Size = 0;       // bytes
    // The KB record is shared by every file record of the update and freed with the
    // last of them: the pointer's use count is the record's reference count.
    std::shared_ptr<PatchKbRecord> KB;
    // Changed by the download and install workers while the window reads it.
    std::atomic<uint32_t> State{0};
    uint32_t Category = kCategoryOs;
    std::wstring FileName;  // DownURL after its last "/"
};

// The owner of file records (the process-wide PatchList, a freshly read catalogue).
using PatchFileList = std::vector<std::unique_ptr<PatchFileRecord>>;
// Addresses of records owned elsewhere (views, download and install queues).
using PatchFileRefs = std::vector<PatchFileRecord*>;

// The text after the last "/" of a URL; empty when it has none.
std::wstring FileNameFromUrl(std::wstring_view url);
// Addresses of the records of a list, in order.
PatchFileRefs RecordAddresses(const PatchFileList& records);
