// Modal runs: the owner disabled for the run and restored as it was, EndModal's result,
// failures, and a dialog opened from inside a click handler.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTimer>

#include "host_fixture.h"

using namespace skin;
using namespace hosttest;

namespace {

using Ids = std::vector<int>;

// Runs `fn` once the next modal loop is running.
void Soon(std::function<void()> fn) { QTimer::singleShot(0, qApp, std::move(fn)); }

class Modal : public HostTest {};

TEST_F(Modal, OwnerIsDisabledForTheRunAndLeftAsItWas) {
    QWidget owner;
    owner.resize(500, 400);
    owner.show();
    RecordingDialog dlg;
    bool ownerEnabledDuring = true;
    dlg.NotifyTable().OnClick(1, [&] {
        ownerEnabledDuring = owner.isEnabled();
        dlg.EndModal(42);
    });
    Soon([&] { Key(dlg.View(), Qt::Key_Return); });
    EXPECT_EQ(dlg.RunModal(&owner), 42);
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_EQ(dlg.View(), nullptr);

    // An owner disabled before the run stays disabled after it.
    owner.setEnabled(false);
    Soon([&] { Key(dlg.View(), Qt::Key_Return); });
    EXPECT_EQ(dlg.RunModal(&owner), 42);
    EXPECT_FALSE(owner.isEnabled());
}

TEST_F(Modal, CloseRequestEndsTheRunOnlyThroughTheCancelHandler) {
    RecordingDialog dlg;
    int cancels = 0;
    dlg.NotifyTable().OnClick(2, [&] {
        if (++cancels == 2) dlg.EndModal(2);
    });
    Soon([&] {
        dlg.View()->close();  // the first request is declined by the handler
        EXPECT_TRUE(dlg.View()->isVisible());
        dlg.View()->close();
    });
    EXPECT_EQ(dlg.RunModal(), 2);
    EXPECT_EQ(cancels, 2);
}

TEST_F(Modal, FailedCreationReturnsZeroAndRestoresTheOwner) {
    QWidget owner;
    owner.show();
    CBkDialogImpl missing(987654);  // no such resource
    EXPECT_EQ(missing.RunModal(&owner), 0);
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_FALSE(missing.LoadLayer("<notalayer/>"));
}

class InitEnds : public RecordingDialog {
protected:
    bool OnInitDialog() override {
        inits++;
        EndModal(5);
        return true;
    }

public:
    int inits = 0;
};

TEST_F(Modal, EndModalFromInitDialogReturnsAtOnceAndTheDialogRunsAgain) {
    InitEnds dlg;
    EXPECT_EQ(dlg.RunModal(), 5);
    EXPECT_EQ(dlg.RunModal(), 5);
    EXPECT_EQ(dlg.inits, 2);
}

TEST_F(Modal, NestedDialogFromAClickHandlerReturnsAndTheButtonIsReleasedOnce) {
    RecordingDialog outer;
    RecordingDialog inner;
    int innerResult = -1;
    bool outerEnabledDuringInner = true;
    uint32_t buttonStateDuringInner = 0;
    outer.NotifyTable().OnClick(11, [&] {
        buttonStateDuringInner = outer.View()->FindElement(11)->State();
        Soon([&] {
            outerEnabledDuringInner = outer.View()->isEnabled();
            Click(inner.View(), CenterOf(inner.View(), 1));
        });
        innerResult = inner.RunModal(outer.View());
    });
    inner.NotifyTable().OnClick(1, [&] { inner.EndModal(1); });
    outer.NotifyTable().OnClick(2, [&] { outer.EndModal(2); });

    Soon([&] {
        CBkDialogView* v = outer.View();
        const QPoint btn = CenterOf(v, 11);
        Click(v, btn);  // runs the inner dialog to its end inside the click
        EXPECT_EQ(innerResult, 1);
        EXPECT_TRUE(v->isEnabled());
        EXPECT_EQ(v->PushedHandle(), 0);
        EXPECT_FALSE(v->FindElement(11)->State() & BkStatePushDown);
        EXPECT_EQ(outer.Ids(BkNotifyClick), (Ids{11}));
        // The outer window works as before.
        Click(v, btn);
        EXPECT_EQ(outer.Ids(BkNotifyClick), (Ids{11, 11}));
        Soon([&] { Key(outer.View(), Qt::Key_Escape); });
    });
    // The second click opens the inner dialog again; it ends the same way.
    EXPECT_EQ(outer.RunModal(), 2);
    EXPECT_FALSE(outerEnabledDuringInner);
    EXPECT_FALSE(buttonStateDuringInner & BkStatePushDown);
    EXPECT_EQ(inner.Ids(BkNotifyClick), (Ids{1, 1}));
}

TEST_F(Modal, ModelessWindowClosesItselfFromItsOwnHandler) {
    RecordingDialog dlg;
    dlg.NotifyTable().OnClick(2, [&] { dlg.DestroyWindow(); });
    CBkDialogView* v = dlg.Create();
    ASSERT_NE(v, nullptr);
    v->show();
    QPointer<CBkDialogView> watch = v;
    Click(v, CenterOf(v, 2));
    EXPECT_EQ(dlg.View(), nullptr);
    Settle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

}  // namespace
