// The list by keyboard and by its context menu: the keys move the current row past the
// group headers and keep it in view, Space and Ctrl+A tick and report, Ctrl+C and the menu
// copy KB numbers, titles and addresses of the rows they are meant for; fine wheel turns add
// up instead of being dropped.
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QWheelEvent>

#include "mainwnd/fill_list.h"
#include "mainwnd/vul_list_ctrl.h"
#include "patchdb/patch_record.h"
#include "support/process.h"

using namespace mainwnd;

namespace {

// Two high-risk and 28 optional patches, filled as the window fills its lists: a header, two
// ticked rows, a header, 28 unticked rows (rows 0, 1-2, 3, 4-31).
struct FilledList {
    PatchFileList records;
    std::unique_ptr<CVulListCtrl> list = std::make_unique<CVulListCtrl>(nullptr, 3210);
    int reports = 0;

    FilledList() {
        for (int i = 0; i < 30; ++i) {
            auto r = std::make_unique<PatchFileRecord>();
            r->KB = std::make_shared<PatchKbRecord>();
            r->KB->KBID = L"KB" + std::to_wstring(1000 + i);
            r->KB->Name = L"补丁 " + std::to_wstring(i);
            r->KB->Severity = i < 2 ? 3 : 0;
            r->DownURL = L"http://dl.example/p" + std::to_wstring(i) + L".msu";
            records.push_back(std::move(r));
        }
        list->resize(600, 300);
        FillList(*list, RecordAddresses(records), RecordAddresses(records), ListTab::Undownloaded);
        list->onSelectionChanged = [this] { ++reports; };
    }
    int Current() const { return list->View()->Selected(); }
};

void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
}

bool RowVisible(const CVulListCtrl& list, int row) {
    const skin::Rect r = list.View()->WindowRect(row);
    return r.top >= 0 && r.bottom <= list.View()->height();
}

TEST(ListKeys, MovesTheCurrentRowPastHeadersAndKeepsItInView) {
    FilledList f;
    EXPECT_EQ(f.list->focusPolicy(), Qt::StrongFocus);
    struct Step {
        int key;
        int expected;
    } steps[] = {
        {Qt::Key_Down, 1},      // from none: the first patch, not the header above it
        {Qt::Key_Down, 2},
        {Qt::Key_Down, 4},      // over the optional group's header
        {Qt::Key_Up, 2},
        {Qt::Key_End, 31},
        {Qt::Key_Down, 31},     // stays at the end
        {Qt::Key_PageUp, 23},   // a page is the rows that fit, less one: 300 / 32 - 1 = 8
        {Qt::Key_Home, 1},
        {Qt::Key_Up, 1},
        {Qt::Key_PageDown, 9},
        {Qt::Key_PageUp, 1},
        {Qt::Key_Down, 2},
        {Qt::Key_Down, 4},
        {Qt::Key_PageUp, 1},    // a page up would land on the header at 0: the first patch
    };
    for (const Step& s : steps) {
        Key(f.list.get(), s.key);
        EXPECT_EQ(f.Current(), s.expected) << s.key;
        EXPECT_TRUE(RowVisible(*f.list, f.Current())) << s.key;
    }
    Key(f.list.get(), Qt::Key_End);
    EXPECT_EQ(f.list->View()->Offset(), 32 * 32 - 300);
    Key(f.list.get(), Qt::Key_Home);
    EXPECT_EQ(f.list->View()->Offset(), 0) << "the first group's header comes into view too";
}

TEST(ListKeys, SpaceTicksTheCurrentRowAndCtrlATicksAll) {
    FilledList f;
    Key(f.list.get(), Qt::Key_End);
    Key(f.list.get(), Qt::Key_Space);
    EXPECT_TRUE(f.list->IsTicked(31));
    Key(f.list.get(), Qt::Key_Space);
    EXPECT_FALSE(f.list->IsTicked(31));
    Key(f.list.get(), Qt::Key_A, Qt::ControlModifier);
    for (int row = 0; row < f.list->GetItemCount(); ++row)
        EXPECT_EQ(f.list->IsTicked(row), f.list->GetItemData(row) != nullptr) << row;
    QApplication::processEvents();
    EXPECT_EQ(f.reports, 3);
}

