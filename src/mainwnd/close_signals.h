#pragma once
// SIGINT and SIGTERM (Ctrl-C, a session ending, a service manager) close the main window
// the way its close button does, so the program shuts down in order and logs its end.
#include <functional>

namespace mainwnd {

// Blocks the two signals in the calling thread and every thread it starts from now on;
// call it first thing in main.
void BlockCloseSignals();
// From now on the signals call `close` on the calling (window) thread.
void CloseOnSignals(std::function<void()> close);

}  // namespace mainwnd
