/*
 * Presents a patch list to Qt's accessibility layer as a list with one child per row. ListFactory
 * answers for objects registered as patch lists; the ListAccessible it makes creates RowAccessible
 * objects on demand in child, registers them with Qt and keeps their ids by row index, so asking
 * again for a row gives the same object. Row objects hold no row data but read the list at each
 * call, so after a refill they describe the new rows.
 */
#include "mainwnd/list_accessible.h"

#include <map>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QPointer>

#include "mainwnd/vul_list_ctrl.h"
#include "skin/host/bk_accessible_owners.h"
#include "skin/host/bk_leaf_accessible.h"

namespace mainwnd {

namespace {

// One row, named by its index: rows are replaced wholesale, and the interface reads
// whatever row stands at its place now.
class RowAccessible : public skin::BkLeafAccessible {
public:
    RowAccessible(CVulListCtrl* list, int row) : BkLeafAccessible(list), list_(list), row_(row) {}

    // The row methods start from this lookup and must handle null: the list may be gone, or have
    // no item at this index any more.
    const ListItem* Item() const { return list_ ? list_->Item(row_) : nullptr; }

    bool isValid() const override { return Item() != nullptr; }
    QAccessible::Role role() const override {
        const ListItem* item = Item();
        return item && (item->flags & kRowHeader) ? QAccessible::Heading : QAccessible::ListItem;
    }
    QString text(QAccessible::Text t) const override {
        const ListItem* item = Item();
        if (!item || t != QAccessible::Name) return {};
        QStringList cells;
        for (const ListCell& cell : item->cells)
            if (!cell.text.empty()) cells << QString::fromStdWString(cell.text);
        return cells.join(QStringLiteral(", "));
    }

    QRect rect() const override {
        if (!Item() || !list_->View()) return {};
        const skin::Rect r = list_->View()->WindowRect(row_);
        // Accessibility wants screen coordinates, while WindowRect counts from the view's corner.
        return QRect(list_->View()->mapToGlobal(QPoint(r.left, r.top)), QSize(r.Width(), r.Height()));
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        const ListItem* item = Item();
        if (!item) {
            s.invalid = true;
            return s;
        }
        const CListViewMgr* view = list_->View();
        const skin::Rect r = view ? view->WindowRect(row_) : skin::Rect{};
        // A row counts as visible while part of it shows: in a view 300 high, top = 299 is visible
        // and top = 300 is not. Without a view the row is invisible.
        s.invisible = !view || r.bottom <= 0 || r.top >= view->height();
        s.offscreen = s.invisible;
        // Headers stop here: the keyboard skips them, so they are neither selectable nor
        // focusable.
        if (item->flags & kRowHeader) return s;
        s.selectable = s.focusable = true;
        s.selected = view && view->Selected() == row_;
        // The current row stays selected when the focus leaves the list, but is focused only while
        // the list has it.
        s.focused = s.selected && list_->hasFocus();
        if (item->flags & (kRowTick | kRowRadio)) {
            s.checkable = true;
            s.checked = item->ticked;
        }
        return s;
    }

    QStringList actionNames() const override {
        const ListItem* item = Item();
        // A disabled list offers no action; ApplyFill disables it while it replaces the rows.
        if (!item || !(item->flags & (kRowTick | kRowRadio)) || !list_->isEnabled()) return {};
        return {toggleAction()};
    }
    void doAction(const QString& name) override {
        // Asks actionNames again, since the row or the list may have changed since the action was
        // offered. ToggleTick is also what the Space key uses.
        if (name == toggleAction() && !actionNames().isEmpty()) list_->ToggleTick(row_);
    }

private:
    // Becomes null when the list is destroyed, as Qt may keep this object longer than the list.
    QPointer<CVulListCtrl> list_;
    int row_;
};

class ListAccessible : public QAccessibleWidget {
public:
    explicit ListAccessible(CVulListCtrl* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~ListAccessible() override {
        // Qt's registry owns the row objects; deleting by id removes the entry and the object
        // together.
        for (const auto& [row, id] : ids_) QAccessible::deleteAccessibleInterface(id);
    }

    // The rows only: the view and the scroll bar inside are how the rows are drawn.
    int childCount() const override { return List()->GetItemCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= List()->GetItemCount()) return nullptr;
        auto it = ids_.find(index);
        if (it != ids_.end()) return QAccessible::accessibleInterface(it->second);
        QAccessibleInterface* made = new RowAccessible(List(), index);
        // Registration passes the object to Qt, so the id is kept here and not the pointer.
        ids_[index] = QAccessible::registerAccessibleInterface(made);
        return made;
    }
    // Finds rows that child has already made. An object left from a longer list gives -1 once its
    // index is past the end.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (const auto& [row, id] : ids_)
            if (QAccessible::accessibleInterface(id) == child) return row < List()->GetItemCount() ? row : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const CListViewMgr* view = List()->View();
        // The point goes from screen to view coordinates first; child turns away an index outside
        // the rows.
        return view ? child(view->HitTest(view->mapFromGlobal(QPoint(x, y)))) : nullptr;
    }

private:
    CVulListCtrl* List() const { return static_cast<CVulListCtrl*>(widget()); }
    // Mutable because child is const in Qt's interface but fills this map on first use.
    mutable std::map<int, QAccessible::Id> ids_;
};

QAccessibleInterface* ListFactory(const QString&, QObject* object) {
    CVulListCtrl* list = skin::BkAccessibleOwners<CVulListCtrl>::Find(object);
    // On nullptr Qt goes on to its other factories, so other widgets keep their usual interfaces.
    return list ? new ListAccessible(list) : nullptr;
}

}  // namespace

void InstallListAccessibility() {
    // A static local is initialized once, even with calls from several threads; a second
    // installation would register the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(ListFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace mainwnd
