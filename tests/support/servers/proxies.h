#pragma once
// Proxy servers for tests, on 127.0.0.1 free ports, each requiring a user and password:
// tinyproxy (HTTP proxy, basic authentication) and microsocks (SOCKS 5). Each runs as a
// child process in a folder of its own and is stopped by its destructor.
#include <memory>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace testservers {

class ProxyServer {
public:
    virtual ~ProxyServer() = default;
    // False with error() when the program is missing or does not come up.
    bool Start(const std::string& user, const std::string& password);
    void Stop() { child_.reset(); }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    // The proxy's own log (tinyproxy logs every request it serves).
    std::string Log() const;

protected:
    virtual bool Launch(const std::string& user, const std::string& password) = 0;

    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::Child> child_;
    int port_ = -1;
    std::string error_;
};

// tinyproxy takes only plain names and passwords (letters and digits).
class TinyProxy : public ProxyServer {
protected:
    bool Launch(const std::string& user, const std::string& password) override;
};

class MicroSocks : public ProxyServer {
protected:
    bool Launch(const std::string& user, const std::string& password) override;
};

}  // namespace testservers
