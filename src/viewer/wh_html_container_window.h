#pragma once
// CWHHtmlContainerWindow: a child window that hosts a web view. Navigations start 500 ms
// after they are asked for (a later request within that time replaces the address), the
// view stays hidden — the area painted in the background color — until its first finished
// navigation, failures never show the engine's own error page, and the page is held to the
// rules of CContainerPage (dialogs, new windows, local files). CWHHtmlContainerWindow2 adds the
// script bridge: window.external in every page it loads.
#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

class QKeySequence;
class QShortcut;
class QWebEngineView;
class QWebEnginePage;

namespace viewer {

class CContainerPage;
class CContainerStrip;

// What the owner hears about the page address: both receive the container's control id.
class IWHHtmlContainerWindowCallback {
public:
    virtual ~IWHHtmlContainerWindowCallback() = default;
    virtual void OnNavigateComplete(int controlId) = 0;
    virtual void OnNavigateError(int controlId) = 0;
};

class CWHHtmlContainerWindow : public QWidget {
public:
    static constexpr int kNavigateDelayMs = 500;

    CWHHtmlContainerWindow();
    ~CWHHtmlContainerWindow() override;

    // Makes the window a child of `parent` with the control id; answers it, or null.
    QWidget* Create(QWidget* parent, int controlId, bool visible, QColor background = Qt::white);
    // Opens the start page at once when one is set, stores the addresses given (null keeps
    // the stored one) and arms the delayed navigation to the page address.
    void Navigate(const wchar_t* pageAddress, const wchar_t* errorPageAddress = nullptr);

    void SetCallback(IWHHtmlContainerWindowCallback* callback) { callback_ = callback; }
    void SetStartPage(const std::wstring& address) { startPage_ = address; }
    const std::wstring& PageAddress() const { return pageAddress_; }
    const std::wstring& ErrorPageAddress() const { return errorPage_; }
    int ControlId() const { return controlId_; }
    // The web view, and whether it shows (from the first finished navigation on).
    QWebEngineView* Browser() const { return browser_; }
    bool PageShown() const { return pageShown_; }
    // The window is closing: a dialog of the page ends, and no further one shows.
    void EndDialogs();
    // The bar for the search and the downloads.
    CContainerStrip* Strip() const { return strip_; }

protected:
    // The bridge variant installs its script here, before anything loads.
    virtual void SetUpPage(QWebEnginePage*) {}
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MakeBrowser();
    void InstallKeys();
    QShortcut* AddKey(const QKeySequence& keys, std::function<void()> action);
    // One zoom step up (1), down (-1) or back to 100 % (0), remembered for the site.
    void Zoom(int direction);
    void ShowContextMenu(const QPoint& pos);
    // The page above the strip (when it shows), once the first page has arrived.
    void LayOut();
    void Open(const std::wstring& address);
    void OnLoadFinished(bool ok, const std::wstring& address);

    IWHHtmlContainerWindowCallback* callback_ = nullptr;
    QWebEngineView* browser_ = nullptr;
    QPointer<CContainerPage> page_;
    CContainerStrip* strip_ = nullptr;
    bool loading_ = false;
    std::wstring pageAddress_;
    std::wstring errorPage_;
    std::wstring startPage_;
    QColor background_ = Qt::white;
    int controlId_ = 0;
    bool pageShown_ = false;
    QTimer pageTimer_;
    QTimer errorTimer_;
};

class CWHHtmlContainerWindow2 : public CWHHtmlContainerWindow {
protected:
    void SetUpPage(QWebEnginePage* page) override;
};

}  // namespace viewer
