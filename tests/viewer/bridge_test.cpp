// window.external: every name answers, registered names run their handler synchronously,
// and nothing but the injected bridge, in the page and frames of its origin, reaches it.
#include <algorithm>

#include <QApplication>
#include <QInputDialog>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "container_fixture.h"
#include "viewer/html_bridge_registry.h"

using namespace webtest;
using viewer::CHtmlBridgeRegistry;

namespace {

// Registers two native handlers for each test and opens a page that can call them. testEcho
// records its arguments and user value and answers with reply_, which a test may change between
// calls; testRaw shows the argument text as the bridge passes it on.
class BridgeTest : public ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        auto& registry = CHtmlBridgeRegistry::Instance();
        // The returned id must be 0x100000 or higher. The handler captures this fixture, so it
        // must not stay registered once the test object is gone.
        ASSERT_GT(registry.RegisterStrings(
                      L"testEcho",
                      [this](int argc, const char* const* argv, uint32_t user) {
                          calls_.emplace_back(argv, argv + argc);
                          user_ = user;
                          return reply_;
                      },
                      77),
                  0x100000 - 1);
        // A raw handler gets all arguments as one JSON text and returns JSON, which is why the
        // text can be set into the object without quoting.
        ASSERT_GT(registry.RegisterRaw(L"testRaw", [](const std::string& args, uint32_t) {
            return "{\"got\":" + args + "}";
        }), 0);
        Load("/page/bridge");
    }
    void TearDown() override {
        // The registry is a single shared instance, so both names are removed here before the next
        // test registers them again with its own fixture.
        CHtmlBridgeRegistry::Instance().Unregister(L"testEcho");
        CHtmlBridgeRegistry::Instance().Unregister(L"testRaw");
        ContainerTest::TearDown();
    }

    // One entry per testEcho call, in call order, each holding that call's arguments.
    std::vector<std::vector<std::string>> calls_;
    uint32_t user_ = 0;
    std::string reply_ = "pong";
};

}  // namespace

TEST_F(BridgeTest, AnyNameAnswersAndRegisteredNamesRunTheirHandler) {
    // A name nobody registered is still callable and gives undefined, not an exception; the catch
    // would turn a throw into a text that fails the comparison.
    EXPECT_EQ(RunJs(Page(), "try { String(window.external.anything(1, 2)) } catch (e) { 'threw ' + e }").toString(),
              "undefined");
    EXPECT_TRUE(calls_.empty());

    // The number 1 and the string '2' both reach the handler as text. The answer is already there
    // when the expression is evaluated, so the call is synchronous for the script.
    EXPECT_EQ(RunJs(Page(), "window.external.testEcho(1, '2')").toString(), "pong");
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0], (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(user_, 77u);

    // Narrow text is the ANSI code page both ways; no argument is an empty list.
    reply_ = "\xC4\xE3\xBA\xC3";  // 你好 in GBK
    // The script passes two Chinese characters, which arrive as the four GBK bytes D6 D0 CE C4,
    // while null arrives as an empty string. The GBK reply is decoded to Unicode on its way back.
    EXPECT_EQ(RunJs(Page(), "window.external.testEcho('\u4e2d\u6587', null)").toString(), QString::fromUtf8("你好"));
    EXPECT_EQ(calls_.back(), (std::vector<std::string>{"\xD6\xD0\xCE\xC4", ""}));
    // After this call the last entry has to be an empty list, unlike the null above, which counted
    // as one empty argument.
    RunJs(Page(), "window.external.testEcho()");
    EXPECT_TRUE(calls_.back().empty());

    // The raw form keeps the argument list as JSON, with the number 3 turned into the string "3".
    // The returned JSON becomes an object in the page, so stringify can show it.
    EXPECT_EQ(RunJs(Page(), "JSON.stringify(window.external.testRaw(3, 'x'))").toString(), R"({"got":["3","x"]})");
}

TEST_F(BridgeTest, HandlerTextComesBackAsData) {
    // The reply would close a string literal, end a script element and add an image with an error
    // handler if it were ever pasted into code or markup. It has to come back character for
    // character, and neither assignment to window.hit may run.
    reply_ = "\"); window.hit = 1; (\"</script><img src=x onerror='window.hit=2'>";
    EXPECT_EQ(RunJs(Page(), "window.external.testEcho()").toString().toStdString(), reply_);
    EXPECT_EQ(RunJs(Page(), "String(window.hit)").toString(), "undefined");
}

