// patchlib serve against hostile clients: bodies it must not take in, paths it must not
// open, heads dripped a byte at a time to hold its workers, and paths made to forge lines
// of its request log or to reach the terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "serve/raw_client.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using servetest::BodyOf;
using servetest::Exchange;
using servetest::RawClient;
using servetest::StatusOf;
using testsupport::ReadFile;
using testsupport::WriteFile;
namespace fs = std::filesystem;

std::string Patchlib() { return std::string(std::getenv("PATCHDESK_BINARY_DIR")) + "/bin/patchlib"; }

std::string Get(const std::string& path, const std::string& headers = "") {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

long long Milliseconds(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

// Resident memory of a process, in KiB.
long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// A library folder beside a folder the server must never show, with links that stay
// inside the library and links that lead out of it.
class Serve : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(tmp / "lib/fenu");
        fs::create_directories(tmp / "outside");
        WriteFile(tmp / "lib/indexfenu.dat", "the index");
        WriteFile(tmp / "lib/fenu/system.dat.z", "a data file");
        WriteFile(tmp / "outside/secret.txt", "secret");
        fs::create_symlink("fenu/system.dat.z", tmp / "lib/inside");
        fs::create_symlink("../outside/secret.txt", tmp / "lib/out");
        fs::create_symlink(tmp / "outside/secret.txt", tmp / "lib/absolute");
        fs::create_symlink("../../outside", tmp / "lib/fenu/up");

        server = std::make_unique<testsupport::Child>(std::vector<std::string>{Patchlib(), "serve", "--port", "0", tmp / "lib"},
                                                      tmp / "serve.log");
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            const std::string log = ReadFile(tmp / "serve.log");
            const size_t at = log.find(" at http://");
            if (at == std::string::npos) return false;
            url = log.substr(at + 4, log.find('\n', at) - at - 4);
            return true;
        })) << ReadFile(tmp / "serve.log");
        port = std::atoi(url.substr(url.rfind(':') + 1).c_str());
    }
    void TearDown() override { StopServer(); }
    void StopServer() {
        if (!server) return;
        server->Signal(SIGTERM);
        EXPECT_EQ(server->Wait(), 0);
        server.reset();
    }

    testsupport::TempDir tmp;
    std::unique_ptr<testsupport::Child> server;
    std::string url;
    int port = 0;
};

}  // namespace

TEST_F(Serve, ListensOnLoopbackAndSaysItIsForTestsAndDemos) {
    EXPECT_EQ(url, "http://127.0.0.1:" + std::to_string(port) + "/");
    EXPECT_EQ(testsupport::RunProgram({Patchlib(), "--help"}, tmp / "help.txt"), 0);
    const std::string help = ReadFile(tmp / "help.txt");
    EXPECT_NE(help.find("for tests and demos"), std::string::npos) << help;
    EXPECT_NE(help.find("nginx"), std::string::npos) << help;
}

