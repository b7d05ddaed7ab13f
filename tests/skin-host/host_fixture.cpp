/*
 * Gives the host tests a clean start, a dialog that keeps a record, and synthetic input. The mouse
 * helpers all go through Send, which stamps each event from one shared clock and hands it directly
 * to the widget; what the host makes of it arrives in OnBkNotify and can be read back with Ids.
 * Because the clock and its step are shared, a helper that shortens the step must restore it
 * before returning.
 */
#include "host_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include "skin/skins/bk_skin_registry.h"
#include "skin/style/bk_style_pool.h"

namespace hosttest {

using namespace skin;



RecordingDialog::RecordingDialog(const BkHostOptions& options) : CBkDialogImpl(0, options) {
    // Must come before LoadLayer, so that the creator is in place when the layer's elements are
    // made.
    SetControlCreator(&kinds_);
    LoadLayer(kTestLayer);
}

LRESULT RecordingDialog::OnBkNotify(BkNotify& nm) {
    // Recorded before the base class handles it, so notifications raised by that handling come
    // later in the list.
    notes.push_back(nm);
    return CBkDialogImpl::OnBkNotify(nm);
}

std::vector<int> RecordingDialog::Ids(int code) const {
    std::vector<int> out;
    for (const BkNotify& n : notes)
        if (code == 0 || n.code == code) out.push_back(n.elementId);
    return out;
}

void HostTest::SetUp() {
    // Both pools are shared by the whole process; without clearing, styles and skins of an earlier
    // test would still be found.
    BkStylePool::Instance().Clear();
    BkSkinRegistry::Instance().Clear();
}

void HostTest::TearDown() {
    // Deleting one window may take others with it: each is looked at only while it lives.
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) windows.emplace_back(w);
    for (const QPointer<QWidget>& w : windows)
        if (w && dynamic_cast<CBkDialogView*>(w.data())) delete w.data();
    Settle();
}

namespace {
// Event time in ms; separate inputs lie a second apart, the two clicks of a double click close.
quint64 clock = 1000;
quint64 step = 1000;

void Send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers mods) {
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, mods);
    // The clock moves before each event, so the first one is stamped 2000.
    e.setTimestamp(clock += step);
    QApplication::sendEvent(w, &e);
}
}  // namespace

void Press(QWidget* w, QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    Send(w, QEvent::MouseButtonPress, p, button, button, mods);
}
void Release(QWidget* w, QPoint p, Qt::MouseButton button) {
    // Qt gives the buttons still held after the event, hence none on release.
    Send(w, QEvent::MouseButtonRelease, p, button, Qt::NoButton, {});
}
void Move(QWidget* w, QPoint p, Qt::MouseButtons held) {
    Send(w, QEvent::MouseMove, p, Qt::NoButton, held, {});
}
void DoubleClick(QWidget* w, QPoint p) {
    // As Qt delivers it to a widget: press, release, double click, release.
    Press(w, p);
    // With the clock at 1000 the events fall at 2000, 2050, 2100 and 2150.
    step = 50;
    Release(w, p);
    Send(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton, {});
    Release(w, p);
    step = 1000;
}

void QuickSecondPress(QWidget* w, QPoint p) {
    Press(w, p);
    step = 50;
    Release(w, p);
    Press(w, p);
    Release(w, p);
    step = 1000;
}
void Click(QWidget* w, QPoint p) {
    // Moves there first, so the element is hovered before it is pressed, as with a real mouse.
    Move(w, p);
    Press(w, p);
    Release(w, p);
}
void Leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}
void Key(QWidget* w, int key, Qt::KeyboardModifiers mods) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &release);
}

QPoint CenterOf(CBkDialogView* view, int id) {
    CBkWindow* e = view->FindElement(id);
    EXPECT_NE(e, nullptr) << "no element " << id;
    // A missing element fails the test but yields (0,0), so the run goes on without a null access.
    return e ? e->GetRect().ToQRect().center() : QPoint();
}

void Settle() {
    // Handling one event may queue others, so a single pass might not be enough.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace hosttest
