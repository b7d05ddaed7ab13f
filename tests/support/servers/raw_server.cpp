/*
 * Accepts connections and answers each with the bytes a script chooses, on one worker thread per
 * connection. Start binds the socket and runs Serve on a thread; Serve hands each accepted socket
 * to Answer, which reads the request head, records its range headers and plays the script's steps.
 * Waits for input and pauses are cut into short pieces that look at stopping_ and deadline_, so
 * that Stop can join the threads soon. rangesLock_ guards the recorded headers, workersLock_ the
 * list of threads.
 */
#include "support/servers/raw_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace testservers {

using namespace std::chrono_literals;

// Wraps a path-only script as a RequestScript, so Answer has one kind to call.
RawHttpServer::RawHttpServer(Script script, std::chrono::seconds lifetime)
    : RawHttpServer(RequestScript([script = std::move(script)](const Request& request) { return script(request.path); }),
                    lifetime) {}

// The lifetime counts from construction, not from Start.
RawHttpServer::RawHttpServer(RequestScript script, std::chrono::seconds lifetime)
    : script_(std::move(script)), deadline_(std::chrono::steady_clock::now() + lifetime) {}

std::vector<std::string> RawHttpServer::Ranges() const {
    std::lock_guard<std::mutex> guard(rangesLock_);
    return ranges_;
}

std::vector<std::string> RawHttpServer::IfRanges() const {
    std::lock_guard<std::mutex> guard(rangesLock_);
    return ifRanges_;
}

std::string RawHttpServer::RangeAnswer(const std::string& body, const std::string& range, const std::string& headers) {
    if (range.empty()) return Head(200, "Content-Length: " + std::to_string(body.size()) + "\r\n" + headers) + body;
    // For "bytes=600-" the number is read from after the "=" and stops at the dash, so an end
    // given after it is ignored. With a body of 1000 bytes the answer has Content-Length 400 and
    // Content-Range "bytes 600-999/1000".
    const size_t start = std::min<size_t>(std::strtoull(range.c_str() + range.find('=') + 1, nullptr, 10), body.size());
    return Head(206, "Content-Length: " + std::to_string(body.size() - start) + "\r\nContent-Range: bytes " +
                         std::to_string(start) + "-" + std::to_string(body.size() - 1) + "/" + std::to_string(body.size()) +
                         "\r\n" + headers) +
           body.substr(start);
}

RawHttpServer::~RawHttpServer() { Stop(); }

std::string RawHttpServer::Head(int status, const std::string& headers) {
    // The last "\r\n" is the blank line that ends the head, so each line in headers must bring its
    // own line end.
    return "HTTP/1.1 " + std::to_string(status) + " Scripted\r\n" + headers + "\r\n";
}

std::string RawHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

bool RawHttpServer::Start() {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 16) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
        return false;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void RawHttpServer::Stop() {
    stopping_ = true;
    // Serve is joined first, so no worker can be added after the list is taken, and the listening
    // socket it polls is closed last. A second call, as from the destructor, finds nothing left to
    // do.
    if (thread_.joinable()) thread_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> guard(workersLock_);
        workers.swap(workers_);
    }
    for (auto& worker : workers) worker.join();
    if (listenFd_ >= 0) close(listenFd_);
    listenFd_ = -1;
}

bool RawHttpServer::Pause(std::chrono::milliseconds duration) const {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        if (stopping_ || std::chrono::steady_clock::now() > deadline_) return false;
        // Sleeps 20 ms or what is left, whichever is less. The cast rounds down, so the extra 1 ms
        // keeps a rest of 0.4 ms from becoming a sleep of zero.
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(
            20ms, std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()) + 1ms));
    }
    return !stopping_;
}

void RawHttpServer::Serve() {
    while (!stopping_ && std::chrono::steady_clock::now() < deadline_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> guard(workersLock_);
        workers_.emplace_back([this, fd] {
            Answer(fd);
            // Closed here whichever way Answer returns; for a body sent without a length, this is
            // what marks its end.
            close(fd);
        });
    }
}

void RawHttpServer::Answer(int fd) {
    std::string request;
    char buf[4096];
    // Reads up to the blank line after the head; a request body is not waited for.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) {
            if (stopping_ || std::chrono::steady_clock::now() > deadline_) return;
            continue;
        }
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        request.append(buf, static_cast<size_t>(n));
    }
    // In "GET /a?b=1 HTTP/1.1" start is 4 and end is 10, which gives "/a?b=1".
    const size_t start = request.find(' ') + 1, end = request.find(' ', start);
    // The lower-case copy has the same length, so positions found in it hold in request, from
    // which the value is taken with its case kept.
    std::string lower = request;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto header = [&](const std::string& name) {
        // name must be in lower case. The "\r\n" in front ties it to the start of a line, so
        // "range" does not match inside "If-Range:".
        const size_t at = lower.find("\r\n" + name + ":");
        if (at == std::string::npos) return std::string();
        const size_t value = request.find_first_not_of(' ', at + name.size() + 3), close = request.find("\r\n", at + 2);
        return request.substr(value, close - value);
    };
    const Request parsed{request.substr(start, end - start), header("range"), header("if-range")};
    {
        // Recorded before requests_ goes up, so whoever sees a count of n finds at least n
        // entries.
        std::lock_guard<std::mutex> guard(rangesLock_);
        ranges_.push_back(parsed.range);
        ifRanges_.push_back(parsed.ifRange);
    }
    ++requests_;
    for (const Step& step : script_(parsed)) {
        for (int i = 0; i < step.repeat; ++i) {
            // MSG_NOSIGNAL turns a client that hung up into an error here; otherwise SIGPIPE could
            // end the whole test program.
            if (!step.bytes.empty() && send(fd, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL) < 0) return;
            if (step.pause.count() > 0 && !Pause(step.pause)) return;
            if (stopping_) return;
        }
    }
}

}  // namespace testservers
