#pragma once
// The containers' web profile: kept on disk per user, so a web console that remembers its
// login (cookies, storage, the cache, the zoom of each site) finds it again at the next
// start. It lives in "profile/<user id>/" of Webpane's data folder, a folder only its user
// may enter; when that cannot be had the profile is kept in memory for this run only.
#include <string>

#include <QString>

class QUrl;
class QWebEngineProfile;

namespace viewer {

// Where the profile's "profile/" folder is made instead of Webpane's data folder (the
// tests' own folders); before the first ContainerProfile() only.
void SetProfileBase(const std::wstring& dir);

// The profile (made on first use, lives with the application), with the download handling
// installed.
QWebEngineProfile* ContainerProfile();

// Writes out and lets go of the profile, once its pages are gone: the engine keeps cookies
// in memory for a while, and writes them when its profile goes before the application.
void ReleaseContainerProfile();

// The zoom a site was last shown with (1 when none), and remembering it.
double SiteZoom(const QUrl& url);
void RememberSiteZoom(const QUrl& url, double factor);

}  // namespace viewer
