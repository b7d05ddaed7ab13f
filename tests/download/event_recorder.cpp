/*
 * Keeps the events in order of arrival under a lock, since they may come from a worker thread
 * while a test reads. The evaluating methods work on the copy from Events(), so they do not hold
 * the lock while counting or folding.
 */
#include "download/event_recorder.h"

int EventRecorder::OnDownloadEvent(int event, uintptr_t wparam, int lparam) {
    std::lock_guard<std::mutex> guard(lock_);
    events_.push_back({event, lparam});
    if ((event == kDownloadChunk || event == kDownloadHeader) && wparam) {
        lastContentLength_ = reinterpret_cast<const DownloadProgress*>(wparam)->contentLength;
    }
    return event == kDownloadContinue ? answerToContinue : 1;
}

std::vector<RecordedEvent> EventRecorder::Events() const {
    std::lock_guard<std::mutex> guard(lock_);
    return events_;
}

std::string EventRecorder::Sequence() const {
    std::string text;
    int previous = -1;
    for (const auto& e : Events()) {
        // Only neighbours fold: 3 3 4 4 3 becomes "3 4 3".
        if (e.event == previous && (e.event == kDownloadHeader || e.event == kDownloadChunk)) continue;
        if (!text.empty()) text += ' ';
        text += std::to_string(e.event);
        previous = e.event;
    }
    return text;
}

int EventRecorder::Count(int event) const {
    int n = 0;
    for (const auto& e : Events()) n += e.event == event;
    return n;
}

// Gives -1 when the event never came.
int EventRecorder::LastLparam(int event) const {
    int value = -1;
    for (const auto& e : Events()) {
        if (e.event == event) value = e.lparam;
    }
    return value;
}
