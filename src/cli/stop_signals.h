#pragma once
// Ctrl-C, SIGTERM and SIGHUP as requests to stop, taken by one thread that waits for them
// (never by a handler), so the command can stop its worker cleanly. Make it before any
// other thread starts: the signals are blocked for the threads made afterwards.
#include <signal.h>

#include <chrono>

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // True when a stop signal arrived within `timeout`.
    bool Wait(std::chrono::milliseconds timeout);

private:
    sigset_t signals_;
    sigset_t previous_;
};
