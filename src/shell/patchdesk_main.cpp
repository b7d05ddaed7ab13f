// Patchdesk's entry point. Until the main window is built into the program, the window's
// place is taken by a headless run that lasts until SIGINT or SIGTERM (the window's close)
// and reports activation requests from later instances.
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "platform/text.h"
#include "shell/startup.h"

namespace {

void WaitForCloseSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    int sig = 0;
    sigwait(&set, &sig);
}

}  // namespace

int main() {
    // Block the close signals in every thread so that only sigwait takes them.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    StartupSeams seams;
    seams.setOemResourceFolder = [](const std::wstring& folder) {
        std::printf("Resources are looked up first in %s\n", platform::WideToUtf8(folder).c_str());
    };
    seams.onActivationRequest = [] {
        std::printf("Another instance asked this one to come to the front.\n");
        std::fflush(stdout);
    };
    seams.runMainWindow = [] {
        std::printf("Patchdesk is running (pid %d) without its window; SIGINT or SIGTERM closes it.\n", getpid());
        std::fflush(stdout);
        WaitForCloseSignal();
    };
    return RunPatchdesk(seams);
}
