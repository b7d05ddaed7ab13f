// How the center's database is reached: the password only over TLS whose certificate
// was checked or encrypted with the key the administrator configured, TLS when the server
// offers it, and the certificate checked when authorities are configured.
#include <gtest/gtest.h>

#include "fake_mysql_server.h"
#include "library/mysql_connection.h"
#include "support/mariadb_server.h"
#include "support/servers/programs.h"
#include "support/servers/test_ca.h"
#include "support/temp_dir.h"

namespace {

constexpr char kPassword[] = "Pl4in-Secret";
constexpr char kNamesBothSettings[] = "MysqlCAFile) or encrypted with the server's public key (Config.INI [Center] MysqlServerPublicKey)";

}  // namespace

// A server that asks for the password by any method that hands it over, or for it in clear,
// gets it only when it proved to be the real one: by a certificate the configured
// authorities signed, or by holding the private half of the configured key. The real
// server's own key is never taken from the server.
TEST(CenterDbTransport, ThePasswordReachesOnlyAServerThatProvedItself) {
    testsupport::TempDir tmp;
    testservers::TestCertificates real, impostor;
    std::string error;
    ASSERT_TRUE(testservers::MakeTestCertificates(tmp / "real-", real, error)) << error;
    ASSERT_TRUE(testservers::MakeTestCertificates(tmp / "impostor-", impostor, error)) << error;
    const std::string realKey = tmp / "real-public.pem";
    ASSERT_TRUE(testservers::WritePublicKey(real.serverKey, realKey));

    enum Server { kImpostor, kReal };
    enum Key { kNoKey, kRealKey, kMissingKey, kNotAKey };
    struct Case {
        const char* what;
        Server server;
        bool offerTls;
        const char* greeting;
        const char* switchTo;
        bool caFile;
        Key key;
        bool reaches;       // the password reaches the server, by TLS or by the configured key
        const char* error;  // part of the connection's error
    } cases[] = {
        // Neither setting: only the methods that prove the password without handing it over.
        {"sha256 in unchecked TLS", kImpostor, true, "sha256_password", "", false, kNoKey, false, kNamesBothSettings},
        {"sha256 without TLS", kImpostor, false, "sha256_password", "", false, kNoKey, false, kNamesBothSettings},
        {"caching_sha2 full in unchecked TLS", kImpostor, true, "caching_sha2_password", "", false, kNoKey, false,
         kNamesBothSettings},
        {"caching_sha2 full without TLS", kImpostor, false, "caching_sha2_password", "", false, kNoKey, false,
         kNamesBothSettings},
        {"switch to sha256 in unchecked TLS", kImpostor, true, "mysql_native_password", "sha256_password", false, kNoKey,
         false, "MysqlServerPublicKey"},
        {"switch to caching_sha2 without TLS", kImpostor, false, "mysql_native_password", "caching_sha2_password", false,
         kNoKey, false, "MysqlServerPublicKey"},
        {"switch to clear text in TLS", kImpostor, true, "mysql_native_password", "mysql_clear_password", false, kNoKey,
         false, "the password was not sent"},
        {"switch to dialog", kImpostor, false, "mysql_native_password", "dialog", false, kNoKey, false,
         "the password was not sent"},
        {"clear text greeting", kImpostor, true, "mysql_clear_password", "", false, kNoKey, false,
         "asks for the password in clear (mysql_clear_password)"},
        {"dialog greeting", kImpostor, false, "dialog", "", false, kNoKey, false, "in clear (dialog)"},
        // The server's key configured: no TLS, so the key is what the password is sent under.
        {"key: caching_sha2 full, TLS offered", kImpostor, true, "mysql_native_password", "caching_sha2_password", false,
         kRealKey, false, "Access denied"},
        {"key: sha256 without TLS", kImpostor, false, "sha256_password", "", false, kRealKey, false, "Access denied"},
        {"key: clear text still refused", kImpostor, true, "mysql_native_password", "mysql_clear_password", false,
         kRealKey, false, "the password was not sent"},
        {"key: file missing", kImpostor, false, "sha256_password", "", false, kMissingKey, false,
         "MysqlServerPublicKey"},
        {"key: not a public key", kImpostor, false, "sha256_password", "", false, kNotAKey, false,
         "not an RSA public key"},
        {"key: the real server decrypts it", kReal, true, "caching_sha2_password", "", false, kRealKey, true, nullptr},
        {"key: the real server, sha256", kReal, false, "mysql_native_password", "sha256_password", false, kRealKey, true,
         nullptr},
        // Authorities configured: TLS required and checked.
        {"CA: the real server in checked TLS", kReal, true, "mysql_native_password", "caching_sha2_password", true,
         kNoKey, true, nullptr},
        {"CA: an impostor's certificate", kImpostor, true, "sha256_password", "", true, kNoKey, false, "SSL"},
        {"CA: no TLS offered", kImpostor, false, "caching_sha2_password", "", true, kNoKey, false, "SSL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto& certs = c.server == kReal ? real : impostor;
        testservers::FakeMysqlServer server(
            {c.greeting, c.switchTo, c.offerTls ? certs.serverCert : "", certs.serverKey});
        MysqlConnection connection("127.0.0.1", "zenetdb", "root", kPassword, server.port());
        if (c.caFile) connection.SetCaFile(real.caCert);
        switch (c.key) {
            case kNoKey: break;
            case kRealKey: connection.SetServerPublicKey(realKey); break;
            case kMissingKey: connection.SetServerPublicKey(tmp / "no-such-key.pem"); break;
            case kNotAKey: connection.SetServerPublicKey(real.caCert); break;
        }
        EXPECT_FALSE(connection.Open());  // the fake refuses every login in the end
        if (c.error) {
            EXPECT_NE(connection.LastError().find(c.error), std::string::npos) << connection.LastError();
        }
        const std::string received = server.Received();
        EXPECT_EQ(received.find(kPassword) != std::string::npos, c.reaches) << received;
        EXPECT_FALSE(server.KeyRequested());
        if (c.reaches) {
            EXPECT_EQ(server.TlsUsed(), c.caFile);
        }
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

    const std::string serverKey = tmp / "server-public.pem";
    ASSERT_TRUE(testservers::WritePublicKey(certs.serverKey, serverKey));
    auto cipher = [&](const std::string& caFile, std::string& value, const std::string& keyFile = "") {
        MysqlConnection connection("127.0.0.1", "mysql", "root", kPassword, port);
        connection.SetCaFile(caFile);
        connection.SetServerPublicKey(keyFile);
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
    // With the server's key and no authorities the password is protected by the key, and
    // the connection goes without TLS, which would take the key's place.
    ASSERT_TRUE(cipher("", value, serverKey));
    EXPECT_EQ(value, "");
    ASSERT_TRUE(cipher(certs.caCert, value, serverKey));
    EXPECT_FALSE(value.empty());

    // A server without TLS is refused once authorities are configured.
    tls.Stop();
    testsupport::MariaDbServer plain(port, kPassword);
    EXPECT_TRUE(cipher("", value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(cipher(certs.caCert, value));
}
