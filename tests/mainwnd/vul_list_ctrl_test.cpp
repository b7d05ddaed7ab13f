// The list as a widget: the scroll bar appears when the rows are higher than the window,
// a click on the tick box toggles it and reports the change, a click on the text does not,
// and scrolling repaints from the new offset; the scroll bar pages, drags, wheels and steps
// by lines on its arrows.
#include <memory>

#include <gtest/gtest.h>
#include <QApplication>
#include <QMouseEvent>

#include "mainwnd/scroll_math.h"
#include "mainwnd/vul_list_ctrl.h"

using namespace mainwnd;

namespace {

std::unique_ptr<CVulListCtrl> ListOfRows(int rows, int width, int height) {
    auto list = std::make_unique<CVulListCtrl>(nullptr, 3210);
    list->resize(width, height);
    list->SetColumnWidth(0, 250);
    list->SetColumnWidth(1, 90);
    for (int i = 0; i < rows; ++i) {
        const int row = list->AddRow(L"", kRowPatch);
        list->AddCell(row, L"row " + std::to_wstring(i), kAlignLeft);
    }
    list->Relayout();
    return list;
}

void Click(QWidget* w, QPoint pt) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, pt, w->mapToGlobal(pt), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

TEST(VulListCtrl, ScrollBarOnlyWhenRowsAreHigherThanTheWindow) {
    auto tall = ListOfRows(20, 400, 300);  // 640 pixels of rows
    EXPECT_FALSE(tall->ScrollBar()->isHidden());
    EXPECT_EQ(tall->View()->width(), 400 - 15);
    EXPECT_EQ(tall->ScrollBar()->geometry(), QRect(385, 0, 15, 300));
    EXPECT_EQ(tall->View()->DocRect(19), (skin::Rect{0, 608, 385, 640}));

    auto shortList = ListOfRows(5, 400, 300);
    EXPECT_TRUE(shortList->ScrollBar()->isHidden());
    EXPECT_EQ(shortList->View()->width(), 400);
}

TEST(VulListCtrl, TickBoxClickTogglesAndReports_TextClickOnlySelects) {
    auto list = ListOfRows(3, 400, 300);
    int reports = 0;
    list->onSelectionChanged = [&reports] { ++reports; };
    // Row 1 spans y 32-63; its box lies at x 16-30, y 40-54.
    Click(list->View(), QPoint(20, 45));
    QApplication::processEvents();
    EXPECT_TRUE(list->IsTicked(1));
    EXPECT_EQ(reports, 1);
    Click(list->View(), QPoint(120, 45));
    QApplication::processEvents();
    EXPECT_TRUE(list->IsTicked(1));
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(list->View()->Selected(), 1);
    Click(list->View(), QPoint(20, 45));
    QApplication::processEvents();
    EXPECT_FALSE(list->IsTicked(1));
    EXPECT_EQ(reports, 2);
}

TEST(VulListCtrl, OutOfRangeRowsAreIgnored) {
    auto list = ListOfRows(2, 400, 300);
    list->SetStatus(7, L"x");
    list->SetCellTip(-1, 0, L"x");
    EXPECT_EQ(list->AddCell(9, L"x", kAlignLeft), -1);
    EXPECT_FALSE(list->IsTicked(5));
    EXPECT_EQ(list->GetItemData(5), nullptr);
}

TEST(VulListCtrl, HitTestFollowsTheScrollOffset) {
    auto list = ListOfRows(100, 400, 300);
    list->View()->ScrollTo(245);
    EXPECT_EQ(list->ScrollBar()->Pos(), 245);
    // Window y 0 is document y 245: row 7 (224-255).
    EXPECT_EQ(list->View()->HitTest(QPoint(100, 0)), 7);
    list->View()->ScrollTo(1'000'000);
    EXPECT_EQ(list->View()->Offset(), 100 * 32 - 300);
    EXPECT_EQ(list->View()->HitTest(QPoint(100, 299)), 99);
}

}  // namespace

