// The patch list by keyboard and by its context menu: the arrows, the page keys, Home and
// End move the current row and scroll it into view; Space ticks it; Ctrl+A ticks every row;
// Ctrl+C copies KB numbers and titles; a right click offers the copies.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include "mainwnd/vul_list_ctrl.h"
#include "skin/host/bk_post.h"
#include "patchdb/patch_record.h"

namespace mainwnd {

namespace {

const QString kCopyText = QStringLiteral("复制KB号和标题");
const QString kCopyUrl = QStringLiteral("复制下载地址");

// Rows up to this many are copied at once; more take longer than a key press may.
constexpr size_t kCopiedAtOnce = 20000;

void ToClipboard(const QString& text) {
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

}  // namespace

int CVulListCtrl::CurrentRowFrom(int row, int step) const {
    for (; row >= 0 && row < GetItemCount(); row += step)
        if (!(rows_[static_cast<size_t>(row)].flags & kRowHeader)) return row;
    return -1;
}

void CVulListCtrl::SetCurrentRow(int row) {
    CListViewMgr* view = View();
    if (!view || row < 0 || row >= GetItemCount()) return;
    const int old = view->Selected();
    view->SetSelected(row);
    // The rows next to a highlighted one draw its frame lines.
    if (old >= 0) view->RedrawItems(old - 1, old + 1);
    view->RedrawItems(row - 1, row + 1);
    if (QAccessible::isActive() && hasFocus()) {
        QAccessibleEvent event(QAccessible::queryAccessibleInterface(this)->child(row), QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
    const skin::Rect r = view->DocRect(row);
    // The first patch brings its group's header into view with it.
    if (r.top < view->Offset()) view->ScrollTo(row == CurrentRowFrom(0, 1) ? 0 : r.top);
    else if (r.bottom > view->Offset() + view->height()) view->ScrollTo(r.bottom - view->height());
}

void CVulListCtrl::MoveCurrent(int key) {
    const CListViewMgr* view = View();
    const int current = view->Selected();
    const int page = std::max(1, view->height() / std::max(rowHeight_, 1) - 1);
    int target = -1;
    switch (key) {
        case Qt::Key_Home: target = CurrentRowFrom(0, 1); break;
        case Qt::Key_End: target = CurrentRowFrom(GetItemCount() - 1, -1); break;
        case Qt::Key_Up: target = current < 0 ? CurrentRowFrom(0, 1) : CurrentRowFrom(current - 1, -1); break;
        case Qt::Key_Down: target = current < 0 ? CurrentRowFrom(0, 1) : CurrentRowFrom(current + 1, 1); break;
        case Qt::Key_PageUp: target = CurrentRowFrom(std::max(current - page, 0), -1); break;
        case Qt::Key_PageDown:
            target = CurrentRowFrom(std::min(current + page, GetItemCount() - 1), 1);
            if (target < 0) target = CurrentRowFrom(GetItemCount() - 1, -1);
            break;
        default: break;
    }
    // Past the first row PageUp finds only the header: it stays on the first row.
    if (target < 0 && key == Qt::Key_PageUp) target = CurrentRowFrom(0, 1);
    if (target >= 0) SetCurrentRow(target);
}

void CVulListCtrl::ToggleTick(int row) {
    ListRow* item = At(row);
    if (!item || !(item->flags & (kRowTick | kRowRadio))) return;
    SetTicked(row, !item->ticked);
    // A radio row unticks the others: everything may change.
    if (item->flags & kRowRadio) View()->update();
    else Redraw(row);
    NotifySelection();
}

std::vector<int> CVulListCtrl::RowsToCopy() const {
    const int current = View() ? View()->Selected() : -1;
    std::vector<int> rows;
    if (current >= 0 && !IsTicked(current)) {
        if (GetItemData(current)) rows.push_back(current);
        return rows;
    }
    for (int i = 0; i < GetItemCount(); ++i)
        if (IsTicked(i) && GetItemData(i)) rows.push_back(i);
    return rows;
}

std::wstring CVulListCtrl::KbAndTitleText(const CopiedRecords& records) {
    std::wstring text;
    for (const PatchFileRecord* r : records)
        if (r->KB) text += r->KB->KBID.Wide() + L'\t' + r->KB->Name.Wide() + L'\n';
    return text;
}

std::wstring CVulListCtrl::UrlText(const CopiedRecords& records) {
    std::wstring text;
    for (const PatchFileRecord* r : records) text += r->DownURL.Wide() + L'\n';
    return text;
}

void CVulListCtrl::CopyRows(const std::vector<int>& rows, std::wstring (*make)(const CopiedRecords&)) {
    CopiedRecords records;
    records.reserve(rows.size());
    for (int row : rows)
        if (const PatchFileRecord* r = GetItemData(row)) records.push_back(r);
    if (records.size() <= kCopiedAtOnce) {
        ToClipboard(QString::fromStdWString(make(records)));
        return;
    }
    if (copier_.joinable()) copier_.join();  // the copy before, all but done
    copier_ = std::thread([this, records = std::move(records), make] {
        QString text = QString::fromStdWString(make(records));
        skin::PostToWindow(this, [text = std::move(text)] { ToClipboard(text); });
    });
}

std::unique_ptr<QMenu> CVulListCtrl::MakeContextMenu(QPoint viewPoint) {
    const int row = View()->HitTest(viewPoint);
    if (row >= 0 && !(Flags(row) & kRowHeader)) SetCurrentRow(row);
    const std::vector<int> rows = RowsToCopy();
    auto menu = std::make_unique<QMenu>(this);
    QAction* copy = menu->addAction(kCopyText, [this, rows] { CopyRows(rows, KbAndTitleText); });
    copy->setShortcut(QKeySequence::Copy);
    QAction* url = menu->addAction(kCopyUrl, [this, rows] { CopyRows(rows, UrlText); });
    copy->setEnabled(!rows.empty());
    url->setEnabled(!rows.empty());
    return menu;
}

void CVulListCtrl::contextMenuEvent(QContextMenuEvent* e) {
    const std::unique_ptr<QMenu> menu = MakeContextMenu(View()->mapFrom(this, e->pos()));
    menu->exec(e->globalPos());
    e->accept();
}

void CVulListCtrl::keyPressEvent(QKeyEvent* e) {
    CListViewMgr* view = View();
    if (!view) return CScrollListViewContainer::keyPressEvent(e);
    if (e->matches(QKeySequence::SelectAll)) {
        CheckAll();
        NotifySelection();
    } else if (e->matches(QKeySequence::Copy)) {
        CopyRows(RowsToCopy(), KbAndTitleText);
    } else if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier) {
        ToggleTick(view->Selected());
    } else if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
        switch (e->key()) {
            case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
            case Qt::Key_Home: case Qt::Key_End:
                MoveCurrent(e->key());
                break;
            default:
                return CScrollListViewContainer::keyPressEvent(e);
        }
    } else {
        return CScrollListViewContainer::keyPressEvent(e);
    }
    e->accept();
}

void CVulListCtrl::focusInEvent(QFocusEvent* e) {
    // Reached by Tab: the current row shows where the keys act.
    if (e->reason() != Qt::MouseFocusReason && View() && View()->Selected() < 0) SetCurrentRow(CurrentRowFrom(0, 1));
    CScrollListViewContainer::focusInEvent(e);
}

}  // namespace mainwnd
