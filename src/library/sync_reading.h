#pragma once
// The reading of one synchronization run's data files, begun as soon as the run knows it
// will read: the catalogue's URLs are fetched on a second thread while a changed data file
// downloads, and a new data file is read the moment it has been inflated. That reading is
// also the file's check before it replaces the installed one, so a changed file is parsed
// once. Files are read in list order whatever order they become ready in: the files before
// a new one are read (as installed) when the new one is.
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "library/catalogue_read.h"

namespace library {

class SyncReading {
public:
    // `catalogue`: the catalogue in memory, or null for the one in the database `db`.
    // `paths`: the data files in list order, as installed.
    SyncReading(const PatchFileList* catalogue, std::wstring db, std::vector<std::wstring> paths);
    ~SyncReading();
    SyncReading(const SyncReading&) = delete;
    SyncReading& operator=(const SyncReading&) = delete;

    // Starts taking the catalogue's URLs, once.
    void Begin();
    const std::vector<std::wstring>& Paths() const { return paths_; }

    enum class Outcome { Read, Broken, Unavailable };
    // Reads the files before `index` not read yet, then `doc` as file `index` in place of its
    // installed file. Read: `doc` read whole (taken). Broken: a part of `doc` does not parse
    // (taken; the reading must start again). Unavailable: an earlier file does not read, or
    // the reading must start again anyway; `doc` is left as it was.
    Outcome ReadNew(size_t index, std::unique_ptr<CatalogueDocument>& doc);
    // A file read early did not replace the installed one after all.
    void Spoil() { spoiled_ = true; }

    // Reads file `index` unless it has been read (`doc` in place of its installed file
    // when given); false when it exists and does not read. A spoiled reading starts again
    // at the first file.
    bool Read(size_t index, std::unique_ptr<CatalogueDocument> doc);

    // After Begin: whether the database gave its URLs, the URLs it gave (empty for a
    // catalogue in memory), the number of catalogue records, and the reading itself.
    bool UrlsRead();
    const std::vector<std::string>& StoredUrls();
    size_t ExistingCount();
    CatalogueRead& Reading();

private:
    void Wait();
    bool ReadOne(size_t index, std::unique_ptr<CatalogueDocument> doc);

    const PatchFileList* catalogue_;
    std::wstring db_;
    std::vector<std::wstring> paths_;
    std::thread fetching_;
    bool begun_ = false;
    bool urlsRead_ = true;
    std::vector<std::string> storedUrls_;
    std::vector<std::string_view> existing_;
    std::unique_ptr<CatalogueRead> read_;
    size_t next_ = 0;  // the first file not read yet
    bool spoiled_ = false;
};

}  // namespace library
