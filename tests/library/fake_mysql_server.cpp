/*
 * Plays the server's part of one MySQL login on a loopback socket and records what the client
 * sends. The constructor binds the socket and then starts Serve in a thread, which waits for a
 * client or for a byte on the stop pipe. Serve greets the client, moves to TLS if asked, may
 * switch the method, and runs a few request and answer rounds before it sends the error packet.
 * Wire does the packet framing on the plain or TLS socket. The thread appends to received_ without
 * a lock, so Received joins the thread before it reads the string.
 */
#include "fake_mysql_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace testservers {
namespace {

constexpr uint32_t kClientSsl = 0x0800;
// Long passwords, connect with database, protocol 4.1, secure connection, plugin auth,
// length-encoded auth data.
constexpr uint32_t kCapabilities = 0x0001 | 0x0008 | 0x0200 | 0x8000 | 0x00080000 | 0x00200000;
constexpr char kGreetingScramble[] = "abcdefghijklmnopqrst";
constexpr char kSwitchScramble[] = "ABCDEFGHIJKLMNOPQRST";

// Lowest byte first, as the protocol sends its numbers: Le(1045, 2) gives 0x15 0x04.
std::string Le(uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
}

// Protocol 10, as a MySQL 8 server sends it.
std::string Greeting(const std::string& method, bool offerTls) {
    const uint32_t caps = kCapabilities | (offerTls ? kClientSsl : 0);
    const std::string scramble = kGreetingScramble;
    // The scramble goes out in two pieces, 8 characters and then the other 12; '\x15' (21) is its
    // length with the closing zero. The capability flags are split as well, low half first.
    return std::string("\x0a") + "8.0.36" + '\0' + Le(7, 4) + scramble.substr(0, 8) + '\0' + Le(caps & 0xffff, 2) +
           '\x21' + Le(2, 2) + Le(caps >> 16, 2) + '\x15' + std::string(10, '\0') + scramble.substr(8) + '\0' +
           method + '\0';
}

// The auth data of a handshake response (after the 32 fixed bytes and the user name).
std::string AuthData(const std::string& response) {
    // With the user name "root" the closing zero is at 36, the length byte at 37 and the data
    // starts at 38. A response that ends before its length byte gives an empty string.
    size_t pos = response.find('\0', 32);
    if (response.size() < 32 || pos == std::string::npos || ++pos >= response.size()) return {};
    const size_t length = static_cast<unsigned char>(response[pos]);  // below 251: one byte
    return response.substr(pos + 1, length);
}

using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Null when the file cannot be opened or holds no readable key; Serve and WritePublicKey test for
// that.
Pkey ReadPrivateKey(const std::string& file) {
    Pkey key(nullptr, EVP_PKEY_free);
    if (std::FILE* f = std::fopen(file.c_str(), "r")) {
        key.reset(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
        std::fclose(f);
    }
    return key;
}

std::string PublicKeyPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The bytes belong to the BIO, so they are copied before it is freed.
    std::string pem(data, static_cast<size_t>(size));
    BIO_free(bio);
    return pem;
}

// What the client encrypted for `key`, the scramble taken off again; empty when it was
// not encrypted for it.
std::string Decrypt(EVP_PKEY* key, const std::string& data, const std::string& scramble) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key, nullptr), EVP_PKEY_CTX_free);
    std::string plain(data.size(), '\0');
    size_t length = plain.size();
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) <= 0 ||
        EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                         reinterpret_cast<const unsigned char*>(data.data()), data.size()) <= 0) {
        ERR_clear_error();
        return {};
    }
    plain.resize(length);
    // XOR with the same scramble undoes the client's XOR. The scramble repeats: byte 20 meets
    // scramble[0] again.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] ^= scramble[i % scramble.size()];
    return plain;
}

// One client connection, in the clear or, once StartTls succeeded, inside TLS.
class Wire {
public:
    explicit Wire(int fd) : fd_(fd) {}
    ~Wire() {
        if (ssl_) SSL_free(ssl_);
        if (ctx_) SSL_CTX_free(ctx_);
        // SSL_set_fd does not hand over the descriptor, so it is closed here, after the TLS
        // session using it is gone.
        close(fd_);
    }
    bool StartTls(const std::string& cert, const std::string& key) {
        ctx_ = SSL_CTX_new(TLS_server_method());
        if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, cert.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx_, key.c_str(), SSL_FILETYPE_PEM) != 1)
            return false;
        ssl_ = SSL_new(ctx_);
        SSL_set_fd(ssl_, fd_);
        // ssl_ stays set when the handshake fails, so the connection cannot go back to plain
        // traffic; Serve then gives it up.
        return SSL_accept(ssl_) == 1;
    }
    bool Read(uint8_t& sequence, std::string& payload) {
        unsigned char head[4];
        if (!ReadExactly(reinterpret_cast<char*>(head), 4)) return false;
        // The length is three bytes, lowest first: 0x20 0x00 0x00 means 32. The fourth byte is the
        // client's sequence number, from which Serve counts on.
        payload.resize(head[0] | head[1] << 8 | head[2] << 16);
        sequence = head[3];
        return ReadExactly(payload.data(), payload.size());
    }
    bool Write(uint8_t sequence, const std::string& payload) {
        const std::string packet = Le(static_cast<uint32_t>(payload.size()), 3) + static_cast<char>(sequence) + payload;
        // A packet that is only partly taken counts as a failure; the rest is not sent later.
        return ssl_ ? SSL_write(ssl_, packet.data(), static_cast<int>(packet.size())) == static_cast<int>(packet.size())
                    : write(fd_, packet.data(), packet.size()) == static_cast<ssize_t>(packet.size());
    }

