// Real child windows of a host: found by control id, moved and shown by the elements, and
// their unused keys (Enter, Escape) reaching the dialog.
#include <gtest/gtest.h>
#include <QLineEdit>

#include "host_fixture.h"

using namespace skin;
using namespace hosttest;

namespace {

class RealWindows : public HostTest {};

TEST_F(RealWindows, RealChildWindowsAreFoundByTheirControlId) {
    CBkDialogView view;
    view.resize(300, 200);
    ASSERT_TRUE(view.LoadLayer("<layer><body/></layer>"));
    view.show();
    auto* edit = new QLineEdit(&view);
    CBkDialogView::SetControlId(edit, 77);
    view.MoveRealWindow(77, {10, 20, 110, 44});
    EXPECT_EQ(edit->geometry(), QRect(10, 20, 100, 24));
    view.ShowRealWindow(77, true);
    EXPECT_TRUE(view.IsRealWindowVisible(77));
    view.ShowRealWindow(77, false);
    EXPECT_FALSE(view.IsRealWindowVisible(77));
    // Ids without a window are ignored.
    view.ShowRealWindow(78, true);
    view.MoveRealWindow(78, {0, 0, 5, 5});
    EXPECT_FALSE(view.IsRealWindowVisible(78));
    EXPECT_EQ(view.RealWindow(78), nullptr);
}

TEST_F(RealWindows, EnterAndEscapeInAnEditReachTheDialog) {
    RecordingDialog dlg;
    CBkDialogView* v = dlg.Create();
    auto* edit = new QLineEdit(v);
    CBkDialogView::SetControlId(edit, 300);
    v->show();
    Key(edit, Qt::Key_Return);
    Key(edit, Qt::Key_Escape);
    Key(edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(dlg.Ids(BkNotifyClick), (std::vector<int>{1, 2}));
}

}  // namespace
