// What the host draws: the trees into one back buffer, element states that show, the
// border line and the cut corners, and work posted from other threads.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <QApplication>
#include <QThread>

#include "host_fixture.h"
#include "skin/host/bk_frame_shape.h"
#include "skin/host/bk_post.h"
#include "skin/host/bk_shadow_wnd.h"
#include "skin/resource/bk_resource_loader.h"
#include "skin/skins/bk_skin_registry.h"
#include "support/temp_dir.h"

using namespace skin;
using namespace hosttest;

namespace {

class HostPaint : public HostTest {};

QColor At(const QImage& img, QPoint p) { return QColor::fromRgb(img.pixel(p)); }
QColor Of(COLORREF c) { return ToQColor(c); }

int InkIn(const QImage& img, const Rect& r, QColor background) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (QColor::fromRgb(img.pixel(x, y)) != background) ++n;
    return n;
}

TEST_F(HostPaint, TreesStatesAndBorder) {
    RecordingDialog dlg;
    CBkDialogView* v = dlg.Create();
    ASSERT_NE(v, nullptr);
    v->show();
    QImage img = v->Render();
    ASSERT_EQ(img.size(), QSize(400, 300));
    EXPECT_EQ(At(img, {250, 15}), QColor(0xDC, 0xE6, 0xF0));  // header
    EXPECT_EQ(At(img, {300, 200}), QColor(Qt::white));         // body
    EXPECT_EQ(At(img, {200, 280}), QColor(0xF0, 0xF0, 0xF0));  // footer
    EXPECT_EQ(At(img, {14, 94}), Of(kButtonNormal));
    // Chinese text is drawn in the id-less body text.
    EXPECT_GT(InkIn(img, {10, 40, 200, 60}, Qt::white), 20);
    // The border line darkens the edges, corners are cut by the diagonal.
    EXPECT_LT(At(img, {200, 0}).lightness(), 200);
    EXPECT_LT(At(img, {399, 150}).lightness(), 200);
    EXPECT_LT(At(img, {200, 299}).lightness(), 200);
    EXPECT_EQ(At(img, {200, 1}), QColor(0xDC, 0xE6, 0xF0));

    // Each state has its own look, redrawn where the element lies.
    const QPoint btn = CenterOf(v, 11);
    Move(v, btn);
    EXPECT_EQ(At(v->Render(), {14, 94}), Of(kButtonHover));
    Press(v, btn);
    EXPECT_EQ(At(v->Render(), {14, 94}), Of(kButtonPushed));
    Release(v, btn);
    EXPECT_EQ(At(v->Render(), {14, 94}), Of(kButtonHover));
    v->EnableItem(11, false);
    EXPECT_EQ(At(v->Render(), {14, 94}), Of(kButtonDisabled));

    // Hiding an element redraws what lay under it; a new attribute shows at once.
    ASSERT_TRUE(v->SetItemVisible(11, false));
    EXPECT_EQ(At(v->Render(), {14, 94}), QColor(Qt::white));
    ASSERT_TRUE(v->SetItemAttribute(13, "crbg", "FF0000"));
    EXPECT_EQ(At(v->Render(), {12, 142}), QColor(Qt::red));
    EXPECT_FALSE(v->SetItemAttribute(77, "crbg", "FF0000"));
}

// A check box whose label is longer than its box, as the main window's "全选".
class CheckDialog : public RecordingDialog {
public:
    CheckDialog() {
        LoadLayer(R"(<?xml version="1.0" encoding="utf-8"?>
<layer title="check" width="300" height="120">
  <body crbg="FFFFFF"><check id="20" pos="10,40,40,70">全选全选</check></body>
</layer>)");
    }
};

TEST_F(HostPaint, LabelBeyondTheBoxIsRepaintedWithIt) {
    CheckDialog dlg;
    CBkDialogView* v = dlg.Create();
    ASSERT_NE(v, nullptr);
    v->show();
    const Rect beyond{41, 30, 150, 80};
    EXPECT_GT(InkIn(v->Render(), beyond, Qt::white), 20);
    // A shorter label leaves nothing behind, a longer one is drawn whole.
    ASSERT_TRUE(v->SetItemText(20, L"全"));
    EXPECT_EQ(InkIn(v->Render(), beyond, Qt::white), 0);
    ASSERT_TRUE(v->SetItemText(20, L"全选全选"));
    const QImage shown = v->Render();
    EXPECT_GT(InkIn(shown, beyond, Qt::white), 20);
    // A state change redraws all of it: disabled and enabled again, it looks as before.
    v->EnableItem(20, false);
    v->Render();
    v->EnableItem(20, true);
    EXPECT_EQ(v->Render(), shown);
}

TEST_F(HostPaint, WithoutBorderTheEdgesKeepTheirColor) {
    RecordingDialog dlg;
    CBkDialogView* v = dlg.Create();
    v->SetDrawBorder(false);
    v->show();
    QImage img = v->Render();
    EXPECT_EQ(At(img, {200, 0}), QColor(0xDC, 0xE6, 0xF0));
}

TEST(FrameShape, CornersLoseTheSixPixelsOfTheDiagonal) {
    const QRegion mask = RoundRectFrameMask({10, 8});
    for (QPoint corner : {QPoint(0, 0), QPoint(9, 0), QPoint(0, 7), QPoint(9, 7)}) {
        const int sx = corner.x() == 0 ? 1 : -1, sy = corner.y() == 0 ? 1 : -1;
        for (int dx = 0; dx < 4; ++dx)
            for (int dy = 0; dy < 4; ++dy) {
                const QPoint p = corner + QPoint(sx * dx, sy * dy);
                EXPECT_EQ(mask.contains(p), dx + dy > 2) << p.x() << "," << p.y();
            }
    }
    EXPECT_TRUE(mask.contains(QPoint(5, 4)));
    const auto pts = FrameBorderPoints(100, 50);
    EXPECT_EQ(pts.front(), pts.back());
    EXPECT_EQ(pts[1], QPoint(96, 0));
    EXPECT_EQ(pts[3], QPoint(99, 46));
}

