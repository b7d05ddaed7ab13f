// window.external: every name answers, registered names run their handler synchronously,
// and the scheme behind it answers nobody but the injected bridge.
#include <algorithm>

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "container_fixture.h"
#include "viewer/html_bridge_registry.h"

using namespace webtest;
using viewer::CHtmlBridgeRegistry;

namespace {

class BridgeTest : public ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        auto& registry = CHtmlBridgeRegistry::Instance();
        ASSERT_GT(registry.RegisterStrings(
                      L"testEcho",
                      [this](int argc, const char* const* argv, uint32_t user) {
                          calls_.emplace_back(argv, argv + argc);
                          user_ = user;
                          return reply_;
                      },
                      77),
                  0x100000 - 1);
        ASSERT_GT(registry.RegisterRaw(L"testRaw", [](const std::string& args, uint32_t) {
            return "{\"got\":" + args + "}";
        }), 0);
        Load("/page/bridge");
    }
    void TearDown() override {
        CHtmlBridgeRegistry::Instance().Unregister(L"testEcho");
        CHtmlBridgeRegistry::Instance().Unregister(L"testRaw");
        ContainerTest::TearDown();
    }

    std::vector<std::vector<std::string>> calls_;
    uint32_t user_ = 0;
    std::string reply_ = "pong";
};

}  // namespace

TEST_F(BridgeTest, AnyNameAnswersAndRegisteredNamesRunTheirHandler) {
    EXPECT_EQ(RunJs(Page(), "try { String(window.external.anything(1, 2)) } catch (e) { 'threw ' + e }").toString(),
              "undefined");
    EXPECT_TRUE(calls_.empty());

    EXPECT_EQ(RunJs(Page(), "window.external.testEcho(1, '2')").toString(), "pong");
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0], (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(user_, 77u);

    // Narrow text is the ANSI code page both ways; no argument is an empty list.
    reply_ = "\xC4\xE3\xBA\xC3";  // 你好 in GBK
    EXPECT_EQ(RunJs(Page(), "window.external.testEcho('\u4e2d\u6587', null)").toString(), QString::fromUtf8("你好"));
    EXPECT_EQ(calls_.back(), (std::vector<std::string>{"\xD6\xD0\xCE\xC4", ""}));
    RunJs(Page(), "window.external.testEcho()");
    EXPECT_TRUE(calls_.back().empty());

    EXPECT_EQ(RunJs(Page(), "JSON.stringify(window.external.testRaw(3, 'x'))").toString(), R"({"got":["3","x"]})");
}

TEST_F(BridgeTest, HandlerTextComesBackAsData) {
    reply_ = "\"); window.hit = 1; (\"</script><img src=x onerror='window.hit=2'>";
    EXPECT_EQ(RunJs(Page(), "window.external.testEcho()").toString().toStdString(), reply_);
    EXPECT_EQ(RunJs(Page(), "String(window.hit)").toString(), "undefined");
}

TEST_F(BridgeTest, MoreThan256ArgumentsIsAnErrorToTheScript) {
    EXPECT_EQ(RunJs(Page(), "window.external.testEcho.apply(null, new Array(256).fill('a'))").toString(), "pong");
    EXPECT_EQ(calls_.back().size(), 256u);
    EXPECT_EQ(RunJs(Page(), "try { window.external.testEcho.apply(null, new Array(257).fill('a')); 'no error' }"
                            " catch (e) { 'error' }")
                  .toString(),
              "error");
    EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(BridgeTest, TheSchemeAnswersNothingOutsideTheBridge) {
    // A page script that goes to the scheme itself has no token: no answer, no call.
    const char* direct = R"JS((function () {
      var out = [];
      ['', 't=0&'].forEach(function (t) {
        var x = new XMLHttpRequest();
        x.open('GET', 'webpane-bridge://bridge/call?' + t + 'n=testEcho&a=%5B%5D', false);
        try { x.send(); out.push(x.status + ':' + x.responseText); } catch (e) { out.push('refused'); }
      });
      return out.join(',');
    })())JS";
    EXPECT_EQ(RunJs(Page(), direct).toString(), "refused,refused");
    EXPECT_TRUE(calls_.empty());

    // A view outside the containers has neither the bridge nor the scheme.
    QWebEngineView outside;
    outside.resize(200, 100);
    outside.show();
    bool loaded = false;
    QObject::connect(outside.page(), &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
    outside.load(QUrl(QString::fromStdString(server_->Url("/page/outside"))));
    ASSERT_TRUE(WaitFor([&] { return loaded; }));
    EXPECT_EQ(RunJs(outside.page(), "typeof (window.external && window.external.testEcho)").toString(), "undefined");
    const char* viaTag = R"JS((function () {
      var x = new XMLHttpRequest();
      x.open('GET', 'webpane-bridge://bridge/call?n=testEcho&a=%5B%5D', false);
      try { x.send(); return String(x.status); } catch (e) { return 'refused'; }
    })())JS";
    EXPECT_EQ(RunJs(outside.page(), viaTag).toString(), "refused");
    EXPECT_TRUE(calls_.empty());
}

TEST_F(BridgeTest, OnlyThePageAndFramesOfItsOriginReachTheBridge) {
    // The same server under another name is another origin.
    const std::string other = "http://localhost:" + std::to_string(server_->port());
    const QString page = QString::fromStdString(R"(<html><body><script>
window.results = [];
addEventListener('message', function (e) { window.results.push(e.data); });
</script>
<iframe src="/frame/same"></iframe>
<iframe src=")" + other + R"(/frame/cross"></iframe>
<iframe sandbox="allow-scripts" src="/frame/sandboxed"></iframe>
<iframe sandbox="allow-scripts allow-same-origin" src="/frame/sandboxsame"></iframe>
</body></html>)");
    bool loaded = false;
    QObject::connect(Page(), &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
    Page()->setHtml(page, QUrl(QString::fromStdString(server_->Url("/host"))));
    ASSERT_TRUE(WaitFor([&] { return loaded && RunJs(Page(), "window.results.length").toInt() == 4; }))
        << RunJs(Page(), "JSON.stringify(window.results)").toString().toStdString();
    const QStringList results = RunJs(Page(), "window.results.sort().join('|')").toString().split('|');
    EXPECT_EQ(results, (QStringList{"/frame/cross error: window.external is not available",
                                    "/frame/same pong",
                                    "/frame/sandboxed error: window.external is not available",
                                    "/frame/sandboxsame pong"}));
    std::vector<std::vector<std::string>> expected{{"/frame/same"}, {"/frame/sandboxsame"}};
    std::sort(calls_.begin(), calls_.end());
    EXPECT_EQ(calls_, expected);
}
