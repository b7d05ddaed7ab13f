// HTTPS with a certificate authority made for the test: trusted only through the CA
// bundle setting; the system's store does not know it.
#include <gtest/gtest.h>

#include "download/event_recorder.h"
#include "download/v_http_download.h"
#include "support/servers/http_server.h"
#include "support/temp_dir.h"

namespace {

// Checks how VHttpDownload decides whether to trust a local TLS server. SetUp has to make the
// certificates first, since the server takes them in its constructor; that is why the server is
// held by pointer and created late. The tests differ in where trust comes from: the downloader's
// own bundle, the system's store, or the process-wide default.
class HttpsDownload : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(testservers::MakeTestCertificates(certDir_.path(), certs_, error)) << error;
        server_ = std::make_unique<testservers::TestHttpServer>(certs_);
        server_->routes().Get("/kb/file.msu", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("signed patch bytes", "application/octet-stream");
        });
        ASSERT_TRUE(server_->Start()) << server_->error();
    }

    testsupport::TempDir certDir_, dir_;
    testservers::TestCertificates certs_;
    std::unique_ptr<testservers::TestHttpServer> server_;
};

TEST_F(HttpsDownload, TrustedThroughTheCaBundle) {
    VHttpDownload d;
    EventRecorder events;
    d.callback = &events;
    d.caBundle = certs_.caCert;
    std::string url = server_->Url("/kb/file.msu");
    EXPECT_EQ(d.Download(dir_ / "file.msu", url), 1);
    EXPECT_EQ(testsupport::ReadFile(dir_ / "file.msu"), "signed patch bytes");
    EXPECT_EQ(events.Count(kDownloadComplete), 1);

    // The same server by a name its certificate carries, and the stream download.
    std::string byName = "https://localhost:" + std::to_string(server_->port()) + "/kb/file.msu";
    std::ostringstream out;
    EXPECT_EQ(d.Download(byName, out), 1);
    EXPECT_EQ(out.str(), "signed patch bytes");
}

TEST_F(HttpsDownload, UntrustedCertificateFails) {
    VHttpDownload d;  // the system's store
    EventRecorder events;
    d.callback = &events;
    std::string url = server_->Url("/kb/file.msu");
    EXPECT_EQ(d.Download(dir_ / "file.msu", url), 0);
    EXPECT_EQ(events.LastLparam(kDownloadTransferFailed), 60);  // CURLE_PEER_FAILED_VERIFICATION
    // The handshake fails before any HTTP is exchanged, so the 13 and 11 of an answered request
    // are absent and the server counts no request.
    EXPECT_EQ(events.Sequence(), "5 25 1");
    EXPECT_NE(access((dir_ / "file.msu").c_str(), F_OK), 0);
    EXPECT_EQ(server_->RequestCount(), 0);
}

TEST_F(HttpsDownload, ProcessDefaultBundleReachesNewDownloaders) {
    std::string saved = VHttpDownload::DefaultCaBundle();
    VHttpDownload::SetDefaultCaBundle(certs_.caCert);
    VHttpDownload d;
    // Restored before the download, not after it: success then proves that the constructor took
    // the default over. It also keeps the static setting from leaking into later tests, whatever
    // the outcome here.
    VHttpDownload::SetDefaultCaBundle(saved);
    std::string url = server_->Url("/kb/file.msu");
    EXPECT_EQ(d.Download(dir_ / "file.msu", url), 1);
}

}  // namespace
