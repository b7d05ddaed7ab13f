#pragma once
// Where the center's database is reached and the password used when the center's own
// configuration names none. Each is a setting in Config.INI [Center] ("MysqlHost",
// "MysqlPort", "MysqlPassword"); the defaults are the center's shipped values. The
// password may be stored in the protected form of the user data protection.
// "MysqlCAFile" names the certificate authorities (PEM) of the server's TLS certificate:
// set, the connection requires TLS and checks the certificate. "MysqlServerPublicKey"
// names the server's RSA public key (PEM). A server that asks for the password by a
// SHA-2 method (MySQL 8) gets it only with one of the two.
#include <string>

struct CenterDbSettings {
    std::string host;
    unsigned port = 0;
    std::string defaultPassword;
    std::string caFile;
    std::string serverPublicKey;
};

CenterDbSettings ReadCenterDbSettings(const std::wstring& configIniPath);
