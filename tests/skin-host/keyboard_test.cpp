// The keyboard among elements: Tab and Shift+Tab walk the controls and the real windows in
// document order and round the window, hidden, disabled and id-less elements are passed
// over, Space and Enter click the focused control, Enter on a tick box stays the dialog's
// OK, the arrows turn a tab strip's pages, and a mouse press moves the keyboard too.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>

#include "host_fixture.h"
#include "skin/controls/bk_tab_ctrl.h"

using namespace skin;
using namespace hosttest;

namespace {

using Ids = std::vector<int>;

constexpr const char* kLayer = R"(<layer width="400" height="300">
  <header height="30"><imgbtn id="10" pos="-30,3,-10,23"/><text pos="5,5">title</text></header>
  <body>
    <skinbtn id="20" pos="10,40,90,64">开始</skinbtn>
    <button pos="100,40,150,64">no id</button>
    <button id="21" pos="160,40,200,64">hidden</button>
    <realwnd id="40" pos="10,70,200,94"/>
    <check id="30" pos="10,100,100,120">全选</check>
    <link id="50" pos="110,100,200,120">导入</link>
    <tabctrl id="60" pos="10,130,-10,-10" tabwidth="60" tabheight="20">
      <tab title="a"><button id="61" pos="10,10,60,30">one</button></tab>
      <tab title="b"><button id="62" pos="10,10,60,30">two</button></tab>
      <tab title="c" hide="1"/>
      <tab title="d"/>
    </tabctrl>
  </body></layer>)";

class HostKeyboard : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_TRUE(dlg_.LoadLayer(kLayer));
        view_ = dlg_.Create();
        ASSERT_NE(view_, nullptr);
        edit_ = new QLineEdit(view_);
        CBkDialogView::SetControlId(edit_, 40);
        view_->show();
        view_->ShowTrees();
        view_->SetItemVisible(21, false);
        view_->activateWindow();
        Settle();
    }
    // Where the keyboard is: an element id, or 40 for the edit field.
    int FocusId() {
        if (QApplication::focusWidget() == edit_) return 40;
        if (QApplication::focusWidget() != view_) return -1;
        for (CBkWindow* e : view_->KeyboardStops())
            if (e->Handle() == view_->FocusHandle()) return e->Id();
        return 0;
    }
    void Tab(bool back = false) {
        QWidget* w = QApplication::focusWidget() ? QApplication::focusWidget() : view_;
        Key(w, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    }

    RecordingDialog dlg_;
    CBkDialogView* view_ = nullptr;
    QLineEdit* edit_ = nullptr;
};

TEST_F(HostKeyboard, TabWalksTheControlsAndRealWindowsInDocumentOrder) {
    Ids stops;
    for (CBkWindow* e : view_->KeyboardStops()) stops.push_back(e->Id());
    // The id-less button and the hidden one are left out; the tab strip's current page follows it.
    EXPECT_EQ(stops, (Ids{10, 20, 40, 30, 50, 60, 61}));

    view_->FocusStop(view_->KeyboardStops().front(), Qt::TabFocusReason);
    Ids forward{FocusId()};
    for (int i = 0; i < 7; ++i) {
        Tab();
        forward.push_back(FocusId());
    }
    EXPECT_EQ(forward, (Ids{10, 20, 40, 30, 50, 60, 61, 10})) << "round the window";
    Ids back;
    for (int i = 0; i < 3; ++i) {
        Tab(true);
        back.push_back(FocusId());
    }
    EXPECT_EQ(back, (Ids{61, 60, 50}));

    // A disabled control is passed over, and so is a real window that is hidden.
    view_->EnableItem(30, false);
    edit_->hide();
    stops.clear();
    for (CBkWindow* e : view_->KeyboardStops()) stops.push_back(e->Id());
    EXPECT_EQ(stops, (Ids{10, 20, 50, 60, 61}));
}

TEST_F(HostKeyboard, SpaceAndEnterClickTheFocusedControl) {
    view_->FocusStop(view_->FindElement(20), Qt::TabFocusReason);
    Key(view_, Qt::Key_Space);
    Key(view_, Qt::Key_Return);
    EXPECT_EQ(dlg_.Ids(BkNotifyClick), (Ids{20, 20})) << "Enter clicks the focused button, not OK";

    // A tick box toggles on Space; Enter there is the dialog's OK (element 1).
    dlg_.notes.clear();
    view_->FocusStop(view_->FindElement(30), Qt::TabFocusReason);
    Key(view_, Qt::Key_Space);
    EXPECT_TRUE(view_->GetItemCheck(30));
    Key(view_, Qt::Key_Space);
    EXPECT_FALSE(view_->GetItemCheck(30));
    Key(view_, Qt::Key_Enter);
    EXPECT_EQ(dlg_.Ids(BkNotifyClick), (Ids{30, 30, 1}));
    // Escape stays Cancel.
    dlg_.notes.clear();
    Key(view_, Qt::Key_Escape);
    EXPECT_EQ(dlg_.Ids(BkNotifyClick), (Ids{2}));
}

TEST_F(HostKeyboard, ArrowsTurnTheTabStripsPagesPastHiddenTabs) {
    auto* tabs = dynamic_cast<CBkTabCtrl*>(view_->FindElement(60));
    ASSERT_NE(tabs, nullptr);
    view_->FocusStop(tabs, Qt::TabFocusReason);
    Ids pages;
    for (int key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Up, Qt::Key_Up}) {
        Key(view_, key);
        pages.push_back(tabs->CurrentPage());
    }
    EXPECT_EQ(pages, (Ids{1, 3, 3, 1, 0, 0}));
    // The new page's control follows the strip in the Tab order.
    Key(view_, Qt::Key_Right);
    Tab();
    EXPECT_EQ(FocusId(), 62);
}

TEST_F(HostKeyboard, APressedControlTakesTheKeyboardWithoutTheRing) {
    Click(view_, CenterOf(view_, 50));
    EXPECT_EQ(FocusId(), 50);
    Tab();
    EXPECT_EQ(FocusId(), 60);
    // Reached from outside by Tab, the window starts at its first stop.
    edit_->setFocus(Qt::OtherFocusReason);
    Tab();
    EXPECT_EQ(FocusId(), 30);
}

TEST_F(HostKeyboard, TheFocusedControlShowsADottedRingOnlyOnceTheKeyboardIsUsed) {
    const QRect button = view_->FindElement(20)->GetRect().ToQRect();
    const QImage before = view_->Render().copy(button);
    Click(view_, CenterOf(view_, 20));
    Move(view_, {390, 290});  // the hover look gone again
    Settle();
    EXPECT_EQ(view_->Render().copy(button), before) << "no ring after a click";
    Key(view_, Qt::Key_Space);
    Move(view_, {390, 290});
    EXPECT_NE(view_->Render().copy(button), before) << "the ring once the keyboard works the control";
}

}  // namespace
