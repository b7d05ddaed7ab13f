#pragma once
// A certificate authority and a server certificate for 127.0.0.1 and localhost, made with
// openssl at test time in a folder of the test. Trust the authority through caCert.
#include <string>

namespace testservers {

struct TestCertificates {
    std::string caCert;      // PEM of the authority, the bundle a client trusts
    std::string serverCert;  // PEM of the server, signed by the authority
    std::string serverKey;   // its private key
};

// False with `error` when openssl is missing or fails.
bool MakeTestCertificates(const std::string& dir, TestCertificates& out, std::string& error);

}  // namespace testservers
