#pragma once
// The catalogues of one synchronization run, read in two steps: first every data file's
// download URLs, which the size rule and the expiry need, then file records only for
// the URLs the local catalogue does not know yet.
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

class CatalogueRead {
public:
    // Takes one data file's document and notes its entries and their URLs.
    void Add(std::unique_ptr<CatalogueDocument> doc);
    // Distinct download URLs of every file added: the size of the new catalogue.
    size_t UrlCount() const { return urls_.size(); }
    const UrlKeys& Urls() const { return urls_; }
    // Appends one record per URL whose number is not flagged in `known` (every URL when
    // null), in the order of their first entries, each with the names of all its entries
    // merged; `map` is the run's URL map of the records built.
    void BuildRecords(const std::vector<bool>* known, PatchFileList& output, PatchUrlMap& map) const;
    // Frees the documents and what was noted of them.
    void Clear();

private:
    struct Entry {
        pugi::xml_node kb;         // the file's first update of the entry's KB number
        pugi::xml_node condition;  // may be empty
        pugi::xml_node entry;      // CN or EN element
        size_t url;                // number in urls_
    };
    std::vector<std::unique_ptr<CatalogueDocument>> docs_;
    std::vector<Entry> entries_;
    UrlKeys urls_;
};

}  // namespace library
