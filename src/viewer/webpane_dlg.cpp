/*
 * Creates the hidden browser window and sends it to the stored address once. Init has to come
 * before Show, which without a browser only writes the log line.
 */
#include "viewer/webpane_dlg.h"

#include "shell/log_writer.h"
#include "viewer/request_file.h"

namespace viewer {

void WebpaneDlg::Init(QWidget* parent, int controlId, const std::wstring& address, const std::wstring& fallback) {
    WriteBrowserEmulation();
    address_ = address;
    fallback_ = fallback;
    auto* browser = new CWebBrowserExternal;
    // On success the parent window owns the browser; otherwise it is deleted here.
    if (browser->Create(parent, controlId, false, Qt::white)) browser_ = browser;
    else delete browser;
}

void WebpaneDlg::Show() {
    LogWriter::Instance().WriteMessage(L"[WebpaneDlg::Show]Url: " + address_);
    if (shown_ || !browser_) return;
    browser_->Navigate(address_.c_str(), nullptr);
    shown_ = 1;
}

}  // namespace viewer
