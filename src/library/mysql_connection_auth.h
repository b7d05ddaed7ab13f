#pragma once
// How the center's database login keeps the password from whoever answers on the port.
// mysql_native_password and client_ed25519 only prove the password; MySQL's SHA-2 methods
// (sha256_password, caching_sha2_password, MySQL 8's default) hand it to the server: in
// clear inside TLS, RSA-encrypted outside it. So they are allowed only inside TLS whose
// certificate the configured authorities signed ("MysqlCAFile"), or with the server's
// public key from a file the administrator configured ("MysqlServerPublicKey"), never
// with a key the server sends. The clear-text methods are never allowed.
#include <string>

typedef struct st_mysql MYSQL;

namespace library {

struct CenterDbTrust {
    std::string caFile;         // PEM authorities of the server's TLS certificate
    std::string publicKeyFile;  // PEM RSA public key of the server
};

// Sets the allowed login methods, TLS and the server's key on a handle before it
// connects. False, with `error`, when the configured key does not load.
bool ApplyCenterDbTrust(MYSQL* handle, const CenterDbTrust& trust, std::string& error);

// The client's error after a failed connect; a login method refused for the password's
// sake is explained, with the settings that would allow it.
std::string DescribeConnectError(MYSQL* handle, const CenterDbTrust& trust);

}  // namespace library
