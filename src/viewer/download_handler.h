#pragma once
// Downloads of the containers' pages: the user is asked where to save (the download folder
// first), the container's strip shows the progress, then that the file is there or why not.
// One question at a time: a page that asks for download after download while one question
// is open gets nothing.
class QWebEngineProfile;

namespace viewer {

void InstallDownloadHandler(QWebEngineProfile* profile);

}  // namespace viewer
