// What a screen reader learns of the main window's layout and a patch list: every skin
// control by name and role ("开始下载", button), tick boxes with their state, the press and
// toggle actions working as clicks do, and each list row named by its cells.
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>

#include "mainwnd/fill_list.h"
#include "mainwnd/vul_list_ctrl.h"
#include "patchdb/patch_record.h"
#include "skin/host/bk_dialog_view.h"

using namespace mainwnd;

namespace {

struct Clicks : skin::IBkNotifySink {
    std::vector<int> ids;
    skin::LRESULT OnBkNotify(skin::BkNotify& nm) override {
        if (nm.code == skin::BkNotifyClick) ids.push_back(nm.elementId);
        return 0;
    }
};

QAccessibleInterface* ChildNamed(QAccessibleInterface* parent, const QString& name) {
    for (int i = 0; i < parent->childCount(); ++i)
        if (QAccessibleInterface* c = parent->child(i); c && c->text(QAccessible::Name) == name) return c;
    return nullptr;
}

TEST(Accessible, MainWindowControlsHaveNamesAndRoles) {
    skin::CBkDialogView view;
    Clicks clicks;
    view.SetNotifySink(&clicks);
    ASSERT_TRUE(view.LoadLayerResource(101));
    view.resize(600, 400);
    view.show();
    view.ShowTrees();
    view.SetItemVisible(3314, false);  // "开始更新" shares the place of "开始下载"

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(window, nullptr);
    std::vector<std::pair<QString, QAccessible::Role>> seen;
    for (int i = 0; i < window->childCount(); ++i)
        if (QAccessibleInterface* c = window->child(i); c && !c->object()) seen.emplace_back(c->text(QAccessible::Name), c->role());
    const std::vector<std::pair<QString, QAccessible::Role>> expected = {
        {"设置", QAccessible::Button},      {"最小化", QAccessible::Button}, {"关闭", QAccessible::Button},
        {"未下载", QAccessible::Button},    {"已下载", QAccessible::Button}, {"筛选", QAccessible::Button},
        {"全选", QAccessible::CheckBox},    {"导入补丁库", QAccessible::Link}, {"开始下载", QAccessible::Button}};
    EXPECT_EQ(seen, expected);

    // The same object each time; its index, its parent.
    QAccessibleInterface* start = ChildNamed(window, "开始下载");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(ChildNamed(window, "开始下载"), start);
    EXPECT_EQ(window->child(window->indexOfChild(start)), start);
    EXPECT_EQ(start->parent(), window);
    EXPECT_EQ(start->rect().size(), view.FindElement(3312)->GetRect().ToQRect().size());

    // The press action clicks; a disabled control offers none.
    start->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.ids, std::vector<int>{3312});
    view.EnableItem(3312, false);
    EXPECT_TRUE(start->state().disabled);
    EXPECT_TRUE(start->actionInterface()->actionNames().isEmpty());

    // The tick box tells its state and toggles.
    QAccessibleInterface* all = ChildNamed(window, "全选");
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(all->state().checkable);
    EXPECT_FALSE(all->state().checked);
    all->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(view.GetItemCheck(3310));
    EXPECT_TRUE(all->state().checked);
}

TEST(Accessible, ListRowsAreNamedByTheirCellsAndTick) {
    PatchFileList records;
    for (int i = 0; i < 2; ++i) {
        auto r = std::make_unique<PatchFileRecord>();
        r->KB = std::make_shared<PatchKbRecord>();
        r->KB->KBID = L"KB" + std::to_wstring(4000 + i);
        r->KB->Name = L"安全更新 " + std::to_wstring(i);
        r->KB->Pubdate = L"2020-1-2";
        r->KB->Severity = i == 0 ? 3 : 0;
        r->OSName = L"win7";
        r->Size = 2048;
        records.push_back(std::move(r));
    }
    CVulListCtrl list(nullptr, 3210);
    list.resize(600, 300);
    FillList(list, RecordAddresses(records), RecordAddresses(records), ListTab::Undownloaded);

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::List);
    ASSERT_EQ(iface->childCount(), 4);  // two headers, two patches
    EXPECT_EQ(iface->child(0)->role(), QAccessible::Heading);
    EXPECT_EQ(iface->child(0)->text(QAccessible::Name), "高危补丁(1)");
    QAccessibleInterface* row = iface->child(1);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), "安全更新 0, KB4000, win7, 2.00KB, 2020-1-2");
    EXPECT_TRUE(row->state().checkable);
    EXPECT_TRUE(row->state().checked);
    row->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(list.IsTicked(1));
    EXPECT_FALSE(row->state().checked);
    // The current row is the selected one.
    list.SetCurrentRow(3);
    EXPECT_TRUE(iface->child(3)->state().selected);
    EXPECT_FALSE(row->state().selected);
}

}  // namespace
