/*
 * Hands fuzzer bytes to readers that open a path, through one memory file reused by every call,
 * and aborts the process when a check fails.
 */
#include "fuzz_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

std::wstring WriteInputFile(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("fuzz-input", MFD_CLOEXEC);
    // Cut to zero first, so a shorter input does not keep the tail of a longer one before it.
    if (fd < 0 || ftruncate(fd, 0) != 0) Check(false, "memfd");
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) Check(false, "memfd write");
        done += static_cast<size_t>(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    return std::wstring(path.begin(), path.end());
}

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace fuzz
