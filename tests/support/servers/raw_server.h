#pragma once
// A misbehaving HTTP server on 127.0.0.1 for tests: every request is answered by a script
// of raw bytes and pauses, then the connection is closed. It sends what a well-behaved
// server library would not: a body cut half-way, a body without length ended by closing,
// a body dripped a few bytes at a time, a redirect anywhere. It stops by itself after
// `lifetime`, and Stop() never waits for a pause to run out.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testservers {

class RawHttpServer {
public:
    struct Step {
        std::string bytes;
        std::chrono::milliseconds pause{0};  // after the bytes
        int repeat = 1;                      // the bytes and the pause, this many times
    };
    // The answer to the request for `path` (query included).
    using Script = std::function<std::vector<Step>(const std::string& path)>;
    // What a script that answers ranges needs of the request.
    struct Request {
        std::string path;
        std::string range;    // the value of its Range header ("bytes=600-"); empty when none
        std::string ifRange;  // the value of its If-Range header; empty when none
    };
    using RequestScript = std::function<std::vector<Step>(const Request& request)>;

    explicit RawHttpServer(Script script, std::chrono::seconds lifetime = std::chrono::seconds(60));
    explicit RawHttpServer(RequestScript script, std::chrono::seconds lifetime = std::chrono::seconds(60));
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    bool Start();  // false when no port can be bound
    void Stop();
    int port() const { return port_; }
    std::string Url(const std::string& path) const;
    int RequestCount() const { return requests_; }
    // The Range header of every request so far, in order ("" for a request without one).
    std::vector<std::string> Ranges() const;
    // The same for the If-Range header.
    std::vector<std::string> IfRanges() const;

    // A "206 Partial Content" answer of `body` from the start a Range value ("bytes=N-")
    // asks for, or a 200 with all of it when `range` is empty; `headers` go with either.
    static std::string RangeAnswer(const std::string& body, const std::string& range, const std::string& headers = "");

    // A head of status `status` with the given header lines ("Name: value\r\n" each).
    static std::string Head(int status, const std::string& headers = "");

private:
    void Serve();
    void Answer(int fd);
    bool Pause(std::chrono::milliseconds duration) const;

    RequestScript script_;
    mutable std::mutex rangesLock_;
    std::vector<std::string> ranges_, ifRanges_;
    std::chrono::steady_clock::time_point deadline_;
    int listenFd_ = -1;
    int port_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
    std::mutex workersLock_;
    std::vector<std::thread> workers_;
};

}  // namespace testservers
