/*
 * Runs osslsigncode as a child process on one file and turns its exit status into a verdict.
 * CheckSignature opens the file, starts the child with that descriptor and a pipe for its output,
 * reads until the output ends or the time limit passes, then reaps the child. The roots path is
 * process-wide state behind a mutex; CheckSignature does not read it but takes the roots as an
 * argument.
 */
#include "download/signature_check.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/text.h"

extern char** environ;

namespace {

std::mutex g_rootsLock;
std::string g_roots;

// A large patch takes a few seconds to hash; a hung check must not hold the queue.
constexpr auto kLimit = std::chrono::seconds(300);
constexpr int kFileFd = 3;  // where the child finds the file

// For "a\nb\r\n" the end lands on "b" at 2 and the newline before it is at 1, so the result is
// "b"; line breaks alone give an empty string.
std::string LastLine(const std::string& output) {
    size_t end = output.find_last_not_of("\r\n");
    if (end == std::string::npos) return {};
    size_t start = output.find_last_of('\n', end);
    return output.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

}  // namespace

void SetSignatureRoots(const std::string& pemPath) {
    std::lock_guard<std::mutex> guard(g_rootsLock);
    g_roots = pemPath;
}

std::string SignatureRoots() {
    std::lock_guard<std::mutex> guard(g_rootsLock);
    return g_roots;
}

bool IsSignedKind(const std::wstring& name) {
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) return false;
    const std::wstring ext = platform::ToLower(name.substr(dot));
    return ext == L".msu" || ext == L".cab" || ext == L".exe";
}

SignatureCheck CheckSignature(const platform::Folder& folder, const std::wstring& name, const std::string& roots,
                              std::string& detail) {
    // The child reads the file already opened here, never a path someone could swap.
    const int file = folder.OpenRegular(name);
    if (file < 0) {
        detail = std::string("cannot open the file: ") + std::strerror(errno);
        return SignatureCheck::NotRun;
    }
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(file);
        detail = std::string("pipe: ") + std::strerror(errno);
        return SignatureCheck::NotRun;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, file, kFileFd);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Error output shares the pipe, so `detail` can show the program's complaint.
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string in = "/dev/fd/" + std::to_string(kFileFd);
    // An argument list, never a shell: nothing in a name or a path is read as a command.
    const char* argv[] = {"osslsigncode", "verify", "-in", in.c_str(), "-CAfile", roots.c_str(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, which is why the message below uses `spawned`
    // and not errno.
    const int spawned = posix_spawnp(&pid, "osslsigncode", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must be closed, or read would not see the end of the
    // output after the child exits.
    close(out[1]);
    close(file);
    if (spawned != 0) {
        close(out[0]);
        detail = std::string("osslsigncode cannot run: ") + std::strerror(spawned);
        return SignatureCheck::NotRun;
    }
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        // Each wait lasts at most one second; an interrupted poll leaves revents at 0, so the loop
        // goes round and looks at the deadline again.
        if (poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000))) < 0 && errno != EINTR) break;
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        char buf[4096];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        // Once 65536 bytes are held, further text is dropped but still read, so the child cannot
        // block on a full pipe.
        if (output.size() < 65536) output.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    // The child is reaped even after the kill, so no zombie stays behind; a wait broken by a
    // signal is repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (timedOut) {
        detail = "osslsigncode took too long";
        return SignatureCheck::NotRun;
    }
    detail = LastLine(output);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return SignatureCheck::Valid;
    // Exit 127 from the child: the program was not there to run.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return SignatureCheck::NotRun;
    // Other exit codes end up here, and so does a child that died from a signal before the time
    // limit.
    return SignatureCheck::Invalid;
}
