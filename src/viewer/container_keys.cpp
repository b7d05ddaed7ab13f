// What a browser window's keys and context menu do in a container: F5 reloads, Ctrl+plus,
// minus and 0 zoom (remembered per site), Ctrl+F finds in the page, Escape stops a page
// that is loading (or ends the search); the context menu copies, and pastes into fields.
#include <algorithm>
#include <array>

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineView>

#include "viewer/container_page.h"
#include "viewer/container_profile.h"
#include "viewer/container_strip.h"
#include "viewer/wh_html_container_window.h"

namespace viewer {

namespace {

// Must stay in ascending order, since NextZoom searches it by bisection; its first and last
// entries are the limits of the zoom.
constexpr std::array<double, 15> kZoomSteps{0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0,
                                             1.1,  1.25, 1.5, 1.75, 2.0,  2.5, 3.0};

// Gives the step next to `now`, which need not be a step itself: 1.05 goes up to 1.1 and down to
// 1.0. The 0.001 absorbs rounding in the factor the page reports, so 1.0 read back slightly off
// still moves to 1.1 or 0.9 instead of landing on itself.
double NextZoom(double now, int direction) {
    if (direction == 0) return 1.0;
    if (direction > 0) {
        auto it = std::upper_bound(kZoomSteps.begin(), kZoomSteps.end(), now + 0.001);
        return it == kZoomSteps.end() ? kZoomSteps.back() : *it;
    }
    auto it = std::lower_bound(kZoomSteps.begin(), kZoomSteps.end(), now - 0.001);
    // At or below the lowest step there is no entry before `it`, so the step stays 0.25.
    return it == kZoomSteps.begin() ? kZoomSteps.front() : *(it - 1);
}

}  // namespace

QShortcut* CWHHtmlContainerWindow::AddKey(const QKeySequence& keys, std::function<void()> action) {
    auto* shortcut = new QShortcut(keys, this);
    // The keys work while the focus is in the window or a child of it, such as the view or the
    // search field, and not in other windows.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, this, std::move(action));
    return shortcut;
}

void CWHHtmlContainerWindow::InstallKeys() {
    AddKey(Qt::Key_F5, [this] { page_->triggerAction(QWebEnginePage::Reload); });
    // On many keyboards plus is Shift with the equals key, so Ctrl+= zooms in without Shift.
    for (const auto& keys : {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)})
        AddKey(keys, [this] { Zoom(1); });
    AddKey(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { Zoom(-1); });
    AddKey(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { Zoom(0); });
    AddKey(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { strip_->ShowFind(); });
    // Escape belongs to the page unless something is to be stopped.
    QShortcut* escape = AddKey(Qt::Key_Escape, [this] {
        // An open search is ended before a load is stopped, so with both under way the first
        // Escape closes the search and the load goes on.
        if (strip_->FindShown()) {
            strip_->HideFind();
            browser_->setFocus();
        } else {
            page_->triggerAction(QWebEnginePage::Stop);
        }
    });
    // A disabled shortcut lets the key through to the page.
    auto updateEscape = [this, escape] { escape->setEnabled(loading_ || strip_->FindShown()); };
    updateEscape();
    // The shortcut is the context object, so these connections end with it and updateEscape is not
    // called by them on a deleted shortcut.
    QObject::connect(page_, &QWebEnginePage::loadStarted, escape, [this, updateEscape] {
        loading_ = true;
        updateEscape();
    });
    QObject::connect(page_, &QWebEnginePage::loadFinished, escape, [this, updateEscape](bool ok) {
        loading_ = false;
        updateEscape();
        // A failed load leaves the current factor alone.
        if (ok) page_->setZoomFactor(SiteZoom(page_->url()));
    });
    strip_->onVisibilityChanged = [this, updateEscape] {
        updateEscape();
        LayOut();
    };
    strip_->onFind = [this](const QString& text, bool backward) {
        page_->findText(text, backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
    };

    // The view then emits a signal instead of opening its own menu.
    browser_->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(browser_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { ShowContextMenu(pos); });
}

void CWHHtmlContainerWindow::Zoom(int direction) {
    const double factor = NextZoom(page_->zoomFactor(), direction);
    page_->setZoomFactor(factor);
    // After Ctrl+0 the factor is exactly 1.0, which drops the site's entry instead of storing it.
    RememberSiteZoom(page_->url(), factor);
}

void CWHHtmlContainerWindow::ShowContextMenu(const QPoint& pos) {
    const QWebEngineContextMenuRequest* request = browser_->lastContextMenuRequest();
    if (!request) return;
    auto* menu = new QMenu(browser_);
    // popup() returns while the menu is still open, so the menu lives on the heap and deletes
    // itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto add = [&](QWebEnginePage::WebAction action, const QString& text) {
        // The action belongs to the page and is shared: the menu shows it without owning it, and
        // the new text stays on it.
        QAction* item = page_->action(action);
        item->setText(text);
        menu->addAction(item);
    };
    if (request->isContentEditable()) {
        add(QWebEnginePage::Cut, QStringLiteral("剪切"));
        add(QWebEnginePage::Copy, QStringLiteral("复制"));
        add(QWebEnginePage::Paste, QStringLiteral("粘贴"));
        menu->addSeparator();
        add(QWebEnginePage::SelectAll, QStringLiteral("全选"));
    } else if (!request->selectedText().isEmpty()) {
        add(QWebEnginePage::Copy, QStringLiteral("复制"));
    }
    if (request->linkUrl().isValid()) add(QWebEnginePage::CopyLinkToClipboard, QStringLiteral("复制链接地址"));
    // A menu that is not shown never closes, so WA_DeleteOnClose would not free it.
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(browser_->mapToGlobal(pos));
}

}  // namespace viewer
