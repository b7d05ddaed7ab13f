#pragma once
// How the database writers of a synchronization report progress. The library logic owns
// the two-integer block {current, total} and forwards each report, with the block's
// address, to slot 2 (OnSynchronNotify) of the window's update callback.
#include <cstdint>
#include <functional>

struct SyncProgressBlock {
    int32_t current = 0;
    int32_t total = 0;
};

// Status codes raised from the database writers.
constexpr int kSyncSmartFlagged = 12;    // SetSmartFlag: one URL marked or remembered
constexpr int kSyncRecordInserted = 13;  // AddNewPath2DB: one record inserted
constexpr int kSyncUnknownResolved = 23; // RemoveUnknownUrl: one requested URL resolved

class SyncProgress {
public:
    using Notify = std::function<void(int code, SyncProgressBlock* block)>;

    SyncProgress() = default;  // reports nowhere
    SyncProgress(SyncProgressBlock* block, Notify notify) : block_(block), notify_(std::move(notify)) {}

    void SetTotal(int32_t total) const {
        if (block_) block_->total = total;
    }
    // Sets current to the running number, then reports.
    void Report(int code, int32_t current) const {
        if (block_) block_->current = current;
        if (notify_) notify_(code, block_);
    }

private:
    SyncProgressBlock* block_ = nullptr;
    Notify notify_;
};
