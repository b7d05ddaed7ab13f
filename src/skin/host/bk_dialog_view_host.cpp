// What the host offers its elements and its dialog: notifications, real child windows
// found by control id, tips, cursors, links and work posted from other threads.
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>
#include <QVariant>

#include "skin/host/bk_dialog_view.h"
#include "skin/host/bk_post.h"

namespace skin {

namespace {
constexpr char kControlIdProperty[] = "bkControlId";
}

void CBkDialogView::SetControlId(QWidget* widget, int controlId) {
    widget->setProperty(kControlIdProperty, controlId);
}

QWidget* CBkDialogView::RealWindow(int controlId) const {
    for (QWidget* w : findChildren<QWidget*>()) {
        QVariant v = w->property(kControlIdProperty);
        if (v.isValid() && v.toInt() == controlId) return w;
    }
    return nullptr;
}

LRESULT CBkDialogView::Notify(int, BkNotify& record) {
    if (record.code == BkNotifyInvalidateRect) {
        RedrawRect(record.rect);
        return 0;
    }
    return sink_ ? sink_->OnBkNotify(record) : 0;
}

LRESULT CBkDialogView::NotifyElement(int code, const CBkWindow* element) {
    BkNotify nm;
    nm.hwndFrom = this;
    nm.idFrom = options_.senderId;
    nm.code = code;
    if (element) {
        nm.handle = element->Handle();
        nm.elementId = element->Id();
        if (code == BkNotifyClick || code == BkNotifyLButtonDblClk) nm.name = element->ElementName();
    }
    return sink_ ? sink_->OnBkNotify(nm) : 0;
}

void CBkDialogView::ClickButton(int elementId) {
    BkNotify nm;
    nm.hwndFrom = this;
    nm.idFrom = options_.senderId;
    nm.code = BkNotifyClick;
    nm.elementId = elementId;
    if (sink_) sink_->OnBkNotify(nm);
}

LRESULT CBkDialogView::NotifyParent(int, BkNotify& record) {
    // This widget is view and frame in one: its parent is the dialog itself.
    return sink_ ? sink_->OnBkNotify(record) : 0;
}

void CBkDialogView::ShowRealWindow(int controlId, bool show) {
    if (QWidget* w = RealWindow(controlId)) w->setVisible(show);
}

bool CBkDialogView::IsRealWindowVisible(int controlId) const {
    QWidget* w = RealWindow(controlId);
    return w && w->isVisible();
}

void CBkDialogView::MoveRealWindow(int controlId, const Rect& rect) {
    if (QWidget* w = RealWindow(controlId)) w->setGeometry(rect.ToQRect());
}

void CBkDialogView::InvalidateRealWindow(int controlId) {
    if (QWidget* w = RealWindow(controlId)) w->update();
}

void CBkDialogView::UpdateRealWindow(int controlId) {
    if (QWidget* w = RealWindow(controlId)) w->repaint();
}

void CBkDialogView::DestroyRealWindow(int controlId) {
    QWidget* w = RealWindow(controlId);
    if (!w) return;
    // The element may go away inside an event of this very window: it is hidden and loses its
    // id now (a new element with the same id must not find it) and is deleted once that
    // event is over.
    w->hide();
    w->setProperty(kControlIdProperty, QVariant());
    w->deleteLater();
}

void CBkDialogView::SetElementTip(BkElementHandle element, const std::wstring& tip) {
    tips_[element] = tip;
    if (element == hover_) UpdateTip(Lookup(element));
}

void CBkDialogView::ClearElementTip(BkElementHandle element) {
    tips_.erase(element);
    if (element == hover_) UpdateTip(Lookup(element));
}

std::wstring CBkDialogView::TipFor(const CBkWindow* element) const {
    if (!element) return {};
    auto it = tips_.find(element->Handle());
    return it != tips_.end() ? it->second : element->TipText();
}

void CBkDialogView::PostToUi(std::function<void()> work) {
    PostToWindow(this, std::move(work));
}

void CBkDialogView::SetCursor(int cursorId) {
    setCursor(cursorId == IDC_HAND ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool CBkDialogView::OpenLink(const std::wstring& href) {
    const QUrl url(QString::fromStdWString(href));
    const QString scheme = url.scheme().toLower();
    // Links in the art are web pages and mail addresses; nothing else is handed to the system.
    if (!url.isValid() || (scheme != "http" && scheme != "https" && scheme != "mailto")) return false;
    if (QDesktopServices::openUrl(url)) return true;
    // A platform without a desktop (offscreen, a bare X server) has no URL service: hand the
    // address to the desktop's opener directly, as one argument, never through a shell.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

}  // namespace skin
