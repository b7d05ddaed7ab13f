// Prints the protected form of its argument, as the settings dialog stores a password for
// the user who runs it: the package test saves such a setting in an installation of the
// earlier layout and checks that it still reads once the data has moved.
#include <cstdio>

#include "platform/data_protection.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    auto stored = platform::ProtectUserData(argv[1]);
    if (!stored) {
        std::fprintf(stderr, "%s\n", platform::UserKeyProblem().c_str());
        return 1;
    }
    std::printf("%s\n", stored->c_str());
    return 0;
}