private:
    bool ReadExactly(char* data, size_t size) {
        // A packet may arrive in pieces, so this reads on until it is complete. A closed
        // connection, an error and the receive timeout all end it with false; an empty payload
        // succeeds at once.
        while (size > 0) {
            const long n = ssl_ ? SSL_read(ssl_, data, static_cast<int>(size)) : read(fd_, data, size);
            if (n <= 0) return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    int fd_;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
};

}  // namespace

bool WritePublicKey(const std::string& privateKeyFile, const std::string& publicKeyFile) {
    const Pkey key = ReadPrivateKey(privateKeyFile);
    std::FILE* out = key ? std::fopen(publicKeyFile.c_str(), "w") : nullptr;
    if (!out) return false;
    const std::string pem = PublicKeyPem(key.get());
    const bool written = std::fwrite(pem.data(), 1, pem.size(), out) == pem.size();
    // fclose comes first in the condition so that the file is closed even after a short write, and
    // because buffered data may fail only there.
    return std::fclose(out) == 0 && written;
}

FakeMysqlServer::FakeMysqlServer(FakeMysqlLogin login) : login_(std::move(login)) {
    if (pipe(stop_) != 0) return;
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 1) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
        return;
    // The address was bound with port 0, so the system chose the port and getsockname reports it.
    // After a failure above, port_ stays 0 and no thread runs.
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

FakeMysqlServer::~FakeMysqlServer() {
    Finish();
    for (int fd : {listen_, stop_[0], stop_[1]})
        if (fd >= 0) close(fd);
}

void FakeMysqlServer::Finish() {
    // Received and the destructor both come here; after the first join there is nothing left to
    // do.
    if (!thread_.joinable()) return;
    [[maybe_unused]] ssize_t written = write(stop_[1], "x", 1);  // a client that never came: stop waiting
    thread_.join();
}

std::string FakeMysqlServer::Received() {
    Finish();
    return received_;
}

void FakeMysqlServer::Serve() {
    pollfd fds[2] = {{listen_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    // Ends after ten seconds or on the stop byte, but a client that is already waiting is still
    // served.
    if (poll(fds, 2, 10000) <= 0 || !(fds[0].revents & POLLIN)) return;
    const int fd = accept(listen_, nullptr, nullptr);
    if (fd < 0) return;
    timeval timeout{5, 0};
    // A silent client makes a read fail after five seconds, so that the join in Finish does not
    // hang.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    Wire wire(fd);
    const Pkey key = ReadPrivateKey(login_.keyFile);
    const bool offerTls = !login_.certFile.empty();

    uint8_t sequence = 0;
    std::string packet;
    if (!wire.Write(0, Greeting(login_.greetingMethod, offerTls)) || !wire.Read(sequence, packet)) return;
    // A request for TLS is the 32 fixed bytes alone. The flag is in the second byte: 0x08 << 8 is
    // 0x0800. The full response follows inside TLS, and only that one is recorded.
    if (offerTls && packet.size() == 32 && (static_cast<unsigned char>(packet[1]) << 8 & kClientSsl)) {
        if (!wire.StartTls(login_.certFile, login_.keyFile) || !wire.Read(sequence, packet)) return;
        tlsUsed_ = true;
    }
    received_ += packet;
    std::string method = login_.greetingMethod, scramble = kGreetingScramble, answer = AuthData(packet);
    // Every answer is kept, and what was encrypted for the server's key is decrypted.
    auto exchange = [&](const std::string& request) {
        // The number goes on from the client's last packet: after its 1 the request carries 2, and
        // Read then stores the number of the answer.
        if (!wire.Write(++sequence, request) || !wire.Read(sequence, answer)) return false;
        received_ += answer;
        return true;
    };
    if (!login_.switchTo.empty()) {
        method = login_.switchTo;
        scramble = kSwitchScramble;
        const std::string data = method == "dialog" ? std::string("\x04") + "Password: " : scramble + '\0';
        if (!exchange("\xfe" + method + '\0' + data)) return;
    }
    bool fullAuthAsked = false;
    for (int round = 0; round < 4; ++round) {
        // An RSA ciphertext is as long as the key, 256 bytes for 2048 bits, which tells it from a
        // 32-byte hash or a one-byte key request. With caching_sha2_password the rounds can be:
        // hash, full authentication asked, "\x02", key sent, ciphertext.
        if (key && answer.size() == static_cast<size_t>(EVP_PKEY_get_size(key.get()))) {
            received_ += Decrypt(key.get(), answer, scramble);
            break;
        }
        if (method == "caching_sha2_password" && answer.size() == 32 && !fullAuthAsked) {
            fullAuthAsked = true;
            if (!exchange("\x01\x04")) return;  // "perform full authentication"
        } else if (key && ((method == "sha256_password" && answer == "\x01") ||
                           (method == "caching_sha2_password" && answer == "\x02"))) {
            keyRequested_ = true;
            if (!exchange("\x01" + PublicKeyPem(key.get()))) return;
        } else {
            break;
        }
    }
    wire.Write(++sequence, "\xff" + Le(1045, 2) + "#28000Access denied for user 'root'");
}

}  // namespace testservers
