/*
 * Paints a drop-down field and keeps its items and current index, while a separate popup window
 * offers the list. A left click, F4 or Alt with Up or Down opens the popup; the plain arrows, Home
 * and End move the index without it. Key choices go through OnPopupSelect, which calls
 * onSelectionChanged, whereas SetCurSel changes the index without reporting it. Items are only
 * appended, so an index stays valid once given.
 */
#include "mainwnd/dialogs/v_combo_box.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "mainwnd/dialogs/v_combo_box_pop_list.h"
#include "skin/host/bk_dialog_view.h"
#include "skin/style/bk_font_pool.h"

namespace {
constexpr int kTextIndent = 4;

// The arrow box at the right: as wide as the field is high, rounded down to a multiple of 3.
int ArrowBoxWidth(int height) { return height / 3 * 3; }
}  // namespace

VComboBox::VComboBox(QWidget* parent, int controlId) : QWidget(parent), controlId_(controlId) {
    skin::CBkDialogView::SetControlId(this, controlId);
    setObjectName(QStringLiteral("VCOMBOBOX"));
    setFont(skin::BkFontPool::Instance().Get(0)->qfont);
    setFocusPolicy(Qt::StrongFocus);
    resize(width(), 23);  // the popup's row height until the layout sizes the field
    popup_ = new VComboBoxPopList(this);
}

VComboBox::~VComboBox() = default;

bool VComboBox::AddItem(const QString& display, const QString& value) {
    // Either text alone makes a duplicate, whatever its case: after "abc", "ABC" is refused and
    // the list stays unchanged.
    for (const Item& item : items_)
        if (item.value.compare(value, Qt::CaseInsensitive) == 0 || item.display.compare(display, Qt::CaseInsensitive) == 0)
            return false;
    items_.push_back({value, display});
    return true;
}

void VComboBox::SetCurSel(int index) {
    // An index outside the list keeps the earlier choice.
    if (index < 0 || index >= Count()) return;
    current_ = index;
    update();
}

QString VComboBox::DisplayText(int index) const {
    return index >= 0 && index < Count() ? items_[index].display : QString();
}

bool VComboBox::IsPopupOpen() const { return popup_->isVisible(); }

void VComboBox::OnPopupSelect(int index) {
    // Stored before the callback, so a handler that asks for the selection gets the new one. The
    // index is not checked here: callers pass one that is in the list.
    current_ = index;
    if (onSelectionChanged) onSelectionChanged(controlId_, index);
    update();
}

void VComboBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, Qt::white);
    const QColor line(isEnabled() ? kFrameColor : kDisabledColor);
    // A height of 23 gives 23 / 3 * 3 = 21.
    const int box = ArrowBoxWidth(r.height());
    const QRect textRect(kTextIndent, 0, r.width() - box - kTextIndent, r.height());
    if (hasFocus()) {
        // The choice is marked while the keys act on it, as a system drop-down list marks it.
        p.fillRect(textRect.adjusted(-2, 2, 0, -2), QColor(kHighlightColor));
        p.setPen(QPen(QColor(0x404040), 1, Qt::DotLine));
        p.drawRect(textRect.adjusted(-2, 2, -1, -3));
    }
    p.setPen(isEnabled() ? QColor(0x333333) : QColor(kDisabledColor));
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, GetCurText());
    p.setPen(line);
    p.drawLine(r.width() - box, 0, r.width() - box, r.height() - 1);
    // The triangle points down, centred in the arrow box.
    const int cx = r.width() - box / 2 - 1, cy = r.height() / 2;
    // A box of 21 gives 21 / 6 = 3, and one of 36 gives 6; smaller boxes keep 3, so the triangle
    // stays visible.
    const int half = std::max(3, box / 6);
    const QPoint tri[3] = {{cx - half, cy - half / 2}, {cx + half, cy - half / 2}, {cx, cy + half / 2 + 1}};
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(line);
    p.drawPolygon(tri, 3);
    p.setRenderHint(QPainter::Antialiasing, false);
    // With the triangle's brush still set, the frame below would fill the whole field.
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle one pixel beyond its size, so it is shrunk to keep the
    // right and bottom edges inside the widget.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

void VComboBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && isEnabled()) {
        popup_->Open();
        return;
    }
    QWidget::mousePressEvent(e);
}

void VComboBox::keyPressEvent(QKeyEvent* e) {
    const bool alt = e->modifiers() & Qt::AltModifier;
    // Alt+F4 is left out and falls through to the base class, as it usually closes the window.
    if ((alt && (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up)) || (e->key() == Qt::Key_F4 && !alt)) {
        popup_->Open();
        return;
    }
    int index = -1;
    switch (e->key()) {
        case Qt::Key_Up: index = std::max(current_ - 1, 0); break;
        case Qt::Key_Down: index = std::min(current_ + 1, Count() - 1); break;
        case Qt::Key_Home: index = 0; break;
        case Qt::Key_End: index = Count() - 1; break;
        default: return QWidget::keyPressEvent(e);
    }
    // At an end of the list the index comes out unchanged, as Up at 0 gives max(-1, 0) = 0, and
    // nothing is reported. End on an empty list gives -1 and is dropped.
    if (index >= 0 && index != current_) OnPopupSelect(index);
}

void VComboBox::focusInEvent(QFocusEvent* e) {
    // paintEvent draws the highlight by hasFocus(), so both focus changes need a repaint.
    update();
    QWidget::focusInEvent(e);
}

void VComboBox::focusOutEvent(QFocusEvent* e) {
    update();
    QWidget::focusOutEvent(e);
}

void VComboBox::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) {
        // Otherwise an open list could still offer choices for a disabled field.
        if (!isEnabled()) popup_->hide();
        update();
    }
    QWidget::changeEvent(e);
}
