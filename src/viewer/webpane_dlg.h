#pragma once
// WebpaneDlg: the page area of Webpane's window — the browser window with its addresses.
#include <memory>
#include <string>

#include <QPointer>

#include "viewer/wh_html_container_window.h"

class QWidget;

namespace viewer {

class WebpaneDlg : public IWHHtmlContainerWindowCallback {
public:
    class CWebBrowserExternal : public CWHHtmlContainerWindow2 {};

    // Creates the browser window, hidden, as a child of `parent` with the control id.
    void Init(QWidget* parent, int controlId, const std::wstring& address, const std::wstring& fallback);
    // Logs the address; the first call starts the navigation to it.
    void Show();

    CWebBrowserExternal* Browser() const { return browser_.data(); }

    void OnNavigateComplete(int) override {}
    void OnNavigateError(int) override {}

private:
    std::wstring address_;
    std::wstring fallback_ = L"about:blank";
    QPointer<CWebBrowserExternal> browser_;  // owned by its parent window
    int shown_ = 0;
};

}  // namespace viewer
