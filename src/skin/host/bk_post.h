#pragma once
// Handing work from a worker thread to the window's thread. Workers never touch a widget:
// they post a function that carries copies of the values it needs, and never wait for it.
#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

#include <QMetaObject>
#include <QObject>

namespace skin {

namespace detail {

// Qt's queue of posted events hands a posted function over under QtCore's own locks, which a
// thread-sanitizer build does not see (Qt is not built for it). Every hand-over is marked on
// this one atomic too, as a lock of the queue would order it: the poster after it has put
// the function together, the window's thread before it runs or destroys it.
inline std::atomic<unsigned> postedCalls{0};

template <typename Fn>
class PostedCall {
public:
    explicit PostedCall(Fn fn) : fn_(new Fn(std::move(fn))) { postedCalls.fetch_add(1, std::memory_order_release); }
    PostedCall(PostedCall&& other) noexcept : fn_(std::exchange(other.fn_, nullptr)) {
        postedCalls.fetch_add(1, std::memory_order_release);
    }
    PostedCall(const PostedCall&) = delete;
    PostedCall& operator=(const PostedCall&) = delete;
    PostedCall& operator=(PostedCall&&) = delete;
    ~PostedCall() {
        postedCalls.fetch_add(1, std::memory_order_acq_rel);
        delete fn_;
    }

    void operator()() {
        postedCalls.fetch_add(1, std::memory_order_acq_rel);
        std::unique_ptr<Fn> fn(std::exchange(fn_, nullptr));
        if (fn) (*fn)();
    }

private:
    Fn* fn_;
};

}  // namespace detail

// Runs `fn` later on the thread of `context` (a window), or never when the window is gone
// by then. Safe from any thread. `fn` must own what it uses: capture values, not references.
template <typename Fn>
bool PostToWindow(QObject* context, Fn&& fn) {
    static_assert(std::is_invocable_v<std::decay_t<Fn>>, "a posted function takes no arguments");
    if (!context) return false;
    return QMetaObject::invokeMethod(context, detail::PostedCall<std::decay_t<Fn>>(std::forward<Fn>(fn)),
                                     Qt::QueuedConnection);
}

}  // namespace skin
