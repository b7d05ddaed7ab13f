// The main of a test program that mounts small file systems as it goes: the process enters
// a mount namespace of its own before any thread starts, so every thread of the logics sees
// the mounts, and they never reach the machine's namespace.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/servers/tiny_tmpfs.h"

int main(int argc, char** argv) {
    std::string error;
    if (!testservers::EnterPrivateMounts(error)) {
        std::fprintf(stderr, "cannot enter a mount namespace of its own: %s\n", error.c_str());
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
