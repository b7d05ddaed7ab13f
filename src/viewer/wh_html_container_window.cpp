#include "viewer/wh_html_container_window.h"

#include <QApplication>
#include <QInputEvent>
#include <QPainter>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "skin/host/bk_dialog_view.h"
#include "viewer/container_page.h"
#include "viewer/container_profile.h"
#include "viewer/container_strip.h"
#include "viewer/html_bridge_script.h"

namespace viewer {

CWHHtmlContainerWindow::CWHHtmlContainerWindow() {
    for (QTimer* t : {&pageTimer_, &errorTimer_}) {
        t->setSingleShot(true);
        t->setInterval(kNavigateDelayMs);
    }
    QObject::connect(&pageTimer_, &QTimer::timeout, this, [this] { Open(pageAddress_); });
    QObject::connect(&errorTimer_, &QTimer::timeout, this, [this] { Open(errorPage_); });
}

CWHHtmlContainerWindow::~CWHHtmlContainerWindow() {
    // The page goes before its profile's users: the view deletes it with itself.
    delete browser_;
}

QWidget* CWHHtmlContainerWindow::Create(QWidget* parent, int controlId, bool visible, QColor background) {
    if (browser_) return nullptr;
    setParent(parent);
    controlId_ = controlId;
    background_ = background;
    skin::CBkDialogView::SetControlId(this, controlId);
    MakeBrowser();
    setVisible(visible);
    return this;
}

void CWHHtmlContainerWindow::MakeBrowser() {
    browser_ = new QWebEngineView(this);
    page_ = new CContainerPage(ContainerProfile(), browser_);
    auto* page = page_.data();
    SetUpPage(page);
    browser_->setPage(page);
    browser_->setAcceptDrops(false);
    // Hidden by having no size rather than by hiding it: a hidden web view would make the
    // top-level window be created again (with another surface) when it first shows.
    browser_->setGeometry(0, 0, 0, 0);

    // The loading record names the address that finished or failed, also when a failure
    // leaves the page at its previous address.
    QObject::connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
            info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            OnLoadFinished(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus,
                           info.url().toString().toStdWString());
    });
    strip_ = new CContainerStrip(this);
    InstallKeys();
    // A press in the view is what lets the page open one new window.
    qApp->installEventFilter(this);
}

void CWHHtmlContainerWindow::LayOut() {
    if (!browser_ || !pageShown_) return;
    const int stripHeight = !strip_->isHidden() ? CContainerStrip::kHeight : 0;
    browser_->setGeometry(0, 0, width(), height() - stripHeight);
    strip_->setGeometry(0, height() - stripHeight, width(), stripHeight);
}

bool CWHHtmlContainerWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::KeyPress) && page_ && browser_ &&
        watched->isWidgetType() && browser_->isAncestorOf(static_cast<QWidget*>(watched)) &&
        static_cast<QInputEvent*>(event)->spontaneous())
        page_->NoteUserInput();
    return QWidget::eventFilter(watched, event);
}

void CWHHtmlContainerWindow::EndDialogs() {
    if (page_) page_->EndDialogs();
}

void CWHHtmlContainerWindow::Navigate(const wchar_t* pageAddress, const wchar_t* errorPageAddress) {
    if (!startPage_.empty()) Open(startPage_);
    if (errorPageAddress) errorPage_ = errorPageAddress;
    if (pageAddress) pageAddress_ = pageAddress;
    pageTimer_.start();
}

void CWHHtmlContainerWindow::Open(const std::wstring& address) {
    if (!browser_ || address.empty()) return;
    const QUrl url(QString::fromStdWString(address));
    QWebEngineHttpRequest request(url);
    if (url.scheme() == "http" || url.scheme() == "https") {
        // The page is shown as it is now, never from the cache.
        request.setHeader("Cache-Control", "no-cache");
        request.setHeader("Pragma", "no-cache");
    }
    browser_->page()->load(request);
}

void CWHHtmlContainerWindow::OnLoadFinished(bool ok, const std::wstring& address) {
    const bool isPage = address == pageAddress_;
    if (!ok) {
        if (!errorPage_.empty() && isPage) errorTimer_.start();
        if (isPage && callback_) callback_->OnNavigateError(controlId_);
        return;
    }
    if (!pageShown_) {
        pageShown_ = true;
        LayOut();
        update();
        browser_->setFocus();
    }
    if (isPage && callback_) callback_->OnNavigateComplete(controlId_);
}

void CWHHtmlContainerWindow::paintEvent(QPaintEvent*) {
    if (pageShown_) return;
    QPainter p(this);
    p.fillRect(rect(), background_);
}

void CWHHtmlContainerWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    LayOut();
}

void CWHHtmlContainerWindow2::SetUpPage(QWebEnginePage* page) {
    QWebEngineScript script;
    script.setName(QStringLiteral("webpane-external"));
    script.setSourceCode(BridgeScript());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // Page scripts must see it: the main world, and every frame of the page.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    page->scripts().insert(script);
}

}  // namespace viewer
