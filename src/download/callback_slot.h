#pragma once
// The receiver of a worker's events, which another thread may change or clear at any time
// (a window that closes). Changing it waits for a call in flight, so that once Set
// returns the old receiver is never called again and may go away.
#include <atomic>
#include <mutex>
#include <utility>

template <class Receiver>
class CallbackSlot {
public:
    // Waits for a call in flight on another thread; a receiver that clears itself from
    // inside its own call does not wait for itself.
    void Set(Receiver* receiver) {
        std::lock_guard<std::recursive_mutex> guard(calling_);
        receiver_ = receiver;
    }
    // The receiver this moment, for a yes-or-no question; call through Call.
    Receiver* Peek() const { return receiver_; }
    explicit operator bool() const { return receiver_ != nullptr; }

    // Calls `fn(receiver)` when there is one and answers its result, else `otherwise`.
    template <class Fn, class Result>
    Result Call(Fn&& fn, Result otherwise) {
        std::lock_guard<std::recursive_mutex> guard(calling_);
        Receiver* receiver = receiver_;
        return receiver ? std::forward<Fn>(fn)(*receiver) : otherwise;
    }

private:
    std::recursive_mutex calling_;
    std::atomic<Receiver*> receiver_{nullptr};
};
