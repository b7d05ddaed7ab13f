// Downloads through real proxies that require a user and password: tinyproxy (HTTP) and
// microsocks (SOCKS 5), configured as the settings store them and applied as a logic does.
#include <gtest/gtest.h>
#include <unistd.h>

#include "download/event_recorder.h"
#include "download/net_options.h"
#include "download/v_http_download.h"
#include "support/servers/http_server.h"
#include "support/servers/proxies.h"
#include "support/temp_dir.h"

namespace {

class ProxyDownload : public ::testing::Test {
protected:
    void SetUp() override {
        server_.routes().Get("/kb/p.exe", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(70000, 'p'), "application/octet-stream");
        });
        ASSERT_TRUE(server_.Start()) << server_.error();
        ASSERT_TRUE(http_.Start("alice", "s3cret")) << http_.error();
        ASSERT_TRUE(socks_.Start("bob", "hunter:2")) << socks_.error();
    }

    // Stored settings → downloader, then one file download; returns the result.
    int Fetch(int storedKind, int port, const std::string& user, const std::string& password,
              EventRecorder& events) {
        VHttpDownload d;
        d.callback = &events;
        NuvNetOptions o;
        o.proxyType = storedKind;
        o.proxyServer = "127.0.0.1";
        o.proxyPort = std::to_string(port);
        o.useAuth = !user.empty();
        o.proxyUser = user;
        o.proxyPassword = password;
        ApplyNetOptions(o, d);
        std::string url = server_.Url("/kb/p.exe");
        return d.Download(dir_ / "p.exe", url);
    }

    testservers::TestHttpServer server_;
    testservers::TinyProxy http_;
    testservers::MicroSocks socks_;
    testsupport::TempDir dir_;
};

TEST_F(ProxyDownload, HttpProxyWithBasicAuthentication) {
    EventRecorder ok;
    EXPECT_EQ(Fetch(1, http_.port(), "alice", "s3cret", ok), 1);
    EXPECT_EQ(ok.Count(kDownloadComplete), 1);
    EXPECT_NE(http_.Log().find("/kb/p.exe"), std::string::npos) << "the request did not pass the proxy";

    EventRecorder wrong;
    EXPECT_EQ(Fetch(1, http_.port(), "alice", "wrong", wrong), 0);
    // tinyproxy answers a wrong password with 401, a missing one with 407.
    EXPECT_EQ(wrong.LastLparam(kDownloadTransferFailed), 401);
    EXPECT_EQ(wrong.Sequence().back(), '1');
    EXPECT_NE(access((dir_ / "p.exe").c_str(), F_OK), 0);

    EventRecorder none;
    EXPECT_EQ(Fetch(1, http_.port(), "", "", none), 0);
    EXPECT_EQ(none.LastLparam(kDownloadTransferFailed), 407);
    EXPECT_EQ(server_.RequestCount(), 1);  // only the authenticated download got through
}

TEST_F(ProxyDownload, Socks5StoredAsKindTwoWithUserAndPassword) {
    EventRecorder ok;
    EXPECT_EQ(Fetch(2, socks_.port(), "bob", "hunter:2", ok), 1);
    EXPECT_EQ(ok.Count(kDownloadComplete), 1);
    EXPECT_EQ(testsupport::ReadFile(dir_ / "p.exe").size(), 70000u);

    EventRecorder wrong;
    EXPECT_EQ(Fetch(2, socks_.port(), "bob", "nope", wrong), 0);
    EXPECT_EQ(wrong.Count(kDownloadTransferFailed), 1);
    EXPECT_EQ(wrong.Sequence(), "5 25 1");
    int before = server_.RequestCount();
    EXPECT_EQ(before, 1);  // only the authenticated download reached the server
}

TEST_F(ProxyDownload, DownloaderKindFourIsSocks5AndOtherKindsGoDirect) {
    // Kind 4 is the downloader's own number for SOCKS 5: wrong credentials prove the proxy is used.
    {
        VHttpDownload d;
        EventRecorder events;
        d.callback = &events;
        d.proxyType = VHttpDownload::kProxySocks5;
        d.SetProxy("127.0.0.1", std::to_string(socks_.port()).c_str());
        d.proxyAuth = true;
        d.SetProxyAuth("bob", "nope");
        std::string url = server_.Url("/kb/p.exe");
        EXPECT_EQ(d.Download(dir_ / "p.exe", url), 0);
    }
    // Kind 3 (and 2 set on the downloader itself) sets no proxy: a dead proxy port does not matter.
    for (int kind : {2, 3}) {
        VHttpDownload d;
        d.proxyType = kind;
        d.SetProxy("127.0.0.1", "1");
        std::string url = server_.Url("/kb/p.exe");
        EXPECT_EQ(d.Download(dir_ / "p.exe", url), 1) << kind;
    }
}

}  // namespace
