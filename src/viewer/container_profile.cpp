/*
 * Creates the web engine profile on first use and keeps a small file of zoom factors beside its
 * data. MakeProfile asks UserProfileFolder for a private folder: with one, the profile is stored
 * on disk and the zoom file gets its path; without one, the profile is in memory and no zoom path
 * is set, which makes SiteZoom answer 1 and RememberSiteZoom do nothing. The base folder, zoom
 * path and profile pointer are function-local statics shared by these functions.
 */
#include "viewer/container_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include <QCoreApplication>
#include <QSettings>
#include <QUrl>
#include <QWebEngineProfile>

#include "platform/data_folder.h"
#include "shell/log_writer.h"
#include "viewer/download_handler.h"
#include "viewer/request_file.h"

namespace viewer {

namespace {

std::wstring& ProfileBase() {
    static std::wstring base;
    return base;
}

// "profile/<uid>/" below the base, entered without following links; the user's own folder
// is made 0700 and must be this user's and closed to everyone else.
std::optional<QString> UserProfileFolder() {
    // The base has to end in a slash, because the returned path appends "profile/" to it directly.
    const std::wstring base = ProfileBase().empty() ? WebpaneDataDir() : ProfileBase();
    const platform::Folder profiles = platform::Folder::OpenBelow(base, L"profile/", true);
    if (!profiles.IsOpen()) return std::nullopt;
    const std::string user = std::to_string(geteuid());
    // A folder left by an earlier run is fine here; mkdirat does not change its mode, so the check
    // below decides whether it is used.
    if (mkdirat(profiles.Fd(), user.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    const platform::Folder own = profiles.Sub(std::wstring(user.begin(), user.end()), false);
    // Looks at the opened folder itself. Any group or other bit refuses it: 0750 & 077 is 050,
    // while 0700 gives 0.
    struct stat st {};
    if (!own.IsOpen() || fstat(own.Fd(), &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
        return std::nullopt;
    return QString::fromStdWString(base) + QStringLiteral("profile/") + QString::fromStdString(user) + u'/';
}

QString& ZoomFile() {
    static QString file;
    return file;
}

// Pages of one scheme, host and port share a zoom: https, host h and port 8443 give
// "https/h/8443". An address without a port gets -1.
QString SiteKey(const QUrl& url) {
    return url.scheme() + u'/' + url.host() + u'/' + QString::number(url.port());
}

QWebEngineProfile*& TheProfile() {
    static QWebEngineProfile* profile = nullptr;
    return profile;
}

QWebEngineProfile* MakeProfile() {
    QWebEngineProfile* p = nullptr;
    if (const auto folder = UserProfileFolder()) {
        // A profile made with a name can store to disk; the one made without a name below stays in
        // memory.
        p = new QWebEngineProfile(QStringLiteral("webpane"), QCoreApplication::instance());
        p->setPersistentStoragePath(*folder + QStringLiteral("storage"));
        p->setCachePath(*folder + QStringLiteral("cache"));
        p->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        p->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        ZoomFile() = *folder + QStringLiteral("zoom.ini");
    } else {
        LogWriter::Instance().WriteMessage(L"[ContainerProfile]No profile folder: nothing is kept after this run");
        p = new QWebEngineProfile(QCoreApplication::instance());
    }
    InstallDownloadHandler(p);
    return p;
}

}  // namespace

void SetProfileBase(const std::wstring& dir) { ProfileBase() = dir; }

QWebEngineProfile* ContainerProfile() {
    if (!TheProfile()) TheProfile() = MakeProfile();
    return TheProfile();
}

void ReleaseContainerProfile() {
    delete TheProfile();
    TheProfile() = nullptr;
}

double SiteZoom(const QUrl& url) {
    if (ZoomFile().isEmpty() || url.host().isEmpty()) return 1.0;
    const double factor = QSettings(ZoomFile(), QSettings::IniFormat).value(SiteKey(url), 1.0).toDouble();
    // A stored text that is no number reads as 0 and so falls back to 1.
    return factor > 0 ? factor : 1.0;
}

void RememberSiteZoom(const QUrl& url, double factor) {
    if (ZoomFile().isEmpty() || url.host().isEmpty()) return;
    QSettings zoom(ZoomFile(), QSettings::IniFormat);
    // 1.0 is what SiteZoom answers without an entry, so none is kept. The exact comparison holds
    // because NextZoom returns the literal 1.0.
    if (factor == 1.0) zoom.remove(SiteKey(url));
    else zoom.setValue(SiteKey(url), factor);
}

}  // namespace viewer
