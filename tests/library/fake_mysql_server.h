#pragma once
// A listener on 127.0.0.1 that plays the server's side of a MySQL login, as an impostor on
// the center database's port would: it greets one client with a login method, offers TLS
// when it has a certificate, may switch the client to another method, asks for full
// authentication where caching_sha2_password has it, hands out its own RSA key to whoever
// asks, and decrypts whatever the client encrypts for that key. Then it refuses the login.
// Everything the client revealed (TLS already undone, RSA decrypted) is kept.
#include <atomic>
#include <string>
#include <thread>

namespace testservers {

struct FakeMysqlLogin {
    std::string greetingMethod = "mysql_native_password";
    std::string switchTo;  // empty: no switch request
    std::string certFile;  // empty: TLS not offered
    std::string keyFile;   // the private key of the certificate and of the RSA exchange
};

// The public half of a PEM private key, as a PEM file ("BEGIN PUBLIC KEY").
bool WritePublicKey(const std::string& privateKeyFile, const std::string& publicKeyFile);

class FakeMysqlServer {
public:
    explicit FakeMysqlServer(FakeMysqlLogin login);
    ~FakeMysqlServer();
    FakeMysqlServer(const FakeMysqlServer&) = delete;
    FakeMysqlServer& operator=(const FakeMysqlServer&) = delete;

    unsigned port() const { return port_; }
    // Once the client is done: every byte it sent after TLS was set up, followed by what
    // its RSA-encrypted answers decrypt to with the server's key.
    std::string Received();
    bool KeyRequested() const { return keyRequested_; }
    bool TlsUsed() const { return tlsUsed_; }

private:
    void Serve();
    void Finish();

    FakeMysqlLogin login_;
    int listen_ = -1;
    int stop_[2] = {-1, -1};
    unsigned port_ = 0;
    std::string received_;
    std::atomic<bool> keyRequested_{false}, tlsUsed_{false};
    std::thread thread_;
};

}  // namespace testservers
