// The container's navigation rules: the delayed navigation, the hidden browser until the
// first page, failures without the engine's error page, and new windows kept out.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include "container_fixture.h"
#include "support/servers/programs.h"

using namespace webtest;

namespace {

bool AllWhite(const QImage& image) {
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return false;
    return true;
}

}  // namespace

TEST_F(ContainerTest, TwoQuickNavigationsLoadTheLaterPageOnceAfterTheDelay) {
    EXPECT_FALSE(BrowserShown());
    EXPECT_TRUE(AllWhite(container_->grab().toImage()));

    container_->Navigate(Url("/page/first").c_str());
    QElapsedTimer sinceSecond;
    container_->Navigate(Url("/page/second").c_str());
    sinceSecond.start();
    ASSERT_TRUE(WaitFor([&] { return Requests("/page/second") == 1; }));
    EXPECT_GE(sinceSecond.elapsed(), 450);
    ASSERT_TRUE(WaitFor([&] { return BrowserShown(); }));
    EXPECT_TRUE(WaitFor([&] { return !completed_.empty(); }));
    EXPECT_EQ(completed_, std::vector<int>{kId});
    EXPECT_EQ(Requests("/page/first"), 0);
    EXPECT_EQ(Requests("/page/second"), 1);
    EXPECT_EQ(Page()->title(), "second");
}

TEST_F(ContainerTest, UnreachableAddressLeavesTheAreaWhiteThenTheErrorPageFollows) {
    const int closedPort = testservers::FreePort();
    const std::wstring unreachable = L"http://127.0.0.1:" + std::to_wstring(closedPort) + L"/nothing";

    container_->Navigate(unreachable.c_str());
    ASSERT_TRUE(WaitFor([&] { return !failed_.empty(); }));
    EXPECT_EQ(failed_, std::vector<int>{kId});
    EXPECT_FALSE(BrowserShown());
    EXPECT_TRUE(AllWhite(container_->grab().toImage()));
    EXPECT_TRUE(completed_.empty());

    // With an error page the failure of the page address leads there half a second later.
    failed_.clear();
    container_->Navigate(nullptr, Url("/page/sorry").c_str());
    ASSERT_TRUE(WaitFor([&] { return !failed_.empty(); }));
    QElapsedTimer sinceFailure;
    sinceFailure.start();
    ASSERT_TRUE(WaitFor([&] { return Requests("/page/sorry") == 1; }));
    EXPECT_GE(sinceFailure.elapsed(), 400);
    ASSERT_TRUE(WaitFor([&] { return BrowserShown(); }));
    EXPECT_EQ(Page()->title(), "sorry");
    EXPECT_TRUE(completed_.empty()) << "the error page is not the page address";
}

TEST_F(ContainerTest, FailureAfterAPageKeepsTheEngineErrorPageAway) {
    Load("/page/shown");
    const int closedPort = testservers::FreePort();
    const std::wstring unreachable = L"http://127.0.0.1:" + std::to_wstring(closedPort) + L"/gone";
    container_->Navigate(unreachable.c_str());
    ASSERT_TRUE(WaitFor([&] { return !failed_.empty(); }));
    EXPECT_EQ(failed_, std::vector<int>{kId});
    const QString text = RunJs(Page(), "document.body ? document.body.innerText : ''").toString();
    EXPECT_FALSE(text.contains("ERR_")) << text.toStdString();
    // The area keeps the page it showed.
    EXPECT_EQ(text, "shown");
}

TEST_F(ContainerTest, NewWindowRequestsGoToTheSystemHandlerAndThePageStays) {
    Load("/blank");
    ASSERT_TRUE(WaitFor([&] { return Page()->title() == "blank-ready"; }));
    const size_t windowsBefore = QApplication::topLevelWidgets().size();

    RunJs(Page(), "document.getElementById('link').click()");
    const std::string link = server_->Url("/page/other");
    ASSERT_TRUE(WaitFor([&] { return OpenedAddresses().find(link) != std::string::npos; })) << OpenedAddresses();

    RunJs(Page(), "window.open('/page/popup'); window.open('file:///etc/passwd'); 1");
    const std::string popup = server_->Url("/page/popup");
    ASSERT_TRUE(WaitFor([&] { return OpenedAddresses().find(popup) != std::string::npos; })) << OpenedAddresses();

    // Only web and mail addresses leave the program.
    EXPECT_EQ(OpenedAddresses().find("file:"), std::string::npos) << OpenedAddresses();
    EXPECT_EQ(Page()->url().path(), "/blank");
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
    EXPECT_EQ(Requests("/page/other"), 0);
    EXPECT_EQ(Requests("/page/popup"), 0);
}