namespace {

TEST(VulListCtrl, TipOfTheCellUnderThePoint) {
    auto list = ListOfRows(2, 400, 300);
    list->AddCell(1, L"KB1", kAlignLeft);
    list->SetCellTip(1, 0, L"row 1");  // the same as the text
    list->SetCellTip(1, 1, L"another");
    EXPECT_EQ(list->GetItemTip(1, 100, 40), std::optional<std::wstring>(L"row 1"));
    EXPECT_EQ(list->GetItemTip(1, 260, 40), std::optional<std::wstring>(L"another"));
    EXPECT_EQ(list->GetItemTip(0, 100, 10), std::nullopt);  // no tip
    EXPECT_EQ(list->GetItemTip(1, 345, 40), std::nullopt);  // past the last column with a width
    // A status that replaces a text keeps the cell's tip.
    for (int c = 2; c < 5; ++c) list->AddCell(1, L"x", kAlignCenter);
    list->SetCellTip(1, 4, L"x");
    list->SetStatus(1, L"下载失败");
    EXPECT_EQ(list->Item(1)->cells[4].Tip(), L"x");
    EXPECT_EQ(list->Item(1)->cells[4].text, L"下载失败");
}

}  // namespace

#include <tuple>
#include <vector>

#include <QEventLoop>
#include <QTimer>
#include <QWheelEvent>

#include "skin/gfx/dc.h"
#include "skin/skins/bk_skin_base.h"
#include "skin/skins/bk_skin_registry.h"

