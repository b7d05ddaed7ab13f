// The proxy kind drop-down on its own (offscreen): its items, its list's size, a pick.
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "mainwnd/dialogs/v_combo_box.h"

// Mouse events are sent straight to the widgets, so each step's effect can be checked right after
// it.
TEST(VComboBox, RefusesRepeatedItemsListsOneRowPerItemAndReportsAPick) {
    QWidget parent;
    parent.resize(300, 200);
    auto* combo = new VComboBox(&parent, 1903);
    combo->setGeometry(10, 10, 200, 23);
    EXPECT_TRUE(combo->AddItem("Http Proxy(Get)", "http"));
    EXPECT_TRUE(combo->AddItem("Socks 5(secure)", "socks"));
    EXPECT_FALSE(combo->AddItem("HTTP PROXY(GET)", "other")) << "same display text, case ignored";
    EXPECT_FALSE(combo->AddItem("Another", "SOCKS")) << "same value, case ignored";
    EXPECT_EQ(combo->Count(), 2);

    // Adding items selects nothing; -1 stands for no choice.
    EXPECT_EQ(combo->GetCurSel(), -1);
    combo->SetCurSel(5);  // out of range: nothing changes
    EXPECT_EQ(combo->GetCurSel(), -1);
    combo->SetCurSel(0);
    EXPECT_EQ(combo->GetCurText(), "Http Proxy(Get)");

    int notifiedId = 0, notifiedIndex = -1;
    // Set after SetCurSel(0), so the values checked below can only come from the pick.
    combo->onSelectionChanged = [&](int id, int index) {
        notifiedId = id;
        notifiedIndex = index;
    };
    parent.show();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 10), combo->mapToGlobal(QPointF(50, 10)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(combo, &press);
    auto* list = combo->findChild<QWidget*>("POPUP_LIST_WND");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    // Below the field, as wide, one row of the field's height per item.
    EXPECT_EQ(list->geometry(), QRect(combo->mapToGlobal(QPoint(0, 23)), QSize(200, 46)));

    // y = 30 with rows 23 high falls in the second row (23 to 45), which is index 1. The release
    // alone makes the pick; no press is sent to the list.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(40, 30), list->mapToGlobal(QPointF(40, 30)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list, &release);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(combo->GetCurText(), "Socks 5(secure)");
    // The id is the one given to the constructor, which lets a handler tell which control reports.
    EXPECT_EQ(notifiedId, 1903);
    EXPECT_EQ(notifiedIndex, 1);

    // Disabled, it opens nothing.
    combo->setEnabled(false);
    // The same press that opened the list above, so the disabled state is the only difference.
    QApplication::sendEvent(combo, &press);
    EXPECT_FALSE(list->isVisible());
}

TEST(VComboBox, KeyboardOpensWithAltDownAndMovesWithTheArrows) {
    QWidget parent;
    parent.resize(300, 200);
    auto* combo = new VComboBox(&parent, 1903);
    combo->setGeometry(10, 10, 200, 23);
    for (const char* kind : {"Http", "Socks 4", "Socks 5"}) combo->AddItem(kind, kind);
    combo->SetCurSel(0);
    EXPECT_EQ(combo->focusPolicy(), Qt::StrongFocus);
    // Collects each notification in order, so a key that changes nothing shows up as a missing
    // entry.
    std::vector<int> picks;
    combo->onSelectionChanged = [&](int, int index) { picks.push_back(index); };
    parent.show();
    // The target is a parameter because the keys go to the field while the list is closed and to
    // the list once it is open. sendEvent returns after the event is handled, so no event loop is
    // needed.
    auto key = [](QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(w, &e);
    };
    // Closed: the arrows change the choice at once, and stop at the ends.
    key(combo, Qt::Key_Down);
    key(combo, Qt::Key_End);
    key(combo, Qt::Key_Down);
    key(combo, Qt::Key_Up);
    // From 0, Down gives 1, End gives 2, the second Down stays at 2 and Up gives 1. Four keys make
    // three notifications: running against the end reports nothing.
    EXPECT_EQ(picks, (std::vector<int>{1, 2, 1}));
    // Alt+Down opens the list on the choice; the arrows move its mark, Enter picks.
    auto* list = combo->findChild<QWidget*>("POPUP_LIST_WND");
    // The list window is already there before it is first opened, so the pointer can be fetched
    // once and used for all the openings below.
    ASSERT_NE(list, nullptr);
    key(combo, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(list->isVisible());
    key(list, Qt::Key_Up);
    // The mark starts on the choice, 1, moves to 0 with the first Up and stays there with this
    // one. Return then picks index 0.
    key(list, Qt::Key_Up);
    EXPECT_EQ(combo->GetCurSel(), 1) << "the choice waits for the pick";
    key(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(combo->GetCurSel(), 0);
    // Escape closes without a choice.
    key(combo, Qt::Key_F4);
    EXPECT_TRUE(list->isVisible());
    // Moves the mark to 1, so that Escape has something to discard; the choice read afterwards is
    // still 0.
    key(list, Qt::Key_Down);
    key(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(combo->GetCurSel(), 0);
}
