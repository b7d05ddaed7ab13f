// How the center's database is reached: never with the password in clear, with TLS when
// the server offers it, and with its certificate checked when authorities are configured.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "library/mysql_connection.h"
#include "support/mariadb_server.h"
#include "support/servers/programs.h"
#include "support/servers/test_ca.h"
#include "support/temp_dir.h"

namespace {

constexpr char kPassword[] = "Pl4in-Secret";

std::string Packet(uint8_t sequence, const std::string& payload) {
    std::string p(4, '\0');
    p[0] = static_cast<char>(payload.size() & 0xff);
    p[1] = static_cast<char>((payload.size() >> 8) & 0xff);
    p[2] = static_cast<char>((payload.size() >> 16) & 0xff);
    p[3] = static_cast<char>(sequence);
    return p + payload;
}

// A server greeting (protocol 10) that asks for `plugin`: what a hostile listener on the
// port would send. No TLS offered.
std::string Greeting(const std::string& plugin) {
    std::string g = "\x0a" "5.5.5-10.11.0-fake";
    g += '\0';
    g += std::string("\x01\x00\x00\x00", 4);    // connection id
    g += "abcdefgh";                            // scramble, first part
    g += '\0';
    const uint32_t caps = 0x0001 | 0x0008 | 0x0200 | 0x8000 | 0x00080000 | 0x00200000;  // no CLIENT_SSL
    g += static_cast<char>(caps & 0xff);
    g += static_cast<char>((caps >> 8) & 0xff);
    g += '\x21';                                // character set
    g += std::string("\x02\x00", 2);            // status
    g += static_cast<char>((caps >> 16) & 0xff);
    g += static_cast<char>((caps >> 24) & 0xff);
    g += '\x15';                                // scramble length
    g += std::string(10, '\0');
    g += "ijklmnopqrst";                        // scramble, second part
    g += '\0';
    return g + plugin + '\0';
}

// Accepts one client, greets it with `plugin`, optionally asks it to switch to the clear
// text method after its first answer, and keeps every byte the client sends.
class FakeMysqlServer {
public:
    FakeMysqlServer(std::string plugin, bool switchToClearText) : plugin_(std::move(plugin)), switch_(switchToClearText) {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(listen_, 1);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeMysqlServer() {
        thread_.join();
        close(listen_);
    }
    unsigned port() const { return port_; }
    std::string Received() {
        thread_.join();
        thread_ = std::thread([] {});
        return received_;
    }

private:
    // Reads what arrives within the time; false when the client closed.
    bool ReadFor(int fd, int milliseconds) {
        pollfd p{fd, POLLIN, 0};
        char buf[4096];
        while (poll(&p, 1, milliseconds) > 0) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) return false;
            received_.append(buf, static_cast<size_t>(n));
            milliseconds = 200;
        }
        return true;
    }
    void Serve() {
        pollfd p{listen_, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) return;
        int fd = accept(listen_, nullptr, nullptr);
        if (fd < 0) return;
        const std::string greeting = Packet(0, Greeting(plugin_));
        if (write(fd, greeting.data(), greeting.size()) > 0 && ReadFor(fd, 3000) && switch_) {
            const std::string request = Packet(2, std::string("\xfe") + "mysql_clear_password" + '\0');
            if (write(fd, request.data(), request.size()) > 0) ReadFor(fd, 3000);
        }
        close(fd);
    }

    std::string plugin_;
    bool switch_;
    int listen_ = -1;
    unsigned port_ = 0;
    std::string received_;
    std::thread thread_;
};

}  // namespace

TEST(CenterDbTransport, ThePasswordIsNeverSentInClear) {
    struct Case {
        const char* plugin;
        bool switchToClearText;
    } cases[] = {{"mysql_clear_password", false}, {"dialog", false}, {"mysql_native_password", true}};
    for (const auto& c : cases) {
        FakeMysqlServer fake(c.plugin, c.switchToClearText);
        MysqlConnection connection("127.0.0.1", "zenetdb", "root", kPassword, fake.port());
        EXPECT_FALSE(connection.Open()) << c.plugin;
        EXPECT_FALSE(connection.LastError().empty()) << c.plugin;
        EXPECT_EQ(fake.Received().find(kPassword), std::string::npos) << c.plugin;
    }
}

TEST(CenterDbTransport, TlsWhenOfferedAndTheCertificateCheckedWhenConfigured) {
    testsupport::TempDir tmp;
    testservers::TestCertificates certs, other;
    std::string error;
    ASSERT_TRUE(testservers::MakeTestCertificates(tmp / "ca", certs, error)) << error;
    ASSERT_TRUE(testservers::MakeTestCertificates(tmp / "other", other, error)) << error;
    const unsigned port = static_cast<unsigned>(testservers::FreePort());
    testsupport::MariaDbServer tls(port, kPassword, {"--ssl-cert=" + certs.serverCert, "--ssl-key=" + certs.serverKey});

    auto cipher = [&](const std::string& caFile, std::string& value) {
        MysqlConnection connection("127.0.0.1", "mysql", "root", kPassword, port);
        connection.SetCaFile(caFile);
        MysqlRecordset records;
        if (!connection.Execute(records, "SHOW SESSION STATUS LIKE 'Ssl_cipher'") || records.RowCount() != 1) return false;
        value = records.Row(0)[1];
        return true;
    };
    std::string value;
    ASSERT_TRUE(cipher("", value));  // offered: taken without a check
    EXPECT_FALSE(value.empty());
    ASSERT_TRUE(cipher(certs.caCert, value));  // checked against the configured authority
    EXPECT_FALSE(value.empty());
    EXPECT_FALSE(cipher(other.caCert, value));  // signed by someone else: refused

    // A server without TLS is refused once authorities are configured.
    tls.Stop();
    testsupport::MariaDbServer plain(port, kPassword);
    EXPECT_TRUE(cipher("", value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(cipher(certs.caCert, value));
}
