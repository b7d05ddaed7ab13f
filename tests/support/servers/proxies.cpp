#include "support/servers/proxies.h"

#include "support/servers/programs.h"

namespace testservers {

bool ProxyServer::Start(const std::string& user, const std::string& password) {
    // A port found free can be taken by someone else before the proxy binds it: try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Set before Launch, which puts port_ into the config or the arguments. After three
        // failures error_ tells of the last one.
        port_ = FreePort();
        if (Launch(user, password)) return true;
    }
    return false;
}

std::string ProxyServer::Log() const { return testsupport::ReadFile(dir_ / "proxy.log"); }

bool TinyProxy::Launch(const std::string& user, const std::string& password) {
    std::string config = dir_ / "tinyproxy.conf";
    testsupport::WriteFile(config, "Port " + std::to_string(port_) +
                                       "\n"
                                       "Listen 127.0.0.1\n"
                                       "Timeout 60\n"
                                       "MaxClients 50\n"
                                       "LogLevel Info\n"
                                       "BasicAuth " + user + " " + password + "\n");
    // -d keeps tinyproxy in the foreground, which StartListeningProgram needs to see it as
    // running.
    child_ = StartListeningProgram("tinyproxy", {"-d", "-c", config}, port_, dir_ / "proxy.log", error_);
    return child_ != nullptr;
}

bool MicroSocks::Launch(const std::string& user, const std::string& password) {
    child_ = StartListeningProgram("microsocks",
                                   {"-i", "127.0.0.1", "-p", std::to_string(port_), "-u", user, "-P", password},
                                   port_, dir_ / "proxy.log", error_);
    return child_ != nullptr;
}

}  // namespace testservers
