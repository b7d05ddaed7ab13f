#include "support/servers/http_server.h"

#include "support/process.h"

// The servers run in cpp-httplib's shared library, which is not built for the thread
// sanitizer: how its threads hand requests to each other inside it is out of the
// sanitizer's sight, so races seen in there are not reported (test programs only).
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace testservers {

TestHttpServer::TestHttpServer() : server_(std::make_unique<httplib::Server>()) {}

TestHttpServer::TestHttpServer(const TestCertificates& certificates)
    : server_(std::make_unique<httplib::SSLServer>(certificates.serverCert.c_str(), certificates.serverKey.c_str())),
      https_(true) {}

TestHttpServer::~TestHttpServer() { Stop(); }

bool TestHttpServer::Start() {
    if (!server_->is_valid()) {
        error_ = "the server could not be set up (certificate or key unreadable?)";
        return false;
    }
    // Counted as the request arrives, before any answer: a client that has its answer
    // always finds its request counted.
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        {
            std::lock_guard<std::mutex> guard(pathsLock_);
            paths_.push_back(req.path);
        }
        ++requests_;
        if (const long long delay = delayMs_) SleepUnlessStopping(std::chrono::milliseconds(delay));
        return httplib::Server::HandlerResponse::Unhandled;
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        error_ = "no port to bind on 127.0.0.1";
        return false;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    if (!testsupport::WaitUntil([this] { return server_->is_running(); })) {
        error_ = "the server did not start";
        return false;
    }
    return true;
}

void TestHttpServer::Stop() {
    stopping_ = true;
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

std::string TestHttpServer::Url(const std::string& path) const {
    return (https_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
}

std::vector<std::string> TestHttpServer::RequestedPaths() const {
    std::lock_guard<std::mutex> guard(pathsLock_);
    return paths_;
}

bool TestHttpServer::SleepUnlessStopping(std::chrono::milliseconds duration) const {
    auto deadline = std::chrono::steady_clock::now() + duration;
    while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return !stopping_;
}

}  // namespace testservers
