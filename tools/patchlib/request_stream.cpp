/*
 * Feeds an HTTP parser from a socket through a small buffer that Fill loads and read empties. The
 * deadline set at construction covers the whole head, while each write gets a fresh wait. Once the
 * blank line, the size limit or the deadline is reached, read yields nothing more.
 */
#include "request_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace patchlib {
namespace {

bool WaitFor(int fd, short events, int milliseconds) {
    // Time used up counts as not ready. The test also keeps a negative value from poll, which
    // would wait without end.
    if (milliseconds <= 0) return false;
    pollfd p{fd, events, 0};
    int rc;
    do {
        rc = poll(&p, 1, milliseconds);
    } while (rc < 0 && errno == EINTR);
    return rc > 0;
}

void AddressOf(const sockaddr_storage& addr, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (addr.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        port = ntohs(a.sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
        inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        port = ntohs(a.sin6_port);
    }
    ip = text;
}

}  // namespace

RequestStream::RequestStream(int fd) : fd_(fd), deadline_(std::chrono::steady_clock::now() + kHeadTime) {}

int RequestStream::MillisecondsLeft() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    return static_cast<int>(left.count());
}

// Overwrites the buffer from its start, so it may be called only when begin_ equals end_. A closed
// connection, where recv gives 0, counts as failure.
bool RequestStream::Fill() {
    if (!WaitFor(fd_, POLLIN, MillisecondsLeft())) return false;
    ssize_t n;
    do {
        n = recv(fd_, buffer_, sizeof buffer_, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    begin_ = 0;
    end_ = static_cast<size_t>(n);
    return true;
}

bool RequestStream::is_readable() const {
    return !headEnded_ && delivered_ < kHeadLimit && (begin_ < end_ || WaitFor(fd_, POLLIN, MillisecondsLeft()));
}

bool RequestStream::is_writable() const {
    return WaitFor(fd_, POLLOUT, static_cast<int>(std::chrono::milliseconds(kWriteStall).count()));
}

// Byte by byte, so that the head's end is seen exactly where the parser sees it; what
// follows it is never handed out.
ssize_t RequestStream::read(char* ptr, size_t size) {
    static const char kBlankLine[] = "\r\n\r\n";
    size_t n = 0;
    while (n < size && !headEnded_ && delivered_ < kHeadLimit) {
        if (begin_ == end_ && !Fill()) break;
        const char c = buffer_[begin_++];
        ptr[n++] = c;
        ++delivered_;
        // On a mismatch a '\r' may itself start the blank line, so it counts as 1 rather than 0.
        // After "\r\n\r" the count is 3; another '\r' brings it back to 1, and "\n\r\n" then
        // completes it.
        blankLineMatched_ = c == kBlankLine[blankLineMatched_] ? blankLineMatched_ + 1 : c == '\r' ? 1 : 0;
        headEnded_ = blankLineMatched_ == 4;
    }
    // Bytes already gathered are returned even if the wait for more failed; -1 means there were
    // none.
    return n > 0 ? static_cast<ssize_t>(n) : -1;
}

ssize_t RequestStream::write(const char* ptr, size_t size) {
    if (!is_writable()) return -1;
    ssize_t n;
    do {
        // MSG_NOSIGNAL turns a connection closed by the client into an error return instead of a
        // SIGPIPE that would end the process. The count may be less than size.
        n = send(fd_, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n > 0) written_ += static_cast<size_t>(n);
    return n;
}

void RequestStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) AddressOf(addr, ip, port);
}

void RequestStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) AddressOf(addr, ip, port);
}

}  // namespace patchlib
