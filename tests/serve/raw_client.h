#pragma once
// A client that speaks raw bytes to a server on 127.0.0.1, for requests no well-behaved
// client library would send: control characters, bodies announced but never sent, heads
// dripped a byte at a time.
#include <chrono>
#include <string>

namespace servetest {

class RawClient {
public:
    explicit RawClient(int port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    // False when the server has closed or reset the connection, or takes nothing for 5 s.
    bool Send(const std::string& bytes);
    // Everything the server sends until it closes the connection or `timeout` passes;
    // `headTime`, when given, receives the time until the blank line after the head.
    std::string ReadAll(std::chrono::milliseconds timeout, std::chrono::milliseconds* headTime = nullptr);
    // True when the server closed the connection within `timeout` (EOF or reset).
    bool ClosedWithin(std::chrono::milliseconds timeout);

private:
    int fd_ = -1;
};

// One request on a fresh connection; the whole answer. `headTime`, when given, receives
// how long the answer's head took to arrive (a server may take longer to close).
std::string Exchange(int port, const std::string& request, std::chrono::milliseconds timeout = std::chrono::seconds(5),
                     std::chrono::milliseconds* headTime = nullptr);

// The status code of an answer ("HTTP/1.1 404 ..." gives 404), or 0 for no status line.
int StatusOf(const std::string& answer);

// The body of an answer (after the blank line).
std::string BodyOf(const std::string& answer);

}  // namespace servetest
