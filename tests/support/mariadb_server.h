#pragma once
// A throw-away MariaDB server for tests: its own data folder, listening on 127.0.0.1 at
// the given port and on a socket in the data folder, with a root password.
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class MariaDbServer {
public:
    // Throws std::runtime_error (failing the test) when the server cannot be started.
    // extraArgs go to mariadbd (TLS certificates, for instance).
    MariaDbServer(unsigned port, std::string rootPassword, const std::vector<std::string>& extraArgs = {});
    ~MariaDbServer();
    MariaDbServer(const MariaDbServer&) = delete;
    MariaDbServer& operator=(const MariaDbServer&) = delete;

    // Runs SQL as root through the mariadb client; throws on failure.
    void Exec(const std::string& sql) const;
    void Stop();
    unsigned port() const { return port_; }

private:
    std::string dir_;
    std::string socket_;
    std::string password_;
    unsigned port_;
    int pid_ = -1;
};

}  // namespace testsupport
