#include "mainwnd/dialogs/v_combo_box.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "mainwnd/dialogs/v_combo_box_pop_list.h"
#include "mainwnd/dialogs/v_edit.h"
#include "skin/host/bk_dialog_view.h"
#include "skin/style/bk_font_pool.h"

namespace {
constexpr int kInnerEditId = 1023;
constexpr int kTextIndent = 4;

// The arrow box at the right: as wide as the field is high, rounded down to a multiple of 3.
int ArrowBoxWidth(int height) { return height / 3 * 3; }
}  // namespace

VComboBox::VComboBox(QWidget* parent, int controlId, bool editable) : QWidget(parent), controlId_(controlId) {
    skin::CBkDialogView::SetControlId(this, controlId);
    setObjectName(QStringLiteral("VCOMBOBOX"));
    setFont(skin::BkFontPool::Instance().Get(0)->qfont);
    resize(width(), 23);  // the popup's row height until the layout sizes the field
    if (editable) {
        edit_ = new VEdit(this, kInnerEditId);
        edit_->setFrame(false);
        edit_->show();
    }
    popup_ = new VComboBoxPopList(this);
}

VComboBox::~VComboBox() = default;

bool VComboBox::AddItem(const QString& display, const QString& value) {
    for (const Item& item : items_)
        if (item.value.compare(value, Qt::CaseInsensitive) == 0 || item.display.compare(display, Qt::CaseInsensitive) == 0)
            return false;
    items_.push_back({value, display});
    return true;
}

void VComboBox::SetCurSel(int index) {
    if (index < 0 || index >= Count()) return;
    current_ = index;
    currentText_ = items_[index].display;
    if (edit_) edit_->setText(currentText_);
    update();
}

QString VComboBox::DisplayText(int index) const {
    return index >= 0 && index < Count() ? items_[index].display : QString();
}

bool VComboBox::IsPopupVisible() const { return popup_->isVisible(); }

void VComboBox::OnPopupSelect(int index, const QString& text) {
    current_ = index;
    currentText_ = text;
    if (onSelectionChanged) onSelectionChanged(controlId_, index);
    if (edit_) edit_->setText(text);
    update();
}

void VComboBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, Qt::white);
    const QColor line(isEnabled() ? kFrameColor : kDisabledColor);
    const int box = ArrowBoxWidth(r.height());
    const QRect textRect(kTextIndent, 0, r.width() - box - kTextIndent, r.height());
    if (edit_) {
        edit_->setGeometry(textRect.adjusted(0, 2, 0, -2));
    } else {
        p.setPen(isEnabled() ? QColor(0x333333) : QColor(kDisabledColor));
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, currentText_);
    }
    p.setPen(line);
    p.drawLine(r.width() - box, 0, r.width() - box, r.height() - 1);
    // The triangle points down, centred in the arrow box.
    const int cx = r.width() - box / 2 - 1, cy = r.height() / 2;
    const int half = std::max(3, box / 6);
    const QPoint tri[3] = {{cx - half, cy - half / 2}, {cx + half, cy - half / 2}, {cx, cy + half / 2 + 1}};
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(line);
    p.drawPolygon(tri, 3);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

void VComboBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && isEnabled()) {
        popup_->Open();
        return;
    }
    QWidget::mousePressEvent(e);
}

void VComboBox::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) {
        if (edit_) edit_->setEnabled(isEnabled());
        if (!isEnabled()) popup_->hide();
        update();
    }
    QWidget::changeEvent(e);
}
