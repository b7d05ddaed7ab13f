/*
 * Runs the serve command: reads the options, binds the port, prints the address and serves until
 * SIGINT or SIGTERM. Signals are blocked first, then a waiter thread takes one with sigwait and
 * stops the server, which lets the main thread return from listening. Bad arguments and failed
 * starts return through the usage and fail callbacks.
 */
#include "serve.h"

#include <arpa/inet.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "library_server.h"

namespace {

bool IsLoopback(const std::string& address) {
    unsigned char bytes[16];
    if (inet_pton(AF_INET, address.c_str(), bytes) == 1) return bytes[0] == 127;
    return address == "localhost" || address == "::1";
}

}  // namespace

int Serve(const std::vector<std::string>& args, int (*usage)(const std::string&), int (*fail)(const std::string&)) {
    std::string bind = "127.0.0.1", folder;
    int port = 8080;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--port" || args[i] == "--bind") {
            if (i + 1 == args.size()) return usage(args[i] + " needs a value");
            const std::string& v = args[++i];
            if (args[i - 1] == "--bind") {
                bind = v;
                continue;
            }
            char* end = nullptr;
            long p = std::strtol(v.c_str(), &end, 10);
            // The *end test refuses trailing text such as "80x". A number too large for long comes
            // back from strtol as its limit and fails the range test.
            if (v.empty() || *end || p < 0 || p > 65535) return usage("--port takes a number from 0 to 65535, not '" + v + "'");
            port = static_cast<int>(p);
        } else if (args[i].rfind("--", 0) == 0) {
            return usage("unknown option " + args[i]);
        } else if (folder.empty()) {
            folder = args[i];
        } else {
            return usage("serve takes one DIR");
        }
    }
    if (folder.empty()) return usage("serve needs DIR");
    if (!std::filesystem::is_directory(folder)) return fail(folder + " is not a folder");

    // The signals end the server from a thread of their own, never inside a handler.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // Must come before any thread starts, because new threads inherit the mask. A thread with
    // these signals unblocked could take one, and its default action would end the process.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    patchlib::LibraryServer server;
    std::string error;
    if (!server.Open(folder, error)) return fail(error);
    // Kept for the error message, since port is overwritten by the result of binding. Port 0 asks
    // for any free port.
    const int asked = port;
    if (port == 0) {
        port = server.bind_to_any_port(bind);
    } else if (!server.bind_to_port(bind, port)) {
        port = -1;
    }
    if (port < 0) return fail("cannot listen on " + bind + ":" + std::to_string(asked));
    if (!IsLoopback(bind)) {
        std::fprintf(stderr,
                     "patchlib: serve is a server for tests and demos; publish a library for other machines "
                     "with a web server (see \"SERVING A LIBRARY\" in patchlib(1))\n");
    }
    const std::string host = bind.find(':') != std::string::npos ? "[" + bind + "]" : bind;
    std::printf("Serving %s at http://%s:%d/\n", folder.c_str(), host.c_str(), port);
    std::fflush(stdout);

    std::thread waiter([&server, set] {
        int sig = 0;
        sigwait(&set, &sig);
        server.stop();
    });
    server.listen_after_bind();
    // listen_after_bind also returns when the socket fails; let the waiter go then too.
    pthread_kill(waiter.native_handle(), SIGTERM);
    // The waiter uses server by reference and must end before server is destroyed. After an
    // ordinary stop it has already left sigwait, and the extra SIGTERM stays blocked.
    waiter.join();
    return 0;
}
