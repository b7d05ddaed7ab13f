// The container's navigation rules: the delayed navigation, the hidden browser until the
// first page, failures without the engine's error page, and new windows kept out.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include "container_fixture.h"
#include "viewer/container_page.h"
#include "support/servers/programs.h"
#include "support/temp_dir.h"

using namespace webtest;

namespace {

// Samples every seventh pixel in both directions and ignores alpha. That is enough to notice a
// page, whose background in these tests is blue, at a fraction of the cost of a full scan.
bool AllWhite(const QImage& image) {
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return false;
    return true;
}

}  // namespace

TEST_F(ContainerTest, TwoQuickNavigationsLoadTheLaterPageOnceAfterTheDelay) {
    // Before any navigation the browser is hidden and the container paints plain white.
    EXPECT_FALSE(BrowserShown());
    EXPECT_TRUE(AllWhite(container_->grab().toImage()));

    // Replaced by the second call before its delay is over, so this address must never reach the
    // server.
    container_->Navigate(Url("/page/first").c_str());
    QElapsedTimer sinceSecond;
    container_->Navigate(Url("/page/second").c_str());
    // The clock starts after the second call, so the time measured is no longer than the real
    // delay and the lower bound cannot pass by mistake.
    sinceSecond.start();
    ASSERT_TRUE(WaitFor([&] { return Requests("/page/second") == 1; }));
    // The bound sits a little under half a second to allow for timer tolerance.
    EXPECT_GE(sinceSecond.elapsed(), 450);
    ASSERT_TRUE(WaitFor([&] { return BrowserShown(); }));
    EXPECT_TRUE(WaitFor([&] { return !completed_.empty(); }));
    // One entry only: the replaced navigation does not report completion.
    EXPECT_EQ(completed_, std::vector<int>{kId});
    EXPECT_EQ(Requests("/page/first"), 0);
    EXPECT_EQ(Requests("/page/second"), 1);
    EXPECT_EQ(Page()->title(), "second");
}

TEST_F(ContainerTest, UnreachableAddressLeavesTheAreaWhiteThenTheErrorPageFollows) {
    // The test counts on nothing listening on this port, so that the connection is refused quickly
    // instead of timing out.
    const int closedPort = testservers::FreePort();
    const std::wstring unreachable = L"http://127.0.0.1:" + std::to_wstring(closedPort) + L"/nothing";

    container_->Navigate(unreachable.c_str());
    ASSERT_TRUE(WaitFor([&] { return !failed_.empty(); }));
    EXPECT_EQ(failed_, std::vector<int>{kId});
    // A failed first navigation leaves the browser hidden, and the area looks just as it did
    // before.
    EXPECT_FALSE(BrowserShown());
    EXPECT_TRUE(AllWhite(container_->grab().toImage()));
    EXPECT_TRUE(completed_.empty());

    // With an error page the failure of the page address leads there half a second later.
    failed_.clear();
    // The page address is null and only the error page is given. A failure is still reported
    // first, and the error page is requested after that.
    container_->Navigate(nullptr, Url("/page/sorry").c_str());
    ASSERT_TRUE(WaitFor([&] { return !failed_.empty(); }));
    QElapsedTimer sinceFailure;
    sinceFailure.start();
    ASSERT_TRUE(WaitFor([&] { return Requests("/page/sorry") == 1; }));
    // The clock starts only once the failure has been noticed, somewhat after it happened, so the
    // bound is looser than the half second itself.
    EXPECT_GE(sinceFailure.elapsed(), 400);
    ASSERT_TRUE(WaitFor([&] { return BrowserShown(); }));
    EXPECT_EQ(Page()->title(), "sorry");
    EXPECT_TRUE(completed_.empty()) << "the error page is not the page address";
}

