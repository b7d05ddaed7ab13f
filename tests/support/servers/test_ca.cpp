/*
 * Makes short-lived keys, certificates and cabinet files by running openssl, gcab and osslsigncode
 * through RunTool. Both functions fill in the output paths first, then run the tools as one &&
 * chain in which later steps read files that earlier ones wrote; the first failure stops the chain
 * and leaves its text in error. The paths in out are therefore set even when the result is false.
 * File names are appended to dir as it stands, so it has to end in a slash.
 */
#include "support/servers/test_ca.h"

#include "support/servers/programs.h"
#include "support/temp_dir.h"

namespace testservers {

bool MakeTestCertificates(const std::string& dir, TestCertificates& out, std::string& error) {
    std::string caKey = dir + "ca.key", csr = dir + "server.csr", ext = dir + "server.ext";
    // Shared by all the steps: each run truncates it, so error shows the output of the failing
    // tool alone.
    std::string log = dir + "openssl.log";
    out.caCert = dir + "ca.pem";
    out.serverCert = dir + "server.pem";
    out.serverKey = dir + "server.key";
    // Clients that verify the host look for it in subjectAltName; the IP entry is what matches a
    // URL on 127.0.0.1.
    testsupport::WriteFile(ext,
                           "basicConstraints=CA:FALSE\n"
                           "keyUsage=digitalSignature,keyEncipherment\n"
                           "extendedKeyUsage=serverAuth\n"
                           "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    // A self-signed CA comes first, then a key and request for the server, then the CA's signature
    // on that request. -nodes leaves the keys without a passphrase, so openssl does not stop to
    // ask for one.
    return RunTool("openssl",
                   {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out", out.caCert,
                    "-days", "2", "-subj", "/CN=Patchdesk Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                   log, error) &&
           RunTool("openssl",
                   {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", out.serverKey, "-out", csr, "-subj",
                    "/CN=127.0.0.1"},
                   log, error) &&
           RunTool("openssl",
                   {"x509", "-req", "-in", csr, "-CA", out.caCert, "-CAkey", caKey, "-CAcreateserial", "-out",
                    out.serverCert, "-days", "2", "-extfile", ext},
                   log, error);
}

bool MakeSignedFiles(const std::string& dir, const std::string& payload, TestSignedFiles& out, std::string& error) {
    const std::string rootKey = dir + "root.key", otherKey = dir + "other.key", signerKey = dir + "signer.key";
    const std::string csr = dir + "signer.csr", signer = dir + "signer.pem", ext = dir + "signer.ext";
    const std::string log = dir + "signing.log", payloadFile = dir + "payload.bin";
    out.roots = dir + "roots.pem";
    out.otherRoots = dir + "other.pem";
    out.unsignedCab = dir + "unsigned.cab";
    out.signedCab = dir + "signed.cab";
    // codeSigning is the usage that sets this signer apart from the serverAuth certificate above.
    testsupport::WriteFile(ext, "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n");
    testsupport::WriteFile(payloadFile, payload);
    // Makes one self-signed root. It is called twice: the first root signs the signer's
    // certificate, the second signs nothing here, so the signer does not chain to otherRoots.
    auto root = [&](const std::string& key, const std::string& cert, const std::string& name) {
        return RunTool("openssl",
                       {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                        "-subj", "/CN=" + name, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                        "keyUsage=critical,keyCertSign,cRLSign"},
                       log, error);
    };
    // The signed cabinet is written as a second file, so the unsigned one stays beside it with the
    // same payload.
    return root(rootKey, out.roots, "Patchdesk Test Code Signing Root") && root(otherKey, out.otherRoots, "Another Root") &&
           RunTool("openssl", {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", signerKey, "-out", csr, "-subj",
                               "/CN=Patchdesk Test Signer"},
                   log, error) &&
           RunTool("openssl", {"x509", "-req", "-in", csr, "-CA", out.roots, "-CAkey", rootKey, "-CAcreateserial", "-out",
                               signer, "-days", "2", "-extfile", ext},
                   log, error) &&
           RunTool("gcab", {"-c", "-n", out.unsignedCab, payloadFile}, log, error) &&
           RunTool("osslsigncode", {"sign", "-certs", signer, "-key", signerKey, "-in", out.unsignedCab, "-out", out.signedCab},
                   log, error);
}

}  // namespace testservers
