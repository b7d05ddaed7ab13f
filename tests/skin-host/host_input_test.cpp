// Mouse and keyboard through the host: the header as caption, pressed buttons, clicks
// only where the press and the release meet, links, Enter and Escape, close requests,
// hover and leave, size limits and the maximised state.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include "host_fixture.h"
#include "skin/element/bk_handle_map.h"
#include "support/process.h"
#include "support/temp_dir.h"

using namespace skin;
using namespace hosttest;

namespace {

using Ids = std::vector<int>;

class HostInput : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        view_ = dlg_.Create();
        ASSERT_NE(view_, nullptr);
        view_->move(100, 100);
        view_->show();
        Settle();
    }
    uint32_t StateOf(int id) { return view_->FindElement(id)->State(); }

    RecordingDialog dlg_;
    CBkDialogView* view_ = nullptr;
};

TEST_F(HostInput, HeaderTextMovesHeaderButtonPushesBodyTextDoesNeither) {
    const QPoint start = view_->pos();
    // The id-less caption text: the window follows the cursor while the button is held.
    Press(view_, {20, 12});
    Move(view_, {60, 37}, Qt::LeftButton);
    Release(view_, {60, 37});
    EXPECT_EQ(view_->pos(), start + QPoint(40, 25));
    EXPECT_EQ(view_->PushedHandle(), 0);
    EXPECT_TRUE(dlg_.Ids(BkNotifyLButtonDown).empty());

    // A header button is pressed, not dragged; its click comes on release.
    const QPoint moved = view_->pos();
    const QPoint btn = CenterOf(view_, 10);
    Move(view_, btn);
    Press(view_, btn);
    EXPECT_TRUE(StateOf(10) & BkStatePushDown);
    Move(view_, btn + QPoint(1, 0), Qt::LeftButton);
    Release(view_, btn + QPoint(1, 0));
    EXPECT_EQ(view_->pos(), moved);
    EXPECT_FALSE(StateOf(10) & BkStatePushDown);
    EXPECT_EQ(dlg_.Ids(BkNotifyClick), (Ids{10}));

    // An id-less text of the body: no move and no click.
    dlg_.notes.clear();
    Click(view_, {20, 50});
    EXPECT_EQ(view_->pos(), moved);
    EXPECT_TRUE(dlg_.Ids(BkNotifyClick).empty());
    EXPECT_EQ(dlg_.Ids(BkNotifyLButtonDown), (Ids{0}));
}

TEST_F(HostInput, TakingTheHeaderPressOrANoMoveLayerKeepsTheWindowInPlace) {
    const QPoint start = view_->pos();
    view_->FindElement(10);  // layer loaded
    ASSERT_TRUE(dlg_.LoadLayer(R"(<layer nomove="1" width="300" height="200"><header height="30">
        <text pos="0,0,100,30">a</text></header><body/></layer>)"));
    Press(view_, {20, 12});
    Move(view_, {80, 40}, Qt::LeftButton);
    Release(view_, {80, 40});
    EXPECT_EQ(view_->pos(), start);

    ASSERT_TRUE(dlg_.LoadLayer(R"(<layer width="300" height="200"><header height="30">
        <text id="7" pos="0,0,100,30" headacceptlbtndownmsg="1">a</text></header><body/></layer>)"));
    Click(view_, {20, 12});
    EXPECT_EQ(view_->pos(), start);
    EXPECT_EQ(dlg_.Ids(BkNotifyClick), (Ids{7}));
}

TEST_F(HostInput, ReleaseOutsideThePressedButtonGivesNoClickAndNoPushedLook) {
    const QPoint btn = CenterOf(view_, 11);
    Move(view_, btn);
    Press(view_, btn);
    ASSERT_TRUE(StateOf(11) & BkStatePushDown);
    // Dragged out of the window while held: the window keeps getting the moves.
    Move(view_, {-30, 150}, Qt::LeftButton);
    Release(view_, {-30, 150});
    EXPECT_TRUE(dlg_.Ids(BkNotifyClick).empty());
    EXPECT_EQ(StateOf(11) & (BkStatePushDown | BkStateHover), 0u);
    EXPECT_EQ(view_->PushedHandle(), 0);
    // Dragged onto another button: neither clicks.
    Move(view_, btn);
    Press(view_, btn);
    Move(view_, CenterOf(view_, 12), Qt::LeftButton);
    Release(view_, CenterOf(view_, 12));
    EXPECT_TRUE(dlg_.Ids(BkNotifyClick).empty());
    EXPECT_FALSE(StateOf(11) & BkStatePushDown);
    EXPECT_FALSE(StateOf(12) & BkStatePushDown);
}

TEST_F(HostInput, LinkOpensWithTheSystemHandlerAndSendsNoClick) {
    // The system's handler is xdg-open, found through PATH: a stand-in records its arguments.
    testsupport::TempDir bin;
    const std::string record = bin / "opened.txt";
    testsupport::WriteFile(bin / "xdg-open", "#!/bin/sh\necho \"$@\" >> " + record + "\n");
    ASSERT_EQ(::chmod((bin / "xdg-open").c_str(), 0755), 0);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.path() + ":" + oldPath).c_str(), 1);

    Click(view_, CenterOf(view_, 12));
    EXPECT_TRUE(dlg_.Ids(BkNotifyClick).empty());
    EXPECT_TRUE(testsupport::WaitUntil([&] { return testsupport::ReadFile(record).size() > 0; }));
    EXPECT_EQ(testsupport::ReadFile(record), "https://example.com/help?a=1\n");
    ::setenv("PATH", oldPath.c_str(), 1);

    // Only web and mail addresses are handed to the system.
    EXPECT_FALSE(CBkDialogView::OpenLink(L"file:///etc/passwd"));
    EXPECT_FALSE(CBkDialogView::OpenLink(L"javascript:alert(1)"));
    EXPECT_FALSE(CBkDialogView::OpenLink(L"not a link"));
}

