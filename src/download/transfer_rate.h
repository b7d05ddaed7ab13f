#pragma once
// The bandwidth limit of the whole process: one budget of bytes per second that every
// transfer draws from, however many run at once (patch files and library files alike).
// A token bucket: the budget fills at the limit's rate, a transfer may take a chunk while
// the budget is above zero and runs it into debt by the chunk's size, so the rate over any
// longer window is the limit plus at most one chunk per transfer.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

class TransferRate {
public:
    static TransferRate& Instance();

    // Bytes per second for all transfers together; 0 lifts the limit.
    void SetLimit(int64_t bytesPerSecond);
    int64_t Limit() const;

    // Takes `bytes` from the budget when it is above zero (true); false while it is spent.
    bool Admit(int64_t bytes);
    // How long until Admit can succeed again; zero when it can now.
    std::chrono::microseconds Wait() const;

private:
    using Clock = std::chrono::steady_clock;
    void Refill(Clock::time_point now) const;

    mutable std::mutex lock_;
    int64_t limit_ = 0;
    mutable double budget_ = 0;  // bytes; below zero after a chunk larger than what was left
    mutable Clock::time_point filled_ = Clock::now();
};

// "5M", "640K", "1.5M", "2000": bytes per second, K and M in units of 1024 (upper or lower
// case, an optional trailing "B" or "/s"). False for anything else, and for a negative rate.
bool ParseRate(const std::string& text, int64_t& bytesPerSecond);
