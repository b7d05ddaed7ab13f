#pragma once
// The catalogues of one synchronization run, read against the local catalogue: records are
// built only for the URLs it does not know yet.
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "library/catalogue_document.h"
#include "patchdb/patch_record.h"
#include "patchdb/position_table.h"

struct PatchUrlEntry;
using PatchUrlMap = std::unordered_map<std::string, PatchUrlEntry>;

namespace library {

// URLs are compared without regard to the case of ASCII letters, as they always were.
struct UrlKeyHash {
    size_t operator()(std::string_view key) const;
};
struct UrlKeyEqual {
    bool operator()(std::string_view a, std::string_view b) const;
};

// The distinct URLs of a catalogue, numbered in the order they first came. A URL's key is
// its bytes when they are ASCII, else its UTF-8 form, so that non-ASCII text compares by
// its characters rather than by GBK bytes, where a trail byte can look like a letter.
class UrlKeys {
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);
    // The number of catalogue text, viewing `ansi` itself when `stable` (it outlives the set).
    size_t InsertAnsi(std::string_view ansi, bool stable);
    // The number of a record's URL, or kNone.
    size_t FindAnsi(std::string_view url) const;
    size_t size() const { return keys_.size(); }

private:
    std::string_view KeyOf(std::string_view ansi) const;
    size_t Find(std::string_view key, size_t hash) const;

    std::deque<std::string> owned_;
    std::vector<std::string_view> keys_;  // by number
    patchdb::detail::PositionTable table_;  // numbers by key hash
    mutable std::string scratch_;
};

// The data files of one synchronization run read against the catalogue as it is: the URLs
// the catalogue has are only noted, records are built for the others as their entries come
// (each with the names of all its entries merged), and each file is let go once read, so
// the run holds one file's text and the new records, not every file's parsed form.
class CatalogueRead {
public:
    // The catalogue's URLs, each viewing text that outlives the reading.
    explicit CatalogueRead(const std::vector<std::string_view>& existing);
    ~CatalogueRead();

    // Reads one data file's entries; false when a part of it turns out not to parse.
    bool Add(std::unique_ptr<CatalogueDocument> doc);
    // Distinct download URLs of every file added: the size of the new catalogue.
    size_t UrlCount() const { return keptUrls_ + fresh_.size(); }
    // Per URL of `existing`: whether a file lists it.
    const std::vector<bool>& Kept() const { return kept_; }
    // The records of the URLs the catalogue lacks, in the order of their first entries.
    PatchFileList TakeNewRecords();

private:
    struct Reading;
    UrlKeys existingUrls_;                  // views the catalogue's URLs
    std::vector<size_t> firstWithUrl_;      // by number in existingUrls_: an existing record
    std::vector<size_t> nextWithUrl_;       // by record: the next one with an equal URL
    std::vector<bool> urlKept_;             // by number in existingUrls_
    std::vector<bool> kept_;
    size_t keptUrls_ = 0;
    UrlKeys fresh_;                         // URLs the catalogue lacks
    std::vector<PatchFileRecord*> recordOf_;  // by number in fresh_
    std::unique_ptr<Reading> reading_;      // what is carried from one file to the next
    PatchFileList built_;
};

}  // namespace library