TEST_F(HostInput, EnterEscapeAndCloseRequestsAreClicksOnOneAndTwo) {
    Key(view_, Qt::Key_Return);
    Key(view_, Qt::Key_Enter);
    Key(view_, Qt::Key_Escape);
    Key(view_, Qt::Key_Return, Qt::ControlModifier);
    Key(view_, Qt::Key_Escape, Qt::ControlModifier);
    Key(view_, Qt::Key_A);
    EXPECT_EQ(dlg_.Ids(BkNotifyClick), (Ids{1, 1, 2}));
    for (const BkNotify& n : dlg_.notes) EXPECT_EQ(n.idFrom, BkViewCtrlId);

    // A close request asks the dialog (Cancel) instead of closing the window.
    dlg_.notes.clear();
    EXPECT_FALSE(view_->close());
    EXPECT_TRUE(view_->isVisible());
    EXPECT_EQ(dlg_.Ids(BkNotifyClick), (Ids{2}));

    // A disabled window takes no keys.
    dlg_.notes.clear();
    view_->setEnabled(false);
    Key(view_, Qt::Key_Return);
    EXPECT_TRUE(dlg_.Ids(BkNotifyClick).empty());
}

TEST_F(HostInput, HoverLeaveAndTheirNotifications) {
    const QPoint btn = CenterOf(view_, 11);
    Move(view_, btn);
    Move(view_, btn + QPoint(2, 0));
    EXPECT_TRUE(StateOf(11) & BkStateHover);
    EXPECT_EQ(dlg_.Ids(BkNotifyMouseHover), (Ids{11, 11}));
    Move(view_, CenterOf(view_, 13));
    EXPECT_FALSE(StateOf(11) & BkStateHover);
    EXPECT_EQ(dlg_.Ids(BkNotifyMouseLeave), (Ids{11}));

    // Leaving the window while a button is held down drops both looks.
    Move(view_, btn);
    Press(view_, btn);
    dlg_.notes.clear();
    Leave(view_);
    EXPECT_EQ(StateOf(11) & (BkStateHover | BkStatePushDown), 0u);
    EXPECT_EQ(view_->HoverHandle(), 0);
    EXPECT_EQ(view_->PushedHandle(), 0);
    EXPECT_EQ(dlg_.Ids(BkNotifyMouseLeave), (Ids{11}));
    Release(view_, btn);
    EXPECT_TRUE(dlg_.Ids(BkNotifyClick).empty());

    // A disabled button neither lights up nor is pressed.
    ASSERT_TRUE(view_->EnableItem(11, false));
    Click(view_, btn);
    EXPECT_EQ(StateOf(11) & (BkStateHover | BkStatePushDown), 0u);
    EXPECT_TRUE(dlg_.Ids(BkNotifyClick).empty());
    EXPECT_FALSE(view_->EnableItem(999, true));
}

TEST_F(HostInput, TooltipShowsTheHoveredElementsTip) {
    const QPoint text = CenterOf(view_, 13);
    Move(view_, text);
    QHelpEvent help(QEvent::ToolTip, text, view_->mapToGlobal(text));
    QApplication::sendEvent(view_, &help);
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8("提示文字"));
    // A tip set by the element's code replaces the attribute's.
    CBkWindow* e = view_->FindElement(13);
    view_->SetElementTip(e->Handle(), L"新的提示");
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8("新的提示"));
    // Moving onto an element without a tip hides it.
    Move(view_, CenterOf(view_, 11));
    EXPECT_TRUE(testsupport::WaitUntil([] {
        QApplication::processEvents();
        return !QToolTip::isVisible();
    }));
}

