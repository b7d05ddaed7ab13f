#include "viewer/container_page.h"

#include <QDateTime>
#include <QEventLoop>
#include <QInputDialog>
#include <QMessageBox>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "shell/log_writer.h"
#include "skin/host/bk_dialog_view.h"
#include "viewer/html_bridge_script.h"

namespace viewer {

namespace {

// Dialogs that follow each other this closely count as one run of dialogs.
constexpr qint64 kInARowMs = 2000;
constexpr int kDialogsBeforeSuppressing = 3;

void Log(const QString& message) { LogWriter::Instance().WriteMessage(L"[CWHHtmlContainerWindow]" + message.toStdWString()); }

QString OriginTitle(const QUrl& origin) {
    const QString text = origin.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery);
    return text.isEmpty() ? QStringLiteral("about:blank") : text;
}

}  // namespace

CContainerPage::CContainerPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    QWebEngineSettings* s = settings();
    // A failure keeps what the area showed; the engine's error page never appears.
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    // A local page may show itself, never read other local files (nor remote addresses).
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // Another scheme than the engine's own reaches the program only from a user's click
    // (acceptNavigationRequest then decides); from a script never.
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);

    QObject::connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        OnNewWindow(request.requestedUrl(), request.isUserInitiated());
    });
    // A new document starts with its own dialogs.
    QObject::connect(this, &QWebEnginePage::loadStarted, this, [this] {
        dialogsInARow_ = 0;
        dialogsSuppressed_ = false;
    });
}

CContainerPage::~CContainerPage() { EndDialogs(); }

QString CContainerPage::AddressForSystem(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == "http" || scheme == "https") return url.toString(QUrl::FullyEncoded);
    // A query of a mail address can ask the mail program to attach a local file.
    if (scheme == "mailto") return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::FullyEncoded);
    return {};
}

void CContainerPage::OnNewWindow(const QUrl& url, bool userInitiated) {
    const QString address = AddressForSystem(url);
    if (!userInitiated || !gestureUnused_) {
        Log(QStringLiteral("New window without a user action dropped: ") + url.toString());
        return;
    }
    gestureUnused_ = false;
    if (address.isEmpty()) {
        Log(QStringLiteral("New window of another scheme dropped: ") + url.toString());
        return;
    }
    skin::CBkDialogView::OpenLink(address.toStdWString());
}

bool CContainerPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    static const QStringList kEngineSchemes{"http", "https", "file", "about", "data", "blob"};
    const QString scheme = url.scheme().toLower();
    if (kEngineSchemes.contains(scheme)) return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    // Anything else would go to the system's opener as it is: a mail link goes to the mail
    // program the way a new window would, nothing else goes anywhere.
    if (scheme == "mailto" && type == NavigationTypeLinkClicked) OnNewWindow(url, true);
    else Log(QStringLiteral("Address of another scheme not opened: ") + url.toString());
    return false;
}

bool CContainerPage::MayShowDialog() {
    if (ending_ || dialogsSuppressed_) return false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    dialogsInARow_ = (dialogsInARow_ > 0 && now - lastDialogClosedMs_ < kInARowMs) ? dialogsInARow_ + 1 : 1;
    if (dialogsInARow_ > kDialogsBeforeSuppressing) {
        dialogsSuppressed_ = true;
        Log(QStringLiteral("Further dialogs of the page suppressed: ") + url().toString());
        return false;
    }
    return true;
}

QWidget* CContainerPage::Owner() const { return QWebEngineView::forPage(this); }

void CContainerPage::DialogClosed() { lastDialogClosedMs_ = QDateTime::currentMSecsSinceEpoch(); }

int CContainerPage::RunDialog(QDialog* dialog) {
    if (ending_) return QDialog::Rejected;
    // Not modal: a modal dialog would block the window's close, and a page that opens
    // dialog after dialog would keep the window forever.
    dialog->setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QObject::connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog_ = dialog;
    dialogLoop_ = &loop;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    loop.exec(QEventLoop::DialogExec);
    dialog->hide();
    return ending_ ? QDialog::Rejected : dialog->result();
}

void CContainerPage::EndDialogs() {
    ending_ = true;
    if (dialog_) dialog_->hide();
    if (dialogLoop_) dialogLoop_->quit();
}

void CContainerPage::javaScriptAlert(const QUrl& origin, const QString& message) {
    if (!MayShowDialog()) return;
    QMessageBox box(QMessageBox::NoIcon, OriginTitle(origin), message, QMessageBox::Ok, Owner());
    RunDialog(&box);
    DialogClosed();
}

bool CContainerPage::javaScriptConfirm(const QUrl& origin, const QString& message) {
    if (!MayShowDialog()) return false;
    QMessageBox box(QMessageBox::NoIcon, OriginTitle(origin), message, QMessageBox::Ok | QMessageBox::Cancel, Owner());
    const bool ok = RunDialog(&box) == QMessageBox::Ok;
    DialogClosed();
    return ok;
}

bool CContainerPage::javaScriptPrompt(const QUrl& origin, const QString& message, const QString& defaultValue,
                                      QString* result) {
    // A call of window.external: answered at once, never a dialog.
    if (auto answer = AnswerBridgeCall(message)) {
        if (result) *result = std::move(*answer);
        return true;
    }
    if (!MayShowDialog()) return false;
    QInputDialog box(Owner());
    box.setWindowTitle(OriginTitle(origin));
    box.setLabelText(message);
    box.setTextValue(defaultValue);
    const bool ok = RunDialog(&box) == QDialog::Accepted;
    if (ok && result) *result = box.textValue();
    DialogClosed();
    return ok;
}

}  // namespace viewer
