#include "support/servers/test_ca.h"

#include "support/servers/programs.h"
#include "support/temp_dir.h"

namespace testservers {

bool MakeTestCertificates(const std::string& dir, TestCertificates& out, std::string& error) {
    std::string caKey = dir + "ca.key", csr = dir + "server.csr", ext = dir + "server.ext";
    std::string log = dir + "openssl.log";
    out.caCert = dir + "ca.pem";
    out.serverCert = dir + "server.pem";
    out.serverKey = dir + "server.key";
    testsupport::WriteFile(ext,
                           "basicConstraints=CA:FALSE\n"
                           "keyUsage=digitalSignature,keyEncipherment\n"
                           "extendedKeyUsage=serverAuth\n"
                           "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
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

}  // namespace testservers
