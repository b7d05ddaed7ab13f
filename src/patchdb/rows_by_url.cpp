// Rows looked up by the file name at the end of their address, which no index answers:
// the address column alone is read (from its index, the smaller tree), and only the row
// numbers of the matches are kept, so a folder of a thousand files costs one pass and a
// thousand records, not a million.
#include <algorithm>
#include <cstring>

#include "patchdb/db_operation.h"
#include "patchdb/patch_queries.h"

namespace patchdb {
namespace {

// A hash of the text with ASCII letters folded, as FoldKey folds ASCII text, taken eight
// bytes at a time; false for other text, whose key takes a conversion.
bool FoldedAsciiHash(std::string_view text, uint64_t& hash) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    hash = text.size() * 0x9E3779B97F4A7C15ull;
    for (size_t at = 0; at < text.size(); at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + at, std::min<size_t>(8, text.size() - at));
        if (word & kHigh) return false;
        // Each byte is below 0x80, so these sums carry into no other byte: the high bit
        // says "at least 'A'" and "beyond 'Z'", and an upper-case letter gains 0x20.
        const uint64_t upper = (word + kOnes * (0x80 - 'A')) & ~(word + kOnes * (0x80 - 'Z' - 1)) & kHigh;
        word |= upper >> 2;
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    return true;
}

}  // namespace

void UrlKeys::KeySet::Add(std::string key) {
    const auto [added, isNew] = keys_.insert(std::move(key));
    if (!isNew) return;
    // At least 32 bits a key: a false hit, which costs a key, stays rare.
    if (keys_.size() * 32 <= bits_.size() * 64) return Mark(*added);
    size_t words = 1;
    while (words * 64 < keys_.size() * 32) words *= 2;
    bits_.assign(words, 0);
    for (const std::string& each : keys_) Mark(each);
}

void UrlKeys::KeySet::Mark(std::string_view key) {
    // Text that is not ASCII is never turned away, so its keys need no bit.
    if (uint64_t hash; FoldedAsciiHash(key, hash)) {
        const uint64_t bit = hash & (bits_.size() * 64 - 1);
        bits_[bit / 64] |= uint64_t{1} << (bit % 64);
    }
}

bool UrlKeys::KeySet::Has(std::string_view text, std::string& key) const {
    if (keys_.empty()) return false;
    if (uint64_t hash; FoldedAsciiHash(text, hash)) {
        const uint64_t bit = hash & (bits_.size() * 64 - 1);
        if (!(bits_[bit / 64] >> (bit % 64) & 1)) return false;
    }
    FoldKeyInto(text, key);
    return keys_.count(key) != 0;
}

void UrlKeys::AddUrl(std::wstring_view url) { urls_.Add(FoldKey(url)); }

void UrlKeys::AddFileName(std::wstring_view name) {
    if (!name.empty()) fileNames_.Add(FoldKey(name));
}

bool UrlKeys::Match(std::string_view url, std::string& key) const {
    if (!fileNames_.empty()) {
        const std::string_view name = FileNameFromUrl(url);
        if (!name.empty() && fileNames_.Has(name, key)) return true;
    }
    return urls_.Has(url, key);
}

int FindRowsByUrl(const std::wstring& path, const UrlKeys& keys, std::vector<int64_t>& rows) {
    rows.clear();
    return detail::RunOnDatabase(
        {"NuvPatchLibraryLogic::FindRowsByUrl", __LINE__, __LINE__, __LINE__}, path,
        [&](CppSQLite3DB& db, detail::OperationState& state) {
            if (keys.empty()) return;  // the database is opened all the same, so a bad one is told
            CppSQLite3Query query = db.Query("SELECT rowid, Bulletin_url FROM HostSysLeakScanInfo");
            state.looping = true;
            std::string key;
            for (; !query.AtEnd(); query.Next())
                if (keys.Match(query.TextColumnView(1), key)) rows.push_back(query.Int64Column(0));
            std::sort(rows.begin(), rows.end());
        });
}

}  // namespace patchdb
