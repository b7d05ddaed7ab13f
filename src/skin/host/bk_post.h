#pragma once
// Handing work from a worker thread to the window's thread. Workers never touch a widget:
// they post a function that carries copies of the values it needs, and never wait for it.
#include <type_traits>
#include <utility>

#include <QMetaObject>
#include <QObject>

namespace skin {

// Runs `fn` later on the thread of `context` (a window), or never when the window is gone
// by then. Safe from any thread. `fn` must own what it uses: capture values, not references.
template <typename Fn>
bool PostToWindow(QObject* context, Fn&& fn) {
    static_assert(std::is_invocable_v<std::decay_t<Fn>>, "a posted function takes no arguments");
    if (!context) return false;
    return QMetaObject::invokeMethod(context, std::forward<Fn>(fn), Qt::QueuedConnection);
}

}  // namespace skin
