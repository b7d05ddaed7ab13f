#pragma once
// The in-memory patch catalogue: one PatchKbRecord per security update (KB number),
// shared by one PatchFileRecord per downloadable file of it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "patchdb/record_text.h"

struct PatchKbRecord {
    AnsiText KBID;         // "KB" + number
    AnsiText Msid;         // bulletin identifier; not stored
    AnsiText Name;         // title
    AnsiText Pubdate;      // as the catalogue writes it, year-month-day with "-"
    int32_t Severity = 3;
    AnsiText Suggestion;   // not stored
    AnsiText Affects;      // not stored
    AnsiText Description;  // not stored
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
    SharedText OSName;    // normalised system names joined with ","
    SharedText OSSpID;    // service-pack condition, stored as its integer value
    SharedText IE;        // browser condition; not stored
    SharedText OffiName;  // normalised Office product names joined with ","
    AnsiText DownURL;     // the record's identity
    int64_t Size = 0;     // bytes
    // The KB record is shared by every file record of the update and freed with the
    // last of them: the pointer's use count is the record's reference count.
    std::shared_ptr<PatchKbRecord> KB;
    // Changed by the download and install workers while the window reads it.
    std::atomic<uint32_t> State{0};
    uint32_t Category = kCategoryOs;

    // DownURL after its last "/"; empty when it has none.
    std::wstring FileName() const;
    std::string_view FileNameAnsi() const;
};

// The owner of file records (the process-wide PatchList, a freshly read catalogue).
using PatchFileList = std::vector<std::unique_ptr<PatchFileRecord>>;
// Addresses of records owned elsewhere (views, download and install queues).
using PatchFileRefs = std::vector<PatchFileRecord*>;

// The text after the last "/" of a URL; empty when it has none. A "/" byte is never part
// of a GBK character, so the ANSI form is cut the same way.
std::wstring FileNameFromUrl(std::wstring_view url);
std::string_view FileNameFromUrl(std::string_view url);
// Addresses of the records of a list, in order.
PatchFileRefs RecordAddresses(const PatchFileList& records);
