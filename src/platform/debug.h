#pragma once
// Small process helpers: the debugger output channel and returning free memory.
#include <string_view>

namespace platform {

// One line on standard error (the debugger output of the original program).
void OutputDebugLine(std::wstring_view text);
// Gives freed heap memory back to the system.
void TrimWorkingSet();

// A point where tests stop the process as a power cut or kill -9 would: when the
// environment variable PATCHDESK_TEST_KILL_AT names this point, the process kills itself
// with SIGKILL. Does nothing otherwise.
void KillPoint(const char* name);

}  // namespace platform
