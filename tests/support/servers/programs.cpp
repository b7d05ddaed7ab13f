#include "support/servers/programs.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "support/temp_dir.h"

namespace testservers {
namespace {

// A probe only: the connection is closed at once, and 0 means that it was accepted, -1 that it was
// not.
int ConnectLoopback(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    close(fd);
    return rc;
}

std::string Tail(const std::string& path) {
    std::string text = testsupport::ReadFile(path);
    // Keeps the end of a long log: of 5000 bytes, the last 2000, from offset 3000.
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

}  // namespace

std::string FindProgram(const std::string& name) {
    std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Added after PATH, so a program found in PATH wins. The sbin folders are often absent from an
    // ordinary user's PATH.
    dirs += ":/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
    std::istringstream in(dirs);
    for (std::string dir; std::getline(in, dir, ':');) {
        if (dir.empty()) continue;
        std::string path = dir + "/" + name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes the kernel choose a free port at bind; getsockname then tells which. Nothing
    // holds the port once the socket is closed below.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = -1;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port = ntohs(addr.sin_port);
    }
    if (fd >= 0) close(fd);
    return port;
}

bool WaitForPort(int port, std::chrono::milliseconds timeout) {
    return testsupport::WaitUntil([port] { return ConnectLoopback(port) == 0; }, timeout);
}

std::unique_ptr<testsupport::Child> StartListeningProgram(const std::string& name,
                                                          std::vector<std::string> args, int port,
                                                          const std::string& logPath, std::string& error) {
    std::string program = FindProgram(name);
    if (program.empty()) {
        error = name + " is not installed (scripts/setup installs it)";
        return nullptr;
    }
    args.insert(args.begin(), program);
    auto child = std::make_unique<testsupport::Child>(args, logPath);
    bool ended = false;
    bool listening = testsupport::WaitUntil([&] {
        // Any exit status counts as ended, 0 included, so the program has to stay in the
        // foreground: one that forks and lets its parent exit is reported as ended.
        if (child->Wait(std::chrono::milliseconds(1)) >= 0) {
            ended = true;
            return true;
        }
        return ConnectLoopback(port) == 0;
    });
    // WaitUntil also gives true when the program ended, hence the separate flag. Returning null
    // destroys child, which kills a program that runs but never listened.
    if (ended || !listening) {
        error = name + (ended ? " ended at start" : " never listened on port " + std::to_string(port)) +
                "; its output:\n" + Tail(logPath);
        return nullptr;
    }
    return child;
}

bool RunTool(const std::string& name, std::vector<std::string> args, const std::string& logPath,
             std::string& error) {
    std::string program = FindProgram(name);
    if (program.empty()) {
        error = name + " is not installed (scripts/setup installs it)";
        return false;
    }
    args.insert(args.begin(), program);
    int status = testsupport::RunProgram(args, logPath);
    if (status != 0) {
        error = name + " failed with status " + std::to_string(status) + ":\n" + Tail(logPath);
        return false;
    }
    return true;
}

}  // namespace testservers
