#include "download/transfer_engine.h"

#include <curl/curl.h>

#include <algorithm>

#include "download/transfer_rate.h"

namespace {
// The longest the driver sleeps between looks at cancels and new requests.
constexpr int kPollMs = 100;
// How long the pool outlives the last transfer: files of one run follow each other well
// within it, while servers are not held on to between runs.
constexpr std::chrono::milliseconds kLinger(1000);
}  // namespace

TransferEngine& TransferEngine::Instance() {
    static TransferEngine engine;
    return engine;
}

TransferEngine::~TransferEngine() {
    // Every caller of Perform has returned by now: the driver ends at once.
    {
        std::lock_guard<std::mutex> guard(lock_);
        closing_ = true;
        if (running_ && multi_) curl_multi_wakeup(multi_);
    }
    if (driver_.joinable()) driver_.join();
    if (multi_) curl_multi_cleanup(multi_);
}

int TransferEngine::Perform(CURL* easy, const std::atomic<bool>* cancel) {
    Request request;
    request.easy = easy;
    request.cancel = cancel;
    std::unique_lock<std::mutex> guard(lock_);
    if (!multi_) {
        multi_ = curl_multi_init();
        if (!multi_) return CURLE_OUT_OF_MEMORY;
        curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
        curl_multi_setopt(multi_, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
    }
    requests_.push_back(&request);
    if (!running_) {
        // The driver of an earlier burst has left its loop and is about to end.
        if (driver_.joinable()) driver_.join();
        running_ = true;
        driver_ = std::thread([this] { Drive(); });
    } else {
        curl_multi_wakeup(multi_);
    }
    finished_.wait(guard, [&request] { return request.done; });
    return request.result;
}

void TransferEngine::NotePaused(CURL* easy) { paused_.push_back(easy); }

void TransferEngine::Wake() {
    std::lock_guard<std::mutex> guard(lock_);
    if (running_ && multi_) curl_multi_wakeup(multi_);
}

void TransferEngine::Finish(Request& request, int result) {
    if (request.added) {
        curl_multi_remove_handle(multi_, request.easy);
        paused_.erase(std::remove(paused_.begin(), paused_.end(), request.easy), paused_.end());
    }
    request.result = result;
    request.done = true;
}

bool TransferEngine::Admit() {
    std::lock_guard<std::mutex> guard(lock_);
    bool anyDone = false;
    for (auto it = requests_.begin(); it != requests_.end();) {
        Request& request = **it;
        if (request.cancel && request.cancel->load(std::memory_order_relaxed)) {
            Finish(request, CURLE_ABORTED_BY_CALLBACK);
        } else if (!request.added) {
            CURLMcode rc = curl_multi_add_handle(multi_, request.easy);
            if (rc != CURLM_OK) Finish(request, CURLE_FAILED_INIT);
            else request.added = true;
        }
        if (request.done) {
            anyDone = true;
            it = requests_.erase(it);
        } else {
            ++it;
        }
    }
    if (anyDone) finished_.notify_all();
    if (!requests_.empty()) {
        idleSince_ = {};
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (idleSince_ == std::chrono::steady_clock::time_point{}) idleSince_ = now;
    if (now - idleSince_ < kLinger && !closing_) return true;
    // Closes the pooled connections; a later Perform makes a new pool.
    curl_multi_cleanup(multi_);
    multi_ = nullptr;
    idleSince_ = {};
    running_ = false;
    driverId_ = std::thread::id();
    return false;
}

void TransferEngine::ResumePaused() {
    if (paused_.empty() || TransferRate::Instance().Wait().count() > 0) return;
    // Each resumed transfer hands its held chunk to its write callback at once, which may
    // pause it again: the list is taken whole first.
    std::vector<CURL*> resume;
    resume.swap(paused_);
    for (CURL* easy : resume) curl_easy_pause(easy, CURLPAUSE_CONT);
}

void TransferEngine::Drive() {
    driverId_ = std::this_thread::get_id();
    while (Admit()) {
        ResumePaused();
        int running = 0;
        curl_multi_perform(multi_, &running);
        bool anyDone = false;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            std::lock_guard<std::mutex> guard(lock_);
            for (auto it = requests_.begin(); it != requests_.end(); ++it) {
                if ((*it)->easy != message->easy_handle) continue;
                Finish(**it, message->data.result);
                requests_.erase(it);
                anyDone = true;
                break;
            }
        }
        if (anyDone) {
            std::lock_guard<std::mutex> guard(lock_);
            finished_.notify_all();
        }
        int timeout = kPollMs;
        if (!paused_.empty()) {
            const auto wait = TransferRate::Instance().Wait();
            timeout = static_cast<int>(std::clamp<int64_t>((wait.count() + 999) / 1000, 1, kPollMs));
        }
        curl_multi_poll(multi_, nullptr, 0, timeout, nullptr);
    }
}
