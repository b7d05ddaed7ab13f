#pragma once
// One running instance per user: an exclusive lock on a file named after the program's
// GUID in the user's runtime folder (runtime_dir.h). The first instance listens on a local
// socket of the same name there; a later instance of the same user asks it to bring its
// window to the front and exits.
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform {

class SingleInstance {
public:
    // nullptr when another instance of this user holds the lock. When no lock of our own can
    // be had (no trustworthy runtime folder, something else at the lock's name), the result
    // guards nothing and listens for nobody, and the debug output says why: the program
    // runs without the single-instance guarantee rather than not at all. onActivate runs on
    // a listener thread for every activation request; it must hand the work to its own thread.
    static std::unique_ptr<SingleInstance> Acquire(const std::string& name, std::function<void()> onActivate);
    // Asks the running instance to raise its window; false when none answered.
    static bool RequestActivation(const std::string& name);
    ~SingleInstance();

private:
    SingleInstance() = default;
    void Listen();
    int lockFd_ = -1;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::string socketPath_;
    std::function<void()> onActivate_;
    std::thread listener_;
};

}  // namespace platform
