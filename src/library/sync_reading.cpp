#include "library/sync_reading.h"

#include <system_error>

#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "patchdb/result_codes.h"
#include "platform/files.h"
#include "platform/text.h"
#include "shell/log_writer.h"

namespace library {

SyncReading::SyncReading(const PatchFileList* catalogue, std::wstring db, std::vector<std::wstring> paths)
    : catalogue_(catalogue), db_(std::move(db)), paths_(std::move(paths)) {}

SyncReading::~SyncReading() {
    if (fetching_.joinable()) fetching_.join();
}

void SyncReading::Begin() {
    if (begun_) return;
    begun_ = true;
    // A catalogue read ahead of the run would stand beside the data files' texts; the
    // reading changes the catalogue anyway.
    patchdb::DropPatchListReadAhead();
    // The records in memory are only looked at here, on the run's own thread.
    if (catalogue_) {
        existing_.reserve(catalogue_->size());
        for (const auto& r : *catalogue_) existing_.push_back(r->DownURL.Ansi());
    }
    const auto fetch = [this] {
        if (!catalogue_) {
            urlsRead_ = patchdb::GetCatalogueUrls(db_, storedUrls_) == patchdb::kResultOk;
            existing_.assign(storedUrls_.begin(), storedUrls_.end());
        }
        read_ = std::make_unique<CatalogueRead>(existing_);
    };
    try {
        fetching_ = std::thread(fetch);
    } catch (const std::system_error&) {
        fetch();  // no thread to be had: the same work, now
    }
}

void SyncReading::Wait() {
    Begin();
    if (fetching_.joinable()) fetching_.join();
}

bool SyncReading::ReadOne(size_t index, std::unique_ptr<CatalogueDocument> doc) {
    const std::wstring& path = paths_[index];
    next_ = index + 1;
    if (!doc) {
        if (!platform::PathExists(path)) return true;
        doc = ParseCatalogueFile(path);
    }
    if (doc && read_->Add(std::move(doc))) return true;
    NUV_LOG("NuvPatchLibraryLogic::SynchronFullPatch", __LINE__, "Data file %s cannot be read; the catalogue stays as it is.",
            platform::WideToAnsi(path).c_str());
    return false;
}

SyncReading::Outcome SyncReading::ReadNew(size_t index, std::unique_ptr<CatalogueDocument>& doc) {
    Wait();
    if (index < next_) spoiled_ = true;
    if (spoiled_) return Outcome::Unavailable;
    while (next_ < index) {
        if (!ReadOne(next_, nullptr)) {
            spoiled_ = true;
            return Outcome::Unavailable;
        }
    }
    if (read_->Add(std::move(doc))) {
        next_ = index + 1;
        return Outcome::Read;
    }
    spoiled_ = true;
    return Outcome::Broken;
}

bool SyncReading::Read(size_t index, std::unique_ptr<CatalogueDocument> doc) {
    Wait();
    if (spoiled_) {
        // What was read early no longer stands for the files: all of them again.
        read_ = std::make_unique<CatalogueRead>(existing_);
        next_ = 0;
        spoiled_ = false;
    }
    if (index < next_) return true;
    return ReadOne(index, std::move(doc));
}

bool SyncReading::UrlsRead() {
    Wait();
    return urlsRead_;
}

const std::vector<std::string>& SyncReading::StoredUrls() {
    Wait();
    return storedUrls_;
}

size_t SyncReading::ExistingCount() {
    Wait();
    return existing_.size();
}

CatalogueRead& SyncReading::Reading() {
    Wait();
    return *read_;
}

}  // namespace library
