// The list as a widget: the scroll bar appears when the rows are higher than the window,
// a click on the tick box toggles it and reports the change, a click on the text does not,
// and scrolling repaints from the new offset.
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

#include <QEventLoop>
#include <QTimer>
#include <QWheelEvent>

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

    // Dragging the thumb (20 pixels at the top of a 300-pixel track) to the bottom.
    view->ScrollTo(0);
    Send(bar, QEvent::MouseButtonPress, QPoint(7, 5), Qt::LeftButton);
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

}  // namespace
