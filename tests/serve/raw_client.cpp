/*
 * Opens one TCP connection to loopback and moves bytes over it unchanged, polling before each send
 * and receive so that a stalled server cannot hang a test. A failed connection leaves fd_ at -1,
 * which the other methods check before touching the socket. Exchange joins the steps into connect,
 * send and read, and StatusOf and BodyOf cut up the text it returns.
 */
#include "serve/raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace servetest {

using Clock = std::chrono::steady_clock;

RawClient::RawClient(int port) {
    // SOCK_CLOEXEC keeps the connection out of programs the test starts, which could otherwise
    // hold it open.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

RawClient::~RawClient() {
    if (fd_ >= 0) close(fd_);
}

bool RawClient::Send(const std::string& bytes) {
    size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        // A server that stopped reading without closing fails the send after a while too.
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, 5000) <= 0) return false;
        // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would end
        // the test. MSG_DONTWAIT stops a large send from blocking beyond the poll's limit; what
        // did not fit waits for the next poll.
        const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EAGAIN) continue;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

std::string RawClient::ReadAll(std::chrono::milliseconds timeout, std::chrono::milliseconds* headTime) {
    std::string answer;
    const auto start = Clock::now();
    const auto deadline = start + timeout;
    if (headTime) *headTime = timeout;
    while (fd_ >= 0) {
        // Recomputed on each pass, so a server dripping bytes cannot stretch the total.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd_, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buffer[16384];
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        // Searches the whole answer, as the blank line may be split between two reads.
        const bool headBefore = answer.find("\r\n\r\n") != std::string::npos;
        answer.append(buffer, static_cast<size_t>(n));
        if (headTime && !headBefore && answer.find("\r\n\r\n") != std::string::npos)
            *headTime = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    }
    return answer;
}

bool RawClient::ClosedWithin(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (fd_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd_, POLLIN, 0};
        // Past the deadline it still polls once with 0, so a close that already happened is
        // noticed.
        if (poll(&p, 1, left > 0 ? static_cast<int>(left) : 0) <= 0) return false;
        char buffer[4096];
        if (recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
    }
    return true;
}

std::string Exchange(int port, const std::string& request, std::chrono::milliseconds timeout,
                     std::chrono::milliseconds* headTime) {
    RawClient client(port);
    if (!client.connected()) return "";
    // The result is ignored: a server may refuse and close before taking the whole body, and its
    // answer still counts.
    client.Send(request);
    return client.ReadAll(timeout, headTime);
}

int StatusOf(const std::string& answer) {
    // In "HTTP/1.1 404" the code fills positions 9 to 11, hence at least 12 characters.
    if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return 0;
    return std::atoi(answer.substr(9, 3).c_str());
}

std::string BodyOf(const std::string& answer) {
    const size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? "" : answer.substr(end + 4);
}

}  // namespace servetest
