#pragma once
// An HTTP or HTTPS server on 127.0.0.1 (cpp-httplib) for tests: register handlers on
// routes() before Start(), then fetch Url("/path"). A folder is served as it is with
// routes().set_mount_point("/", folder).
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/servers/test_ca.h"

namespace testservers {

class TestHttpServer {
public:
    TestHttpServer();                                   // plain HTTP
    explicit TestHttpServer(const TestCertificates& certificates);  // HTTPS
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // Routes and handlers; Start() takes the pre-routing handler for itself (to count the
    // requests): delay requests with DelayEachRequest instead.
    httplib::Server& routes() { return *server_; }
    // Every request waits this long before it is routed (a slow server).
    void DelayEachRequest(std::chrono::milliseconds delay) { delayMs_ = delay.count(); }
    // Binds a free port and serves on a thread; false with error() when it cannot.
    bool Start();
    void Stop();
    const std::string& error() const { return error_; }

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" + path (https for the HTTPS server).
    std::string Url(const std::string& path) const;
    // Requests answered so far, and their paths in order.
    int RequestCount() const { return requests_; }
    std::vector<std::string> RequestedPaths() const;

    // For handlers that stall on purpose: sleeps up to `duration`, ending early when the
    // server stops, so Stop() never waits for a stalled handler. False when stopping.
    bool SleepUnlessStopping(std::chrono::milliseconds duration) const;

private:
    std::unique_ptr<httplib::Server> server_;
    bool https_ = false;
    int port_ = -1;
    std::string error_;
    std::thread thread_;
    std::atomic<int> requests_{0};
    mutable std::mutex pathsLock_;
    std::vector<std::string> paths_;
    std::atomic<bool> stopping_{false};
    std::atomic<long long> delayMs_{0};
};

}  // namespace testservers
