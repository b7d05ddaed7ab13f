/*
 * Shows a search field, a message label and a progress bar in one row, and reports searches and
 * its own coming and going through two callbacks, which may be unset. There is no separate state:
 * the field's hidden flag and the label's text say whether the strip is needed. Code that changes
 * either calls UpdateVisibility afterwards, which compares them with what is shown.
 */
#include "viewer/container_strip.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>

namespace viewer {

CContainerStrip::CContainerStrip(QWidget* parent)
    : QWidget(parent),
      find_(new QLineEdit(this)),
      label_(new QLabel(this)),
      progress_(new QProgressBar(this)),
      close_(new QToolButton(this)) {
    setAutoFillBackground(true);
    setFixedHeight(kHeight);
    find_->setPlaceholderText(QStringLiteral("查找"));
    find_->setFixedWidth(260);
    find_->setClearButtonEnabled(true);
    progress_->setFixedWidth(200);
    progress_->setTextVisible(false);
    close_->setText(QStringLiteral("×"));
    close_->setAutoRaise(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 4, 2);
    row->addWidget(find_);
    row->addWidget(label_, 1);
    row->addWidget(progress_);
    row->addWidget(close_);
    // Hidden one by one, so that showing the strip for a message does not bring them up too.
    find_->hide();
    progress_->hide();
    hide();

    QObject::connect(find_, &QLineEdit::textChanged, this, [this](const QString& text) { if (onFind) onFind(text, false); });
    QObject::connect(find_, &QLineEdit::returnPressed, this, [this] {
        // returnPressed carries no modifiers, so Shift is read from the keyboard state.
        if (onFind) onFind(find_->text(), QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    });
    // Closes the strip whatever it shows. A running download is not cancelled, and its next
    // progress report brings the strip back.
    QObject::connect(close_, &QToolButton::clicked, this, [this] {
        HideFind();
        label_->clear();
        progress_->hide();
        UpdateVisibility();
    });
}

void CContainerStrip::ShowFind() {
    find_->show();
    // The strip comes up first, as a field inside a hidden parent cannot take the focus.
    UpdateVisibility();
    find_->setFocus();
    find_->selectAll();
}

void CContainerStrip::HideFind() {
    if (find_->isHidden()) return;
    find_->hide();
    if (onFind) onFind(QString(), false);
    UpdateVisibility();
}

// isHidden is the field's own flag; isVisible would also be false while the window is hidden.
bool CContainerStrip::FindShown() const { return !find_->isHidden(); }

void CContainerStrip::ShowProgress(const QString& name, qint64 received, qint64 total) {
    label_->setText(QStringLiteral("正在下载 %1").arg(name));
    // Thousandths keep large byte counts out of the bar's int range: 3 of 12 million bytes gives
    // 250. The range 0 to 0 shows a busy bar for an unknown total.
    progress_->setRange(0, total > 0 ? 1000 : 0);
    if (total > 0) progress_->setValue(static_cast<int>(received * 1000 / total));
    progress_->show();
    UpdateVisibility();
}

void CContainerStrip::ShowMessage(const QString& text) {
    label_->setText(text);
    progress_->hide();
    UpdateVisibility();
}

void CContainerStrip::UpdateVisibility() {
    const bool busy = !find_->isHidden() || !label_->text().isEmpty();
    // Without a change the callback stays silent, so repeated progress reports cause no new
    // layout.
    if (busy == !isHidden()) return;
    setVisible(busy);
    if (onVisibilityChanged) onVisibilityChanged();
}

}  // namespace viewer