namespace {

void Send(QWidget* w, QEvent::Type type, QPoint pt, Qt::MouseButtons buttons) {
    QMouseEvent e(type, pt, w->mapToGlobal(pt), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void RunEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(SkinScrollbar, PagePressRepeatsThumbDragsWheelMoves95) {
    auto list = ListOfRows(1000, 400, 300);  // 32,000 pixels of rows
    CSkinScrollbar* bar = list->ScrollBar();
    CListViewMgr* view = list->View();

    // A press below the thumb pages down at once and every 300 ms while held.
    Send(bar, QEvent::MouseButtonPress, QPoint(7, 250), Qt::LeftButton);
    EXPECT_EQ(view->Offset(), kPageStep);
    RunEventsFor(700);  // two repeats, one when the machine is slow
    const int held = view->Offset();
    EXPECT_GE(held, 2 * kPageStep);
    EXPECT_LE(held, 3 * kPageStep);
    Send(bar, QEvent::MouseButtonRelease, QPoint(7, 250), Qt::NoButton);
    RunEventsFor(400);
    EXPECT_EQ(view->Offset(), held);

    // Dragging the thumb (20 pixels at the top of the track, below the 13-pixel up arrow)
    // to the bottom.
    view->ScrollTo(0);
    Send(bar, QEvent::MouseButtonPress, QPoint(7, 20), Qt::LeftButton);
    Send(bar, QEvent::MouseMove, QPoint(7, 295), Qt::LeftButton);
    EXPECT_EQ(view->Offset(), 32000 - 300);
    Send(bar, QEvent::MouseButtonRelease, QPoint(7, 295), Qt::NoButton);

    // One notch towards the user over the bar: 95 pixels down.
    view->ScrollTo(1000);
    QWheelEvent wheel(QPointF(7, 150), bar->mapToGlobal(QPointF(7, 150)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &wheel);
    EXPECT_EQ(view->Offset(), 1095);
}

TEST(SkinScrollbar, ArrowPressScrollsALineRepeatsWhileHeldAndStopsAtTheEnds) {
    auto list = ListOfRows(1000, 400, 300);
    CSkinScrollbar* bar = list->ScrollBar();
    CListViewMgr* view = list->View();
    const QPoint up(7, 5), down(7, 294);
    const int max = 32000 - 300;
    EXPECT_EQ(bar->Look(kScrollLineUp), ArrowLook::Disabled);  // at the top already
    EXPECT_EQ(bar->Look(kScrollLineDown), ArrowLook::Normal);

    // A line at once, another every 300 ms while held on the arrow, none once off it.
    Send(bar, QEvent::MouseButtonPress, down, Qt::LeftButton);
    EXPECT_EQ(view->Offset(), kLineStep);
    EXPECT_EQ(bar->Look(kScrollLineDown), ArrowLook::Pressed);
    RunEventsFor(700);
    const int held = view->Offset();
    EXPECT_GE(held, 3 * kLineStep);
    EXPECT_LE(held, 4 * kLineStep);
    Send(bar, QEvent::MouseMove, QPoint(7, 150), Qt::LeftButton);
    EXPECT_EQ(bar->Look(kScrollLineDown), ArrowLook::Normal);
    RunEventsFor(400);
    EXPECT_EQ(view->Offset(), held);
    Send(bar, QEvent::MouseButtonRelease, QPoint(7, 150), Qt::NoButton);
    Send(bar, QEvent::MouseMove, up, Qt::NoButton);
    EXPECT_EQ(bar->Look(kScrollLineUp), ArrowLook::Hover);

    // Clamped at both ends; an arrow with nothing left its way looks disabled and does nothing.
    for (auto [from, arrow, at, expected] : {std::tuple{max - 10, down, kScrollLineDown, max},
                                             std::tuple{10, up, kScrollLineUp, 0}}) {
        view->ScrollTo(from);
        Send(bar, QEvent::MouseButtonPress, arrow, Qt::LeftButton);
        Send(bar, QEvent::MouseButtonRelease, arrow, Qt::NoButton);
        EXPECT_EQ(view->Offset(), expected);
        EXPECT_EQ(bar->Look(at), ArrowLook::Disabled);
        Send(bar, QEvent::MouseButtonPress, arrow, Qt::LeftButton);
        RunEventsFor(350);
        Send(bar, QEvent::MouseButtonRelease, arrow, Qt::NoButton);
        EXPECT_EQ(view->Offset(), expected);
    }
}

TEST(SkinScrollbar, ArrowsAreDisabledWhenNothingScrollsAndDrawnInTheirLook) {
    CSkinScrollbar bar(nullptr);
    bar.resize(CSkinScrollbar::kWidth, 200);
    std::vector<int> codes;
    bar.onScroll = [&codes](int code, int) { codes.push_back(code); };
    bar.SetRange(150, 200);
    for (ScrollCode arrow : {kScrollLineUp, kScrollLineDown}) EXPECT_EQ(bar.Look(arrow), ArrowLook::Disabled);
    Send(&bar, QEvent::MouseButtonPress, QPoint(7, 195), Qt::LeftButton);
    Send(&bar, QEvent::MouseButtonRelease, QPoint(7, 195), Qt::NoButton);
    EXPECT_TRUE(codes.empty());

    // Each arrow's picture is its skin's image for the look, on the bar's background.
    bar.SetRange(1000, 200);
    bar.SetPos(500);
    Send(&bar, QEvent::MouseButtonPress, QPoint(7, 195), Qt::LeftButton);
    EXPECT_EQ(codes, (std::vector<int>{kScrollLineDown}));
    const QImage shot = bar.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    for (auto [name, top, look] : {std::tuple{"ombra_scroll_up", 0, ArrowLook::Normal},
                                   std::tuple{"ombra_scroll_down", 200 - 13, ArrowLook::Pressed}}) {
        QImage expected(9, 13, QImage::Format_ARGB32_Premultiplied);
        {
            skin::Dc dc(expected);
            dc.FillSolidRect({0, 0, 9, 13}, skin::Rgb(0xF1, 0xF1, 0xF1));
            skin::BkSkinRegistry::Instance().Get(name)->Draw(dc, {0, 0, 9, 13}, static_cast<int>(look));
        }
        EXPECT_EQ(shot.copy(0, top, 9, 13), expected.convertToFormat(QImage::Format_ARGB32)) << name;
    }
    Send(&bar, QEvent::MouseButtonRelease, QPoint(7, 195), Qt::NoButton);
    EXPECT_EQ(codes.back(), kScrollEnd);
}

}  // namespace
