#pragma once
// Small process helpers: the debugger output channel and returning free memory.
#include <string_view>

namespace platform {

// One line on standard error (the debugger output of the original program).
void OutputDebugLine(std::wstring_view text);
// Gives freed heap memory back to the system.
void TrimWorkingSet();

}  // namespace platform
