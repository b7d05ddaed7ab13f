// Real child windows of a host: found by control id, moved and shown by the elements, and
// their unused keys (Enter, Escape) reaching the dialog.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>

#include "host_fixture.h"
#include "skin/listwnd/bk_control_creator_ex.h"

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

TEST_F(RealWindows, AnOwningElementDestroysItsOwnChildWindowAndNothingElse) {
    CBkControlCreator creator;
    CBkDialogView view;
    view.SetControlCreator(&creator);
    view.resize(300, 200);
    ASSERT_TRUE(view.LoadLayer(R"(<layer><body>
        <realwndex id="77" pos="0,0,100,20"/><realwnd id="78" pos="0,30,100,50"/>
        <dlg id="5" pos="0,60,-0,-0"><realwndex id="79" pos="0,0,100,20"/></dlg></body></layer>)"));
    QPointer<QWidget> windows[4];
    for (int i = 0; i < 4; ++i) {
        windows[i] = new QLineEdit(&view);
        CBkDialogView::SetControlId(windows[i], 77 + i);  // 80 has no element
    }
    view.show();
    view.ShowTrees();
    auto alive = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::vector<bool> out;
        for (const auto& w : windows) out.push_back(!w.isNull());
        return out;
    };

    // Destroying a container takes the child windows of its own elements only.
    view.FindElement(5)->SendElementMessage(WM_DESTROY);
    EXPECT_EQ(view.RealWindow(79), nullptr) << "gone at once, though deleted later";
    EXPECT_EQ(alive(), (std::vector<bool>{true, true, false, true}));

    // A new layer replaces the trees: "realwndex" takes its window with it, "realwnd" only hides its own.
    ASSERT_TRUE(view.LoadLayer("<layer><body/></layer>"));
    EXPECT_EQ(alive(), (std::vector<bool>{false, true, false, true}));
    EXPECT_FALSE(windows[1]->isVisible());
    EXPECT_TRUE(windows[3]->isVisible());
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
