#pragma once
// Records every downloader event in order; answers event 5 as told.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "download/download_callback.h"

struct RecordedEvent {
    int event;
    int lparam;
};

class EventRecorder : public INUVDownloadCallBack {
public:
    int OnDownloadEvent(int event, uintptr_t wparam, int lparam) override;

    std::vector<RecordedEvent> Events() const;
    // The event numbers alone, with runs of 3 and 4 (one per header line or chunk)
    // folded into one, e.g. "5 13 11 3 4 0".
    std::string Sequence() const;
    int Count(int event) const;
    int LastLparam(int event) const;
    int64_t LastContentLength() const { return lastContentLength_; }

    int answerToContinue = 1;

private:
    mutable std::mutex lock_;
    std::vector<RecordedEvent> events_;
    int64_t lastContentLength_ = 0;
};
