#include "platform/debug.h"

#include <malloc.h>

#include <cstdio>
#include <string>

#include "platform/text.h"

namespace platform {

void OutputDebugLine(std::wstring_view text) {
    std::string line = WideToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void TrimWorkingSet() { malloc_trim(0); }

}  // namespace platform
