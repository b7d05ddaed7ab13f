#pragma once
// CContainerPage: the web page of a container, held against pages that try to trap or abuse
// the window. Script dialogs never block the window (its close always works), show the
// page's origin, and after three in a row the page's further dialogs are answered at once.
// A new window needs a user's click or key press, one per press, and then goes to the
// system's handler; mail addresses go without their query, other schemes nowhere.
#include <QPointer>
#include <QWebEnginePage>

class QDialog;
class QEventLoop;

namespace viewer {

class CContainerPage : public QWebEnginePage {
public:
    CContainerPage(QWebEngineProfile* profile, QObject* parent);
    ~CContainerPage() override;

    // The window is going: the open dialog ends and no further one shows.
    void EndDialogs();
    // Runs a dialog of the page's window without blocking the window.
    // Its result; rejected when the window went meanwhile.
    int RunDialog(QDialog* dialog);
    // The view that shows the page (dialogs are its children).
    QWidget* Owner() const;
    // A press of the user in the view: the next new-window request may open.
    void NoteUserInput() { gestureUnused_ = true; }

    // The address handed to the system for a new window: web addresses as they are, mail
    // addresses without their query; empty for anything else.
    static QString AddressForSystem(const QUrl& url);

protected:
    void javaScriptAlert(const QUrl& origin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& defaultValue,
                          QString* result) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    // Whether the page may show one more dialog (counts it).
    bool MayShowDialog();
    void DialogClosed();
    void OnNewWindow(const QUrl& url, bool userInitiated);

    QPointer<QEventLoop> dialogLoop_;
    QPointer<QDialog> dialog_;
    bool ending_ = false;
    bool gestureUnused_ = false;
    int dialogsInARow_ = 0;
    bool dialogsSuppressed_ = false;
    qint64 lastDialogClosedMs_ = 0;
};

}  // namespace viewer
