#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/debug.h"
#include "platform/runtime_dir.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr char kRequest[] = "activate\n";

// The lock and the socket, side by side in the user's runtime folder.
std::optional<std::string> RuntimePath(const std::string& name, std::string& why) {
    auto dir = UserRuntimeDir(why);
    if (!dir) return std::nullopt;
    return *dir + "/" + name;
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::Acquire(const std::string& name, std::function<void()> onActivate) {
    std::string why;
    auto base = RuntimePath(name, why);
    int fd = base ? OpenOwnFile(*base + ".lock", O_RDWR | O_CREAT, why) : -1;
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            close(fd);
            return nullptr;
        }
        why = *base + ".lock: " + std::strerror(errno);
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        // Only a lock of our own held by another run of ours means "already running";
        // anything else found in its place must not keep the program from starting.
        OutputDebugLine(Utf8ToWide("Single-instance lock unavailable, running without it: " + why));
        return std::unique_ptr<SingleInstance>(new SingleInstance);
    }
    std::unique_ptr<SingleInstance> self(new SingleInstance);
    self->lockFd_ = fd;
    self->onActivate_ = std::move(onActivate);
    self->socketPath_ = *base + ".sock";
    // Holding the lock makes any socket of that name a leftover of an earlier run.
    unlink(self->socketPath_.c_str());
    sockaddr_un addr;
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s >= 0 && FillAddress(self->socketPath_, addr) &&
        bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(s, 4) == 0 &&
        pipe2(self->stopPipe_, O_CLOEXEC) == 0) {
        self->listenFd_ = s;
        self->listener_ = std::thread([p = self.get()] { p->Listen(); });
    } else if (s >= 0) {
        // Without the channel the instance still owns the lock; activation just won't reach it.
        close(s);
    }
    return self;
}

void SingleInstance::Listen() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int c = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        // Only this user's own programs may bring the window forward.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (getsockopt(c, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
            close(c);
            continue;
        }
        // A peer that connects and sends nothing must not hold the listener up.
        timeval tv{1, 0};
        setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[sizeof kRequest] = {};
        ssize_t n = recv(c, buf, sizeof kRequest - 1, MSG_WAITALL);
        if (n == static_cast<ssize_t>(sizeof kRequest - 1) && std::memcmp(buf, kRequest, n) == 0) {
            if (onActivate_) onActivate_();
            (void)!send(c, "ok\n", 3, MSG_NOSIGNAL);
        }
        close(c);
    }
}

bool SingleInstance::RequestActivation(const std::string& name) {
    std::string why;
    auto base = RuntimePath(name, why);
    sockaddr_un addr;
    if (!base || !FillAddress(*base + ".sock", addr)) return false;
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    timeval tv{2, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              send(s, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kRequest - 1);
    char reply[3];
    ok = ok && recv(s, reply, sizeof reply, MSG_WAITALL) == 3 && std::memcmp(reply, "ok\n", 3) == 0;
    close(s);
    return ok;
}

SingleInstance::~SingleInstance() {
    if (listener_.joinable()) {
        (void)!write(stopPipe_[1], "x", 1);
        listener_.join();
    }
    for (int fd : {listenFd_, stopPipe_[0], stopPipe_[1]})
        if (fd >= 0) close(fd);
    if (listenFd_ >= 0) unlink(socketPath_.c_str());
    if (lockFd_ >= 0) close(lockFd_);
}

}  // namespace platform
