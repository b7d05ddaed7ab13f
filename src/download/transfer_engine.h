#pragma once
// Runs many transfers at once on one thread through libcurl's multi interface. A caller
// hands its prepared easy handle to Perform and waits there, as it would in
// curl_easy_perform; the driver thread moves every transfer on, runs their callbacks, and
// keeps the connections between files: one pool for the process, at most four connections
// to a host, HTTP/2 streams side by side where a server offers it. A second after the last
// transfer the pool is closed and the driver ends; the next transfer starts both afresh.
//
// The shared bandwidth limit (TransferRate) is held here by pausing transfers whose chunk
// the budget cannot take and resuming them when it has filled again.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

typedef void CURL;
typedef void CURLM;

class TransferEngine {
public:
    static TransferEngine& Instance();
    ~TransferEngine();
    TransferEngine(const TransferEngine&) = delete;
    TransferEngine& operator=(const TransferEngine&) = delete;

    // Runs the transfer of `easy` to its end and answers libcurl's result. A set `cancel`
    // ends it within a tenth of a second with CURLE_ABORTED_BY_CALLBACK.
    int Perform(CURL* easy, const std::atomic<bool>* cancel);

    // Called from a write callback (on the driver thread) that answered
    // CURL_WRITEFUNC_PAUSE: the transfer goes on once the budget allows.
    void NotePaused(CURL* easy);
    // True on the driver thread, where waiting for a transfer would wait for itself.
    bool OnDriverThread() const { return std::this_thread::get_id() == driverId_.load(); }
    // Wakes the driver, so that a cancel is noticed at once.
    void Wake();

    static constexpr long kMaxHostConnections = 4;

private:
    TransferEngine() = default;
    struct Request {
        CURL* easy = nullptr;
        const std::atomic<bool>* cancel = nullptr;
        bool added = false;
        bool done = false;
        int result = 0;
    };

    void Drive();
    // Takes new requests in and ends cancelled ones; false when there is nothing left to do.
    bool Admit();
    void Finish(Request& request, int result);
    void ResumePaused();

    std::mutex lock_;  // requests_, running_, multi_ (created and closed under it)
    std::condition_variable finished_;
    std::vector<Request*> requests_;
    bool running_ = false;
    bool closing_ = false;  // the engine is being destroyed: no lingering
    std::thread driver_;
    std::atomic<std::thread::id> driverId_{};
    CURLM* multi_ = nullptr;          // used by the driver only
    std::vector<CURL*> paused_;       // the driver's
    std::chrono::steady_clock::time_point idleSince_{};  // the driver's; since when nothing ran
};
