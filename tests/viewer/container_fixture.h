/*
 * Sets up what the container tests share: one HTTP server for the whole suite, and for each test a
 * fresh window with a container that reports back to the fixture. A test navigates, waits with the
 * event loop running, and then compares the recorded callbacks, the server's request list and the
 * state of the browser page. The server's request list is not cleared here between tests.
 */
#pragma once
// A container in a window of its own, pages from a local HTTP server, and what the
// container reported to its callback.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QWebEngineView>
#include <QWidget>

#include "support/servers/http_server.h"
#include "viewer/wh_html_container_window.h"
#include "web_test_env.h"

namespace webtest {

// The fixture is itself the container's callback, so results land in its own vectors and need no
// separate listener object.
class ContainerTest : public ::testing::Test, public viewer::IWHHtmlContainerWindowCallback {
protected:
    // The id given to Create, which the tests expect back in each callback.
    static constexpr int kId = 2210;

    static void SetUpTestSuite() {
        server_ = new testservers::TestHttpServer;
        // The captured word becomes both title and body text, so a test can tell by either one
        // which page is shown.
        server_->routes().Get(R"(/page/(\w+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(Page(req.matches[1]), "text/html; charset=utf-8");
        });
        // The script sets the title last, which lets a test wait until the link exists and scripts
        // have run.
        server_->routes().Get("/blank", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"(<html><body>
<a id="link" href="/page/other" target="_blank">other</a>
<script>document.title = 'blank-ready';</script></body></html>)",
                            "text/html");
        });
        // A frame that tries window.external and tells its parent what happened.
        server_->routes().Get(R"(/frame/(\w+))", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"(<html><body><script>
var r; try { r = String(window.external.testEcho(location.pathname)); } catch (e) { r = 'error: ' + e.message; }
parent.postMessage(location.pathname + ' ' + r, '*');
</script></body></html>)",
                            "text/html");
        });
        ASSERT_TRUE(server_->Start()) << server_->error();
    }
    static void TearDownTestSuite() {
        delete server_;
        // Cleared so that the next suite starts from null before it makes its own server.
        server_ = nullptr;
    }
    static std::string Page(const std::string& name) {
        return "<html><head><title>" + name + "</title></head><body style='background:#3060c0'>" + name +
               "</body></html>";
    }

    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 300);
        // Made with plain new because the parent window given to Create owns it; the fixture must
        // not delete it.
        container_ = new viewer::CWHHtmlContainerWindow2;
        // Create answers the container itself on success, so any other value stops the test here.
        ASSERT_EQ(container_->Create(window_.get(), kId, true), container_);
        container_->resize(400, 300);
        container_->SetCallback(this);
        window_->show();
    }
    // Destroying the window takes the container with it while the fixture, its callback, still
    // exists.
    void TearDown() override { window_.reset(); }

    void OnNavigateComplete(int id) override { completed_.push_back(id); }
    void OnNavigateError(int id) override { failed_.push_back(id); }

    // Widens byte by byte, which is right only for ASCII addresses such as those the tests use.
    std::wstring Url(const std::string& path) const {
        const std::string u = server_->Url(path);
        return std::wstring(u.begin(), u.end());
    }
    // Adds one for each request whose path is equal, so 0 means the server was never asked for it.
    int Requests(const std::string& path) const {
        int n = 0;
        for (const auto& p : server_->RequestedPaths()) n += p == path;
        return n;
    }
    bool BrowserShown() const { return container_->PageShown(); }
    QWebEnginePage* Page() const { return container_->Browser()->page(); }
    // Navigates and waits until the browser shows the page.
    void Load(const std::string& path) {
        // Navigation is delayed and asynchronous, so the wait needs both signs: the browser is
        // visible and its address has the wanted path.
        container_->Navigate(Url(path).c_str());
        ASSERT_TRUE(WaitFor([&] { return BrowserShown() && Page()->url().path() == QString::fromStdString(path); }))
            << path;
    }

    static inline testservers::TestHttpServer* server_ = nullptr;
    std::unique_ptr<QWidget> window_;
    viewer::CWHHtmlContainerWindow2* container_ = nullptr;  // owned by window_
    std::vector<int> completed_;
    std::vector<int> failed_;
};

}  // namespace webtest
