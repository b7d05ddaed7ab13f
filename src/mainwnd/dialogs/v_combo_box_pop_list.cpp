/*
 * Shows the combo's items and lets the user choose one without holding a copy of them: count,
 * texts, row height and current choice are read from the combo whenever they are needed. Its own
 * state is hot_, the marked row, which Open sets from the combo's choice and which mouse moves and
 * keys then change. A left release on a row or a picking key goes through Pick, which hides the
 * window and hands the row to the combo's OnPopupSelect.
 */
#include "mainwnd/dialogs/v_combo_box_pop_list.h"

#include <algorithm>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "mainwnd/dialogs/v_combo_box.h"

VComboBoxPopList::VComboBoxPopList(VComboBox* combo) : QWidget(combo, Qt::Popup | Qt::FramelessWindowHint), combo_(combo) {
    setMouseTracking(true);
    // The combo is the Qt parent and deletes this window; closing must leave the object alive so
    // that it can be opened again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("POPUP_LIST_WND"));
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive) hide();
    });
}

void VComboBoxPopList::Open() {
    const int rows = combo_->Count();
    if (rows == 0) return;
    // May be -1 when the combo has no choice: no row is marked then, and Up or Down both go to row
    // 0.
    hot_ = combo_->GetCurSel();
    setFont(combo_->font());
    const QPoint below = combo_->mapToGlobal(QPoint(0, combo_->height()));
    setGeometry(below.x(), below.y(), combo_->width(), rows * combo_->RowHeight());
    show();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
}

// The rect test must come first: division rounds toward zero, so y = -3 would count as row 0. With
// rows 24 high, y = 47 is row 1 and y = 48 is row 2.
int VComboBoxPopList::RowAt(QPoint pt) const {
    if (!rect().contains(pt)) return -1;
    const int row = pt.y() / combo_->RowHeight();
    return row < combo_->Count() ? row : -1;
}

void VComboBoxPopList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const int h = combo_->RowHeight();
    for (int row = 0; row < combo_->Count(); ++row) {
        const QRect r(0, row * h, width(), h);
        if (row == hot_) p.fillRect(r, QColor(VComboBox::kHighlightColor));
        p.setPen(QColor(0x333333));
        p.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, combo_->DisplayText(row));
    }
    p.setPen(QColor(VComboBox::kFrameColor));
    // Drawn last so that the row fills don't cover it, and one pixel smaller because drawRect's
    // right and bottom lines fall outside the given size.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void VComboBoxPopList::mouseMoveEvent(QMouseEvent* e) {
    const int row = RowAt(e->position().toPoint());
    // Off the rows the last mark stays, so the keys still have a row to act on.
    if (row >= 0 && row != hot_) {
        hot_ = row;
        update();
    }
    QWidget::mouseMoveEvent(e);
}

void VComboBoxPopList::mousePressEvent(QMouseEvent* e) {
    // A right click or a click beside the rows closes the list without a choice.
    if (e->button() != Qt::LeftButton || RowAt(e->position().toPoint()) < 0) {
        hide();
        return;
    }
    // A left press on a row picks nothing yet; the release does, on whatever row the mouse is over
    // by then.
    QWidget::mousePressEvent(e);
}

void VComboBoxPopList::mouseReleaseEvent(QMouseEvent* e) {
    const int row = e->button() == Qt::LeftButton ? RowAt(e->position().toPoint()) : -1;
    if (row >= 0) {
        Pick(row);
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

// Hides first, so the list is closed before the combo reacts. The range test also covers hot_ ==
// -1: Enter with no marked row just closes the list.
void VComboBoxPopList::Pick(int row) {
    hide();
    if (row >= 0 && row < combo_->Count()) combo_->OnPopupSelect(row);
}

void VComboBoxPopList::keyPressEvent(QKeyEvent* e) {
    // The marks stop at both ends instead of wrapping: Up on row 0 and Down on `last` stay where
    // they are.
    const int last = combo_->Count() - 1;
    switch (e->key()) {
        case Qt::Key_Up:
            if (e->modifiers() & Qt::AltModifier) return Pick(hot_);
            hot_ = std::max(hot_ - 1, 0);
            break;
        case Qt::Key_Down:
            if (e->modifiers() & Qt::AltModifier) return Pick(hot_);
            hot_ = std::min(hot_ + 1, last);
            break;
        case Qt::Key_Home: hot_ = 0; break;
        case Qt::Key_End: hot_ = last; break;
        case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Space: return Pick(hot_);
        case Qt::Key_Escape: case Qt::Key_F4: hide(); return;
        default: return QWidget::keyPressEvent(e);
    }
    update();
}

void VComboBoxPopList::focusOutEvent(QFocusEvent* e) {
    // Open itself moves the focus with PopupFocusReason; a loss for that reason leaves the list
    // open.
    if (e->reason() != Qt::PopupFocusReason) hide();
    QWidget::focusOutEvent(e);
}

void VComboBoxPopList::changeEvent(QEvent* e) {
    // This event comes on gaining activation as well as on losing it, hence the isActiveWindow
    // test.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) hide();
    QWidget::changeEvent(e);
}