TEST_F(HostInput, DoubleClickOnTheHeaderMaximisesOnlyAResizableWindow) {
    // Without "resize" a double click is only a notification, and a program cannot maximise.
    DoubleClick(view_, {20, 12});
    Settle();
    EXPECT_FALSE(view_->isMaximized());
    EXPECT_EQ(dlg_.Ids(BkNotifyLButtonDblClk), (Ids{0}));
    view_->showMaximized();
    Settle();
    EXPECT_FALSE(view_->isMaximized());
    EXPECT_EQ(view_->size(), QSize(400, 300));

    ASSERT_TRUE(dlg_.LoadLayer(R"(<layer resize="1" width="400" height="300"><header height="30">
        <text pos="0,0,100,30">a</text><testbtn id="9" pos="-30,0,-0,30">b</testbtn></header><body/></layer>)"));
    view_ = dlg_.Create();
    view_->show();
    Settle();
    DoubleClick(view_, {20, 12});
    Settle();
    EXPECT_TRUE(view_->isMaximized());
    DoubleClick(view_, {20, 12});
    Settle();
    EXPECT_FALSE(view_->isMaximized());
    // A double click on a header button is the button's: one click, no maximise.
    dlg_.notes.clear();
    DoubleClick(view_, CenterOf(view_, 9));
    Settle();
    EXPECT_FALSE(view_->isMaximized());
    EXPECT_EQ(dlg_.Ids(BkNotifyClick), (Ids{9}));
    EXPECT_EQ(dlg_.Ids(BkNotifyLButtonDblClk), (Ids{9}));
    // Two quick presses that reach the window as presses make the same double click.
    QuickSecondPress(view_, {20, 12});
    Settle();
    EXPECT_TRUE(view_->isMaximized());
    dlg_.notes.clear();
    QuickSecondPress(view_, CenterOf(view_, 9));
    EXPECT_EQ(dlg_.Ids(BkNotifyClick), (Ids{9}));
    EXPECT_EQ(dlg_.Ids(BkNotifyLButtonDblClk), (Ids{9}));
}

TEST_F(HostInput, MinimumAndHeldSizes) {
    view_->resize(100, 50);
    EXPECT_EQ(view_->size(), QSize(300, 200));
    view_->resize(350, 250);
    EXPECT_EQ(view_->size(), QSize(350, 250));
    // Without "resize" the window never grows past its designed size.
    view_->resize(900, 900);
    EXPECT_EQ(view_->size(), QSize(400, 300));

    ASSERT_TRUE(dlg_.LoadLayer(R"(<layer holdsize="1" resize="1" width="320" height="240"><body/></layer>)"));
    view_ = dlg_.Create();
    view_->show();
    for (QSize s : {QSize(100, 100), QSize(800, 600)}) {
        view_->resize(s);
        EXPECT_EQ(view_->size(), QSize(320, 240));
    }
}

TEST_F(HostInput, ViewerHostRightButtonAndHoverOnlyOnElements) {
    RecordingDialog viewer(BkHostOptions::Viewer());
    ASSERT_TRUE(viewer.LoadLayer(R"(<layer width="200" height="100"><body>
        <testbtn id="4" pos="10,10,60,40">r</testbtn></body></layer>)"));
    CBkDialogView* v = viewer.Create();
    v->show();
    Press(v, {20, 20}, Qt::RightButton);
    Release(v, {20, 20}, Qt::RightButton);
    Press(v, {20, 20}, Qt::RightButton);
    Release(v, {150, 80}, Qt::RightButton);
    EXPECT_EQ(viewer.Ids(BkNotifyRButtonDown), (Ids{4, 4}));
    EXPECT_EQ(viewer.Ids(BkNotifyRButtonUp), (Ids{4}));
    for (const BkNotify& n : viewer.notes) EXPECT_EQ(n.idFrom, -1);
    // The viewer has no OK and Cancel keys.
    Key(v, Qt::Key_Escape);
    EXPECT_TRUE(viewer.Ids(BkNotifyClick).empty());
}

TEST_F(HostInput, NotificationTableTakesTheFirstMatchingRowAndFallsThrough) {
    std::vector<std::string> calls;
    dlg_.NotifyTable().OnClick(11, [&] { calls.push_back("first"); });
    dlg_.NotifyTable().OnClick(11, [&] { calls.push_back("second"); });
    dlg_.NotifyTable().On(BkNotifyMouseHover, 13, [&](const BkNotify& n) { calls.push_back("hover" + std::to_string(n.elementId)); });
    Click(view_, CenterOf(view_, 11));
    Move(view_, CenterOf(view_, 13));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "hover13"}));
}

}  // namespace