TEST_F(BridgeTest, MoreThan256ArgumentsIsAnErrorToTheScript) {
    // 256 arguments is the largest count accepted, so this call and the one with 257 test both
    // sides of the limit.
    EXPECT_EQ(RunJs(Page(), "window.external.testEcho.apply(null, new Array(256).fill('a'))").toString(), "pong");
    EXPECT_EQ(calls_.back().size(), 256u);
    EXPECT_EQ(RunJs(Page(), "try { window.external.testEcho.apply(null, new Array(257).fill('a')); 'no error' }"
                            " catch (e) { 'error' }")
                  .toString(),
              "error");
    // Still one call: the one with 257 arguments failed in the script without reaching the
    // handler.
    EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(BridgeTest, APromptWithoutTheTokenIsAnOrdinaryPromptAndOtherViewsHaveNoBridge) {
    // A page that imitates the bridge's prompt without the token gets a dialog (declined
    // here), not a call.
    QStringList seen;
    // The prompt holds up the script until its dialog is closed, so the dialog is rejected from a
    // timer that fires while the event loop runs inside RunJs.
    QTimer decline;
    QObject::connect(&decline, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QInputDialog*>(w); box && box->isVisible()) {
                // The title and text are noted before the rejection so that the checks below can
                // tell which origin asked and what it showed.
                seen << box->windowTitle() + " " + box->labelText();
                box->reject();
            }
    });
    decline.start(50);
    // A rejected prompt gives null to the script, and String turns that into "null". A bridge call
    // would have given "pong" instead.
    EXPECT_EQ(RunJs(Page(), R"JS(String(prompt('\u0001webpane-external:0123\n["testEcho",[]]', '')))JS").toString(), "null");
    decline.stop();
    // Exactly one dialog means the text was shown to the user once and was not swallowed by the
    // bridge.
    ASSERT_EQ(seen.size(), 1);
    const std::string origin = "http://127.0.0.1:" + std::to_string(server_->port());
    // The window title starts with the page's origin, so the user can see who is asking.
    EXPECT_TRUE(seen[0].startsWith(QString::fromStdString(origin) + " ")) << seen[0].toStdString();
    EXPECT_TRUE(seen[0].contains("webpane-external:0123")) << seen[0].toStdString();
    EXPECT_TRUE(calls_.empty());

    // A view outside the containers has no bridge.
    QWebEngineView outside;
    outside.resize(200, 100);
    outside.show();
    bool loaded = false;
    // A plain view has no container callback, so the page's own signal tells when loading is over.
    QObject::connect(outside.page(), &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
    outside.load(QUrl(QString::fromStdString(server_->Url("/page/outside"))));
    ASSERT_TRUE(WaitFor([&] { return loaded; }));
    // The guard covers both a missing window.external and one without testEcho; either gives
    // "undefined".
    EXPECT_EQ(RunJs(outside.page(), "typeof (window.external && window.external.testEcho)").toString(), "undefined");
    EXPECT_TRUE(calls_.empty());
}

TEST_F(BridgeTest, APageCannotTakeTheBridgesPromptOrAnswers) {
    // Page scripts that replace what the bridge uses change nothing for it.
    RunJs(Page(), "window.prompt = function () { return '{\"v\":\"forged\"}'; };"
                  "JSON.parse = function () { return {v: 'forged'}; }; 1");
    // The page's prompt and JSON.parse now both return a forged answer. Getting "pong" and one
    // recorded call shows that the bridge used neither of them.
    EXPECT_EQ(RunJs(Page(), "window.external.testEcho('x')").toString(), "pong");
    EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(BridgeTest, OnlyThePageAndFramesOfItsOriginReachTheBridge) {
    // The same server under another name is another origin.
    const std::string other = "http://localhost:" + std::to_string(server_->port());
    // Five frames run the same script and post their outcome to this page. They differ in origin
    // and in sandbox flags: same origin, other origin, opaque origin (no allow-same-origin), same
    // origin without modals, and same origin with modals.
    const QString page = QString::fromStdString(R"(<html><body><script>
window.results = [];
addEventListener('message', function (e) { window.results.push(e.data); });
</script>
<iframe src="/frame/same"></iframe>
<iframe src=")" + other + R"(/frame/cross"></iframe>
<iframe sandbox="allow-scripts" src="/frame/sandboxed"></iframe>
<iframe sandbox="allow-scripts allow-same-origin" src="/frame/sandboxsame"></iframe>
<iframe sandbox="allow-scripts allow-same-origin allow-modals" src="/frame/sandboxmodals"></iframe>
</body></html>)");
    bool loaded = false;
    QObject::connect(Page(), &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
    // The base address gives the inline page the server's origin, so /frame/same counts as the
    // same origin and the localhost frame does not.
    Page()->setHtml(page, QUrl(QString::fromStdString(server_->Url("/host"))));
    // The load signal alone is not enough, since the results come in as messages; all five must
    // have arrived.
    ASSERT_TRUE(WaitFor([&] { return loaded && RunJs(Page(), "window.results.length").toInt() == 5; }))
        << RunJs(Page(), "JSON.stringify(window.results)").toString().toStdString();
    // Frames finish in no fixed order, so the results are sorted before they are compared.
    const QStringList results = RunJs(Page(), "window.results.sort().join('|')").toString().split('|');
    EXPECT_EQ(results, (QStringList{"/frame/cross error: window.external is not available",
                                    "/frame/same pong",
                                    "/frame/sandboxed error: window.external is not available",
                                    "/frame/sandboxmodals pong",
                                    "/frame/sandboxsame error: window.external is not available"}));
    // A sandbox of the same origin reaches it only when it lets the frame ask the user.
    std::vector<std::vector<std::string>> expected{{"/frame/same"}, {"/frame/sandboxmodals"}};
    // The recorded calls are sorted for the same reason. Only two frames reached the handler,
    // which shows that the other three were refused before it ran and not merely denied its
    // answer.
    std::sort(calls_.begin(), calls_.end());
    EXPECT_EQ(calls_, expected);
}
