/*
 * Forks and execs programs for tests and turns what waitpid reports into one int. RunProgram
 * blocks until the program ends, while Child keeps the pid and polls; both start through Spawn and
 * read the result through Decode. Once Child::Wait has reaped the process, status_ is zero or
 * more, and Signal and the destructor then leave the pid alone, since the system may give it to
 * another process.
 */
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace testsupport {
namespace {

pid_t Spawn(const std::vector<std::string>& argv, const std::string& outputPath,
            const std::vector<std::string>& extraEnv) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (!outputPath.empty()) {
        int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
    }
    for (const auto& kv : extraEnv) putenv(const_cast<char*>(kv.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does no PATH search, so argv[0] has to be a path, such as FindProgram returns.
    execv(args[0], args.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, and the caller sees 127.
    _exit(127);
}

int Decode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGKILL (9) gives 128 + 9 = 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv, const std::string& outputPath,
               const std::vector<std::string>& extraEnv) {
    pid_t pid = Spawn(argv, outputPath, extraEnv);
    if (pid < 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return Decode(status);
}

Child::Child(const std::vector<std::string>& argv, const std::string& outputPath,
             const std::vector<std::string>& extraEnv)
    : pid_(Spawn(argv, outputPath, extraEnv)) {}

Child::~Child() {
    if (pid_ > 0 && status_ < 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

void Child::Signal(int sig) {
    if (pid_ > 0 && status_ < 0) kill(pid_, sig);
}

int Child::Wait(std::chrono::milliseconds timeout) {
    if (status_ >= 0) return status_;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG gives 0 while the child still runs; the first match reaps it and keeps the
        // result for later calls.
        if (waitpid(pid_, &status, WNOHANG) == pid_) return status_ = Decode(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

int RunInChild(const std::function<int()>& fn) {
    pid_t pid = fork();
    if (pid == 0) _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    return Decode(status);
}

bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A last look, so a condition that came true during the final sleep still counts.
    return pred();
}

}  // namespace testsupport
