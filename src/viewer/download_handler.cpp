/*
 * Decides on each download a profile announces: asks the user for a target through the page's own
 * dialog, then cancels or accepts, and follows an accepted one to its end. Progress goes to the
 * strip of the container that shows the page, results to the strip and the log. While one question
 * is open, further requests are cancelled.
 */
#include "viewer/download_handler.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "shell/log_writer.h"
#include "viewer/container_page.h"
#include "viewer/container_strip.h"
#include "viewer/wh_html_container_window.h"

namespace viewer {

namespace {

void Log(const QString& message) { LogWriter::Instance().WriteMessage(L"[CWHHtmlContainerWindow]" + message.toStdWString()); }

// Goes from page to view to the view's parent, and gives null when a link is missing or the parent
// is not a container; Follow then only logs.
CContainerStrip* StripOf(QWebEnginePage* page) {
    QWebEngineView* view = page ? QWebEngineView::forPage(page) : nullptr;
    auto* container = view ? dynamic_cast<CWHHtmlContainerWindow*>(view->parentWidget()) : nullptr;
    return container ? container->Strip() : nullptr;
}

// Asks where to save; empty when the user declines.
QString AskWhere(CContainerPage* page, const QString& suggested) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // The download folder may be unset or not exist on disk; the home folder stands in for it.
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    QFileDialog dialog(page->Owner(), QStringLiteral("保存文件"), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The same look on every desktop, and a dialog that the window's close can end.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Only the last part of the suggested name is used, so "a/b/report.pdf" proposes "report.pdf"
    // in the chosen folder.
    dialog.selectFile(QDir(folder).filePath(QFileInfo(suggested).fileName()));
    // RunDialog also answers Rejected when the window goes while the dialog is open, so that
    // counts as declining.
    if (page->RunDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

void Follow(QWebEngineDownloadRequest* download) {
    // The container can close before the download ends; the QPointer then turns null and the
    // lambdas skip the strip.
    QPointer<CContainerStrip> strip = StripOf(download->page());
    const QString name = download->downloadFileName();
    const QString path = QDir(download->downloadDirectory()).filePath(name);
    auto progress = [download, strip, name] {
        if (strip) strip->ShowProgress(name, download->receivedBytes(), download->totalBytes());
    };
    // With the download as context the connection ends with it, so the raw pointer captured in the
    // lambda is not used afterwards.
    QObject::connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, download, progress);
    QObject::connect(download, &QWebEngineDownloadRequest::stateChanged, download,
                     [download, strip, name, path](QWebEngineDownloadRequest::DownloadState state) {
        // Other states, such as the change to in progress, need no message.
        if (state == QWebEngineDownloadRequest::DownloadCompleted) {
            Log(QStringLiteral("Downloaded: ") + path);
            if (strip) strip->ShowMessage(QStringLiteral("已下载 %1").arg(path));
        } else if (state == QWebEngineDownloadRequest::DownloadInterrupted ||
                   state == QWebEngineDownloadRequest::DownloadCancelled) {
            const QString why = download->interruptReasonString();
            Log(QStringLiteral("Download failed: ") + path + QStringLiteral(": ") + why);
            if (strip) strip->ShowMessage(QStringLiteral("下载失败 %1：%2").arg(name, why));
        }
    });
    // Shows the download at once, before the first bytes are reported.
    progress();
}

}  // namespace

void InstallDownloadHandler(QWebEngineProfile* profile) {
    // RunDialog runs an event loop, so this handler can be entered again while the dialog is open.
    // The flag makes such a request cancel itself instead of stacking a second dialog.
    static bool asking = false;
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile, [](QWebEngineDownloadRequest* download) {
        auto* page = dynamic_cast<CContainerPage*>(download->page());
        if (!page || asking) {
            Log(QStringLiteral("Download not asked for: ") + download->url().toString());
            download->cancel();
            return;
        }
        asking = true;
        const QString target = AskWhere(page, download->suggestedFileName());
        asking = false;
        if (target.isEmpty()) {
            download->cancel();
            return;
        }
        const QFileInfo info(target);
        // Folder and name have to be set before accept(), which starts the transfer to them;
        // Follow then reads them back for its messages.
        download->setDownloadDirectory(info.absolutePath());
        download->setDownloadFileName(info.fileName());
        download->accept();
        Follow(download);
    });
}

}  // namespace viewer