TEST(ListKeys, CopiesTheCurrentRowOrEveryTickedRow) {
    FilledList f;
    QClipboard* clipboard = QApplication::clipboard();
    // No current row: the ticked rows (the two high-risk patches).
    Key(f.list.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("KB1000\t补丁 0\nKB1001\t补丁 1\n"));
    // An unticked current row: that row alone.
    Key(f.list.get(), Qt::Key_End);
    Key(f.list.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("KB1029\t补丁 29\n"));
    // A ticked current row: every ticked row.
    Key(f.list.get(), Qt::Key_Space);
    Key(f.list.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("KB1000\t补丁 0\nKB1001\t补丁 1\nKB1029\t补丁 29\n"));
}

TEST(ListKeys, RightClickMenuCopiesTitlesOrAddresses) {
    FilledList f;
    // Row 4 spans document y 128-159; the click makes it current.
    std::unique_ptr<QMenu> menu = f.list->MakeContextMenu(QPoint(300, 140));
    EXPECT_EQ(f.Current(), 4);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("复制KB号和标题"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("复制下载地址"));
    actions[1]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("http://dl.example/p2.msu\n"));
    actions[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("KB1002\t补丁 2\n"));
    // On a header nothing becomes current; the ticked rows are offered.
    f.list->View()->SetSelected(-1);
    menu = f.list->MakeContextMenu(QPoint(300, 10));
    EXPECT_EQ(f.Current(), -1);
    menu->actions()[1]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("http://dl.example/p0.msu\nhttp://dl.example/p1.msu\n"));
    // Nothing to copy: the entries are there, greyed.
    f.list->UncheckAll();
    menu = f.list->MakeContextMenu(QPoint(300, 10));
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
}

TEST(ListKeys, FineWheelTurnsAddUp) {
    FilledList f;
    CListViewMgr* view = f.list->View();
    const int perNotch = QApplication::wheelScrollLines() * 20;
    // Ten tenths of a notch towards the user: one notch down, as one whole notch would.
    for (int i = 0; i < 10; ++i) {
        QWheelEvent wheel(QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -12),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
    }
    EXPECT_EQ(view->Offset(), perNotch);
}

}  // namespace

// A copy of more rows than a key press may take is made on a second thread: the clipboard
// takes the whole text a moment later, in the rows' order.
TEST(ListKeys, CopiesManyRowsOffTheWindowThread) {
    constexpr int kRows = 25000;
    PatchFileList records;
    for (int i = 0; i < kRows; ++i) {
        auto r = std::make_unique<PatchFileRecord>();
        r->KB = std::make_shared<PatchKbRecord>();
        r->KB->KBID = L"KB" + std::to_wstring(100000 + i);
        r->KB->Name = L"补丁 " + std::to_wstring(i);
        r->DownURL = L"http://dl.example/p" + std::to_wstring(i) + L".msu";
        records.push_back(std::move(r));
    }
    auto list = std::make_unique<CVulListCtrl>(nullptr, 3210);
    list->resize(600, 300);
    FillList(*list, RecordAddresses(records), RecordAddresses(records), ListTab::Undownloaded);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    Key(list.get(), Qt::Key_A, Qt::ControlModifier);
    Key(list.get(), Qt::Key_C, Qt::ControlModifier);
    QString expected;
    for (int i = 0; i < kRows; ++i) expected += QStringLiteral("KB%1\t补丁 %2\n").arg(100000 + i).arg(i);
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        QApplication::processEvents();
        return QApplication::clipboard()->text() == expected;
    }));
}
