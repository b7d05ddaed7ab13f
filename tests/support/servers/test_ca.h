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

// Windows patch files signed at test time: a code-signing root and a signer under it (made
// with openssl), a cabinet of `payload` (gcab), signed with osslsigncode.
struct TestSignedFiles {
    std::string roots;         // PEM of the code-signing root to trust
    std::string otherRoots;    // PEM of a root that signed nothing here
    std::string unsignedCab;
    std::string signedCab;
};

// False with `error` when openssl, gcab or osslsigncode is missing or fails.
bool MakeSignedFiles(const std::string& dir, const std::string& payload, TestSignedFiles& out, std::string& error);

}  // namespace testservers
