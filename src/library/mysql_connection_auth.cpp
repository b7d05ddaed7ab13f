#include "library/mysql_connection_auth.h"

#include <errmsg.h>
#include <mysql.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace library {
namespace {

// The client library checks a method's name with strstr against this list, so no name
// in it may be a part of a method that must stay refused.
constexpr char kProvingMethods[] = "mysql_native_password,client_ed25519";
constexpr char kAllMethods[] = "mysql_native_password,client_ed25519,caching_sha2_password,sha256_password";

constexpr std::string_view kHandingOverMethods[] = {"caching_sha2_password", "sha256_password"};
constexpr std::string_view kClearTextMethods[] = {"mysql_clear_password", "dialog"};

// The client library asks the server for its key when the configured file does not read,
// and an impostor would answer with a key of its own: a key that does not load stops the
// login here instead.
bool LoadsAsRsaPublicKey(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) {
        error = "MysqlServerPublicKey " + path + ": " + std::strerror(errno);
        return false;
    }
    EVP_PKEY* key = PEM_read_PUBKEY(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    const bool rsa = key && EVP_PKEY_base_id(key) == EVP_PKEY_RSA;
    EVP_PKEY_free(key);
    ERR_clear_error();
    if (!rsa) error = "MysqlServerPublicKey " + path + ": not an RSA public key in PEM form (BEGIN PUBLIC KEY)";
    return rsa;
}

// The method named in the library's refusal, when it is one of `names`. The server chose
// the name, so nothing else of it is repeated; and after a switch request some versions
// of the library name the greeting's method there, or bytes that once held it.
template <size_t N>
std::string_view RefusedMethod(std::string_view message, const std::string_view (&names)[N]) {
    const size_t open = message.find('\'');
    const size_t close = open == std::string_view::npos ? open : message.find('\'', open + 1);
    if (close == std::string_view::npos) return {};
    const std::string_view method = message.substr(open + 1, close - open - 1);
    for (std::string_view name : names)
        if (method == name) return name;
    return {};
}

}  // namespace

bool ApplyCenterDbTrust(MYSQL* handle, const CenterDbTrust& trust, std::string& error) {
    if (!trust.publicKeyFile.empty() && !LoadsAsRsaPublicKey(trust.publicKeyFile, error)) return false;
    const bool checkedTls = !trust.caFile.empty();
    const bool knownKey = !trust.publicKeyFile.empty();
    mysql_optionsv(handle, MARIADB_OPT_RESTRICTED_AUTH, checkedTls || knownKey ? kAllMethods : kProvingMethods);
    my_bool on = 1;
    if (checkedTls) {
        // The server must offer TLS and prove its name with a certificate they signed.
        mysql_optionsv(handle, MYSQL_OPT_SSL_ENFORCE, &on);
        mysql_optionsv(handle, MYSQL_OPT_SSL_CA, trust.caFile.c_str());
        mysql_optionsv(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    } else if (!knownKey) {
        // TLS whenever the server offers it; only methods that prove the password are
        // allowed, so an unchecked certificate costs nothing but privacy of the queries.
        mysql_optionsv(handle, MYSQL_OPT_SSL_ENFORCE, &on);
    }
    // With a known key and no authorities the connection goes without TLS: inside a TLS
    // session, checked or not, the SHA-2 methods send the password in clear instead of
    // encrypting it with the key.
    if (knownKey) mysql_optionsv(handle, MYSQL_SERVER_PUBLIC_KEY, trust.publicKeyFile.c_str());
    return true;
}

std::string DescribeConnectError(MYSQL* handle, const CenterDbTrust& trust) {
    const std::string message = mysql_error(handle);
    if (mysql_errno(handle) != CR_PLUGIN_NOT_ALLOWED) return message;
    const bool trusted = !trust.caFile.empty() || !trust.publicKeyFile.empty();
    if (std::string_view method = RefusedMethod(message, kHandingOverMethods); !method.empty() && !trusted)
        return "the center database asks for the password by " + std::string(method) +
               ", which hands it to the server: it is sent only over TLS with a checked certificate "
               "(Config.INI [Center] MysqlCAFile) or encrypted with the server's public key "
               "(Config.INI [Center] MysqlServerPublicKey); the password was not sent";
    if (std::string_view method = RefusedMethod(message, kClearTextMethods); !method.empty())
        return "the center database asks for the password in clear (" + std::string(method) +
               "); the password was not sent";
    if (!trusted)
        return "the center database asks for a login method that is not allowed: without MysqlCAFile or "
               "MysqlServerPublicKey in Config.INI [Center] only mysql_native_password and client_ed25519 are, "
               "with one of them also caching_sha2_password and sha256_password (MySQL 8); the password was not sent";
    return "the center database asks for a login method other than mysql_native_password, client_ed25519, "
           "caching_sha2_password and sha256_password; the password was not sent";
}

}  // namespace library
