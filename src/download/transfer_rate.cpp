/*
 * Keeps a byte budget that is topped up from elapsed time only when Admit or Wait asks, so no
 * timer runs. Admit charges a chunk against it, and after a refusal Wait tells the caller how long
 * to hold off before asking again. One mutex guards the limit, the budget and the time of the last
 * top-up.
 */
#include "download/transfer_rate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {
// What the budget may save up while transfers are idle or paused: a twentieth of a
// second, so a burst after a pause stays within the limit's tolerance.
constexpr double kBurstSeconds = 0.05;
}  // namespace

TransferRate& TransferRate::Instance() {
    static TransferRate rate;
    return rate;
}

void TransferRate::SetLimit(int64_t bytesPerSecond) {
    std::lock_guard<std::mutex> guard(lock_);
    limit_ = std::max<int64_t>(bytesPerSecond, 0);
    // Savings or debt from the old limit are dropped, and time before this moment is not credited
    // at the new rate.
    budget_ = 0;
    filled_ = Clock::now();
}

int64_t TransferRate::Limit() const {
    std::lock_guard<std::mutex> guard(lock_);
    return limit_;
}

// The caller holds lock_, which is not recursive.
void TransferRate::Refill(Clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - filled_).count();
    filled_ = now;
    const double cap = std::max(static_cast<double>(limit_) * kBurstSeconds, 1.0);
    budget_ = std::min(budget_ + seconds * static_cast<double>(limit_), cap);
}

bool TransferRate::Admit(int64_t bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    if (limit_ <= 0) return true;
    Refill(Clock::now());
    if (budget_ <= 0) return false;
    // At a limit of 1000000 the budget holds at most 50000; a 100000-byte chunk leaves -50000,
    // about 50 ms of waiting.
    budget_ -= static_cast<double>(bytes);
    return true;
}

std::chrono::microseconds TransferRate::Wait() const {
    std::lock_guard<std::mutex> guard(lock_);
    if (limit_ <= 0) return std::chrono::microseconds(0);
    Refill(Clock::now());
    if (budget_ > 0) return std::chrono::microseconds(0);
    // Until the debt is paid and one byte more is there.
    const double seconds = (1.0 - budget_) / static_cast<double>(limit_);
    return std::chrono::microseconds(static_cast<int64_t>(std::ceil(seconds * 1e6)));
}

bool ParseRate(const std::string& text, int64_t& bytesPerSecond) {
    std::string t = text;
    auto dropSuffix = [&t](const std::string& suffix) {
        if (t.size() > suffix.size() && t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0) {
            t.resize(t.size() - suffix.size());
            return true;
        }
        return false;
    };
    // Suffixes come off from the outside in: "1.5MB/s" becomes "1.5MB", "1.5M", then 1.5 times
    // 1048576, or 1572864.
    dropSuffix("/s");
    if (!dropSuffix("B")) dropSuffix("b");
    double unit = 1;
    if (dropSuffix("K") || dropSuffix("k")) unit = 1024;
    else if (dropSuffix("M") || dropSuffix("m")) unit = 1024.0 * 1024;
    // Keeps out signs, exponents and "inf", which strtod would take; "1.2.3" passes here but stops
    // strtod early.
    if (t.empty() || t.find_first_not_of("0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    const double value = std::strtod(t.c_str(), &end);
    if (!end || *end != '\0' || !std::isfinite(value) || value < 0 || value * unit > 1e15) return false;
    bytesPerSecond = static_cast<int64_t>(value * unit);
    return true;
}
