#include "host_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "skin/skins/bk_skin_registry.h"
#include "skin/style/bk_style_pool.h"

namespace hosttest {

using namespace skin;

const char kTestLayer[] = R"(<?xml version="1.0" encoding="utf-8"?>
<layer title="宿主测试" width="400" height="300" min_width="300" min_height="200">
  <header height="30" crbg="DCE6F0">
    <text pos="8,4,200,26">标题文字</text>
    <imgbtn id="10" pos="-60,4,-34,26">_</imgbtn>
    <imgbtn id="2" pos="-30,4,-4,26">X</imgbtn>
  </header>
  <body crbg="FFFFFF">
    <text pos="10,10,200,30">正文没有编号</text>
    <imgbtn id="11" pos="10,60,110,90">打开</imgbtn>
    <imgbtn id="12" pos="120,60,220,90" href="https://example.com/help?a=1">帮助</imgbtn>
    <text id="13" pos="10,110,200,130" tip="提示文字">带编号的文字</text>
  </body>
  <footer height="40" crbg="F0F0F0"><imgbtn id="1" pos="-110,8,-10,32">确定</imgbtn></footer>
</layer>)";

RecordingDialog::RecordingDialog(const BkHostOptions& options) : CBkDialogImpl(0, options) {
    SetControlCreator(&kinds_);
    LoadLayer(kTestLayer);
}

LRESULT RecordingDialog::OnBkNotify(BkNotify& nm) {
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
    BkStylePool::Instance().Clear();
    BkSkinRegistry::Instance().Clear();
}

void HostTest::TearDown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<CBkDialogView*>(w)) delete w;
    Settle();
}

namespace {
void Send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers mods) {
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}
}  // namespace

void Press(QWidget* w, QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    Send(w, QEvent::MouseButtonPress, p, button, button, mods);
}
void Release(QWidget* w, QPoint p, Qt::MouseButton button) {
    Send(w, QEvent::MouseButtonRelease, p, button, Qt::NoButton, {});
}
void Move(QWidget* w, QPoint p, Qt::MouseButtons held) {
    Send(w, QEvent::MouseMove, p, Qt::NoButton, held, {});
}
void DoubleClick(QWidget* w, QPoint p) {
    Press(w, p);
    Release(w, p);
    Send(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton, {});
    Release(w, p);
}
void Click(QWidget* w, QPoint p) {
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
    return e ? e->GetRect().ToQRect().center() : QPoint();
}

void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace hosttest
