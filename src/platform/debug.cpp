/*
 * Process helpers for diagnostic output, heap trimming and stopping at a named point in tests.
 */
#include "platform/debug.h"

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/text.h"

namespace platform {

void OutputDebugLine(std::wstring_view text) {
    std::string line = WideToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void TrimWorkingSet() { malloc_trim(0); }

void KillPoint(const char* name) {
    const char* at = std::getenv("PATCHDESK_TEST_KILL_AT");
    // SIGKILL cannot be caught, so no destructors, exit handlers or buffer flushes run.
    if (at && std::strcmp(at, name) == 0) kill(getpid(), SIGKILL);
}

}  // namespace platform