TEST_F(HostPaint, WorkersPostCopiesThatRunOnTheWindowsThread) {
    RecordingDialog dlg;
    CBkDialogView* v = dlg.Create();
    std::vector<std::pair<int, bool>> seen;  // value, ran on the window's thread
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            PostToWindow(v, [i, &seen] { seen.emplace_back(i, QThread::currentThread() == qApp->thread()); });
            v->PostToUi([i, &seen] { seen.emplace_back(10 + i, QThread::currentThread() == qApp->thread()); });
        }
    });
    worker.join();
    EXPECT_TRUE(seen.empty());  // nothing runs on the worker
    Settle();
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{0, true}, {10, true}, {1, true}, {11, true}, {2, true}, {12, true}}));

    // Work posted to a window that is gone by then is dropped.
    bool ran = false;
    v->PostToUi([&] { ran = true; });
    dlg.DestroyWindow();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Settle();
    EXPECT_FALSE(ran);
}

}  // namespace

namespace {

TEST_F(HostPaint, ChildHostHasNoBorderAndNoCaption) {
    QWidget parent;
    parent.resize(500, 400);
    auto* child = new CBkDialogView(BkHostOptions::Dialog(), &parent);
    child->setGeometry(50, 50, 300, 200);
    ASSERT_TRUE(child->LoadLayer(R"(<layer child="1" resize="1"><header height="30" crbg="00FF00">
        <text pos="0,0,100,30">a</text></header><body crbg="FFFFFF"/></layer>)"));
    parent.show();
    Settle();
    EXPECT_TRUE(child->Layer().IsChild());
    EXPECT_EQ(At(child->Render(), {150, 0}), QColor(Qt::green));
    const QPoint parentAt = parent.pos();
    Press(child, {20, 12});
    Move(child, {80, 40}, Qt::LeftButton);
    Release(child, {80, 40});
    EXPECT_EQ(child->pos(), QPoint(50, 50));
    EXPECT_EQ(parent.pos(), parentAt);
}

TEST_F(HostPaint, LayeredWindowKeepsItsTransparentAreas) {
    RecordingDialog dlg(BkHostOptions::Viewer());
    ASSERT_TRUE(dlg.LoadLayer(R"(<layer layered="1" width="100" height="80"><body>
        <text pos="10,10,50,30" crbg="FF0000"> </text></body></layer>)"));
    CBkDialogView* v = dlg.Create();
    v->SetDrawBorder(false);
    v->show();
    QImage img = v->Render();
    EXPECT_EQ(qAlpha(img.pixel(70, 60)), 0);
    EXPECT_EQ(QColor::fromRgba(img.pixel(20, 20)), QColor(Qt::red));
}

}  // namespace

namespace {

// The shadow picture: the skin's eight pieces around the frame, the middle left clear.
TEST_F(HostPaint, ShadowPictureFramesTheWindowAndNeedsItsSkin) {
    EXPECT_EQ(CShadowWnd::CreateFor(nullptr), nullptr);
    QWidget frame;
    // No "dlg_shadow" skin: no shadow window.
    EXPECT_EQ(CShadowWnd::CreateFor(&frame), nullptr);

    testsupport::TempDir res;
    QImage skinPicture(10, 10, QImage::Format_ARGB32);
    skinPicture.fill(QColor(0, 0, 0, 100));
    ASSERT_TRUE(skinPicture.save(QString::fromStdString(res / "500.png")));
    BkResourceLoader::Instance().SetFirstFolder(res.wpath());
    BkSkinRegistry::Instance().Load({R"(<skins><png name="dlg_shadow" src="500"/></skins>)"});
    // The offscreen platform composites nothing: still no window.
    EXPECT_FALSE(CompositorRunning());
    EXPECT_EQ(CShadowWnd::CreateFor(&frame), nullptr);

    const QImage shadow = CShadowWnd::PaintShadowImage({100, 60}, 4, nullptr);
    BkResourceLoader::Instance().SetFirstFolder(L"");
    ASSERT_EQ(shadow.size(), QSize(108, 68));
    for (QPoint p : {QPoint(1, 1), QPoint(50, 2), QPoint(106, 30), QPoint(50, 66), QPoint(2, 30)})
        EXPECT_GT(qAlpha(shadow.pixel(p)), 50) << p.x() << "," << p.y();
    EXPECT_EQ(qAlpha(shadow.pixel(54, 34)), 0);
}

}  // namespace

namespace {

// A dialog may draw its own border and touch the finished picture.
class HookedDialog : public RecordingDialog {
public:
    bool DrawFrameBorder(Dc& dc, const Rect& client) override {
        dc.FrameRect(client, Rgb(255, 0, 0));
        return true;
    }
    void AfterPaint(QImage& buffer) override { buffer.setPixel(5, 5, qRgb(0, 0, 255)); }
};

TEST_F(HostPaint, DialogHooksDrawTheBorderAndFinishThePicture) {
    HookedDialog dlg;
    CBkDialogView* v = dlg.Create();
    v->show();
    QImage img = v->Render();
    EXPECT_EQ(At(img, {200, 0}), QColor(Qt::red));
    EXPECT_EQ(At(img, {0, 0}), QColor(Qt::red));
    EXPECT_EQ(At(img, {5, 5}), QColor(Qt::blue));
}

}  // namespace
