#pragma once
// Child processes for tests that need a second program or another process.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Runs a program to its end; returns its exit status (or 128 + signal). Output goes to
// outputPath when given.
int RunProgram(const std::vector<std::string>& argv, const std::string& outputPath = "",
               const std::vector<std::string>& extraEnv = {});

// A program running in the background; killed (SIGKILL) when still running at destruction.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::string& outputPath = "",
          const std::vector<std::string>& extraEnv = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    void Signal(int sig);
    // Exit status as RunProgram reports it, or -1 when it did not end in time.
    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// Runs fn in a forked process and returns its exit status: a genuinely different process.
int RunInChild(const std::function<int()>& fn);

// Polls until pred() holds or the timeout passes.
bool WaitUntil(const std::function<bool()>& pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace testsupport
