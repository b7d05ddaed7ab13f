/*
 * Blocks the stop signals so that they stay pending, and lets a thread collect them with a
 * timeout. The destructor restores the saved mask of the thread it runs on, which must therefore
 * be the constructing one.
 */
#include "cli/stop_signals.h"

#include <pthread.h>

#include <cerrno>

StopSignals::StopSignals() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    sigaddset(&signals_, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
}

StopSignals::~StopSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

bool StopSignals::Wait(std::chrono::milliseconds timeout) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    // 1500 ms become 1 s and 500 * 1000000 = 500000000 ns; the nanoseconds must stay below a full
    // second.
    timespec wait{static_cast<time_t>(seconds.count()), static_cast<long>((timeout - seconds).count() * 1000000)};
    for (;;) {
        int signal = sigtimedwait(&signals_, nullptr, &wait);
        if (signal > 0) return true;
        if (errno != EINTR) return false;
    }
}