TEST_F(Serve, RefusesHostileRequestsAtOnce) {
    const std::string body(64 * 1024, 'b');
    struct Case {
        const char* what;
        std::string request;
        int status;
        std::string answerBody;  // checked when not empty
    } cases[] = {
        {"a file", Get("/indexfenu.dat"), 200, "the index"},
        {"a link that stays inside", Get("/inside"), 200, "a data file"},
        {"a range", Get("/fenu/system.dat.z", "Range: bytes=2-5\r\n"), 206, "data"},
        {"a range past the end", Get("/indexfenu.dat", "Range: bytes=100-\r\n"), 416, ""},
        {"a huge body announced", "POST /indexfenu.dat HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000000\r\n\r\n" + body,
         405, ""},
        {"a chunked body", "PUT /new.dat HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n10000\r\n" + body, 405, ""},
        {"a body that waits for 100 Continue",
         "POST /indexfenu.dat HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 1500000000\r\n\r\n", 405, ""},
        {"DELETE", "DELETE /indexfenu.dat HTTP/1.1\r\nHost: x\r\n\r\n", 405, ""},
        {"NUL before an extension", Get("/indexfenu.dat%00.txt"), 400, ""},
        {"a line feed", Get("/indexfenu.dat%0a"), 400, ""},
        {"an escape", Get("/%1b[2J"), 400, ""},
        {"DEL", Get("/indexfenu.dat%7f"), 400, ""},
        {"..", Get("/../outside/secret.txt"), 400, ""},
        {"encoded ..", Get("/fenu/%2e%2e/%2e%2e/outside/secret.txt"), 400, ""},
        {"a link to a file outside", Get("/out"), 404, ""},
        {"an absolute link to a file outside", Get("/absolute"), 404, ""},
        {"a linked folder outside", Get("/fenu/up/secret.txt"), 404, ""},
        {"a folder", Get("/fenu/"), 404, ""},
        {"a head over 8 KiB", Get("/indexfenu.dat", "X-Pad: " + std::string(9000, 'p') + "\r\n"), 400, ""},
        {"no request", "HELLO\r\n\r\n", 400, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = Clock::now();
        const std::string answer = Exchange(port, c.request);
        // Well below the 10 s a request head may take; loose enough for a loaded machine.
        EXPECT_LT(Milliseconds(Clock::now() - start), 5000);
        EXPECT_EQ(StatusOf(answer), c.status) << answer.substr(0, 200);
        if (!c.answerBody.empty()) {
            EXPECT_EQ(BodyOf(answer), c.answerBody);
        }
        EXPECT_EQ(answer.find("secret"), std::string::npos);
        if (c.status == 405) {
            EXPECT_NE(answer.find("Allow: GET, HEAD\r\n"), std::string::npos);
        }
    }
}

// The body of a refused request is never taken in: the server stops reading and closes,
// so a client that goes on sending is cut off, and the server's memory does not grow.
TEST_F(Serve, NeverTakesInARequestBody) {
    const long before = ResidentKiB(server->pid());
    ASSERT_GT(before, 0);
    RawClient client(port);
    ASSERT_TRUE(client.Send("POST /indexfenu.dat HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"));
    const std::string chunk = "100000\r\n" + std::string(0x100000, 'c') + "\r\n";
    size_t sent = 0;
    while (sent < 256u * 0x100000 && client.Send(chunk)) sent += chunk.size();
    EXPECT_LT(sent, 16u * 0x100000) << "the server went on taking the body";
    EXPECT_LT(ResidentKiB(server->pid()) - before, 8 * 1024);
    EXPECT_NE(ReadFile(tmp / "serve.log").find("POST /indexfenu.dat 405\n"), std::string::npos);
}

// Clients that send their heads a byte every 2 s hold a worker each, but only for a
// bounded time, and never so many that a normal request has to wait.
TEST_F(Serve, SlowClientsHoldUpNobody) {
    const auto opened = Clock::now();
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 16; ++i) {
        slow.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(slow.back()->connected());
    }
    const std::string head = Get("/indexfenu.dat", "X-Slow: " + std::string(100, 's') + "\r\n");
    std::atomic<bool> stop{false};
    std::thread dripper([&] {
        for (size_t i = 0; !stop && i < head.size() - 2; ++i) {
            for (auto& client : slow) client->Send(head.substr(i, 1));
            for (int wait = 0; wait < 20 && !stop; ++wait) std::this_thread::sleep_for(100ms);
        }
    });
    std::this_thread::sleep_for(4500ms);
    const auto start = Clock::now();
    const std::string answer = Exchange(port, Get("/indexfenu.dat"), 8s);
    // Slow clients hold their connections for 10 s: an answer well before that was not queued
    // behind them.
    EXPECT_LT(Milliseconds(Clock::now() - start), 5000);
    EXPECT_EQ(StatusOf(answer), 200);
    EXPECT_EQ(BodyOf(answer), "the index");

    // Each slow head is given up at most 10 s after its connection opened.
    for (auto& client : slow) {
        EXPECT_TRUE(client->ClosedWithin(std::chrono::duration_cast<std::chrono::milliseconds>(opened + 13s - Clock::now())));
    }
    EXPECT_GT(Milliseconds(Clock::now() - opened), 9000);
    stop = true;
    dripper.join();
}

TEST_F(Serve, LogsRequestPathsEscaped) {
    const std::string requests[] = {
        Get("/x%0aGET%20/forged%20200"),  // a second line, if the path were printed as it is
        Get("/%1b%5b2J%1b%5d0;title%07"),  // clear screen, set the window title
        Get("/caf%c3%a9%5c"),
        "GET /raw\x1b[31m HTTP/1.1\r\nHost: x\r\n\r\n",
    };
    for (const auto& request : requests) EXPECT_NE(StatusOf(Exchange(port, request)), 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ReadFile(tmp / "serve.log").find("caf") != std::string::npos; }));
    StopServer();
    const std::string log = ReadFile(tmp / "serve.log");
    for (unsigned char c : log) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c) << " in\n" << log;
    EXPECT_EQ(log.find("\nGET /forged"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /x\\x0aGET /forged 200 400\n"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /\\x1b[2J\\x1b]0;title\\x07 400\n"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /caf\\xc3\\xa9\\x5c 404\n"), std::string::npos) << log;
}