TEST_F(ContainerTest, FailureAfterAPageKeepsTheEngineErrorPageAway) {
    // A page is shown first because the browser is then visible, and an engine error page would be
    // seen by the user.
    Load("/page/shown");
    const int closedPort = testservers::FreePort();
    const std::wstring unreachable = L"http://127.0.0.1:" + std::to_wstring(closedPort) + L"/gone";
    container_->Navigate(unreachable.c_str());
    ASSERT_TRUE(WaitFor([&] { return !failed_.empty(); }));
    EXPECT_EQ(failed_, std::vector<int>{kId});
    // The text is read from the live document, since an engine error page would replace the
    // document and carry a code starting with ERR_.
    const QString text = RunJs(Page(), "document.body ? document.body.innerText : ''").toString();
    EXPECT_FALSE(text.contains("ERR_")) << text.toStdString();
    // The area keeps the page it showed.
    EXPECT_EQ(text, "shown");
}

TEST_F(ContainerTest, NewWindowsThatNoUserAskedForOpenNothing) {
    Load("/blank");
    // The title is set by the page's script after the link, so the link is there to be clicked.
    ASSERT_TRUE(WaitFor([&] { return Page()->title() == "blank-ready"; }));
    // Counted before the scripts run, so that a new top-level window shows up as a difference.
    const size_t windowsBefore = QApplication::topLevelWidgets().size();

    // A script's click and a script's window.open are no press of the user.
    RunJs(Page(), "document.getElementById('link').click();"
                  "for (var i = 0; i < 50; ++i) window.open('/page/popup' + i); 1");
    // A mail address would go to the system's handler if it were let through, so this covers the
    // way out that needs no browser window.
    RunJs(Page(), "window.open('mailto:a@example.com?attach=/etc/shadow'); 1");
    // The predicate never holds, so this simply runs the event loop for 1.5 seconds, giving a late
    // popup, request or handler start time to appear.
    WaitFor([] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_EQ(OpenedAddresses(), "");
    EXPECT_EQ(Page()->url().path(), "/blank");
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
    EXPECT_EQ(Requests("/page/other"), 0);
}

TEST(ContainerPage, OnlyWebAndMailAddressesGoToTheSystemAndMailWithoutItsQuery) {
    // Each pair is an address and what may be handed to the system; an empty text means it is not
    // handed on. Web addresses keep query and fragment, while mail loses both, since a query could
    // name a local file to attach. The upper-case MAILTO case shows that the scheme is compared
    // without regard to case.
    const std::pair<const char*, const char*> cases[] = {
        {"http://example.com/a?b=1#c", "http://example.com/a?b=1#c"},
        {"https://example.com/", "https://example.com/"},
        {"mailto:a@example.com?attach=/etc/shadow", "mailto:a@example.com"},
        {"MAILTO:a@example.com,b@example.com?subject=x&attachment=%2Fetc%2Fshadow#f", "mailto:a@example.com,b@example.com"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"ftp://example.com/", ""},
        {"webpane-bridge://bridge/call", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(viewer::CContainerPage::AddressForSystem(QUrl(in)).toStdString(), out) << in;
}

TEST_F(ContainerTest, ALocalPageShowsButReadsNoOtherLocalFileNorRemoteAddress) {
    // Holds the page and the file it must not read side by side, so even a neighbour in the same
    // folder is covered.
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "secret.txt", "secret");
    // Each way of reading answers what it got; an error is "blocked".
    testsupport::WriteFile(dir / "page.html", R"(<html><head><title>local</title></head><body>local<script>
function read(url) {
  try { var x = new XMLHttpRequest(); x.open('GET', url, false); x.send(); return x.responseText || 'empty'; }
  catch (e) { return 'blocked'; }
}
window.results = [read('secret.txt'), read('file:///etc/hostname'), read(')" + server_->Url("/page/remote") + R"(')];
</script></body></html>)");
    const std::string page = dir / "page.html";
    container_->Navigate((L"file://" + std::wstring(page.begin(), page.end())).c_str());
    ASSERT_TRUE(WaitFor([&] { return BrowserShown() && Page()->url().path() == QString::fromStdString(page); }));
    EXPECT_EQ(Page()->title(), "local");
    // In order: the neighbouring file, a system file, and the test server.
    EXPECT_EQ(RunJs(Page(), "window.results.join(',')").toString(), "blocked,blocked,blocked");
    // The remote read was stopped before it was sent, not just hidden from the page.
    EXPECT_EQ(Requests("/page/remote"), 0);
}
