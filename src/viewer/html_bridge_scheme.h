#pragma once
// The transport of the script bridge. Every page of a bridge container gets a script at
// document creation that replaces window.external with a Proxy: any name read from it is
// a function whose call makes a synchronous request to the custom scheme. The scheme's
// handler runs on the UI thread, calls the registry and answers JSON data, so the page
// gets the result synchronously while the UI thread never waits for the page.
//
// Only the injected script knows this run's random token; the handler answers nothing to a
// request without it (pages of other views, links, frames, or scripts that try the scheme
// themselves), and the scheme is installed only in the containers' own profile.
#include <QString>

class QWebEngineProfile;

namespace viewer {

inline constexpr char kBridgeScheme[] = "webpane-bridge";

// Declares the scheme to the web engine; must run before the QApplication is made.
void RegisterBridgeScheme();

// Installs the scheme's handler in the containers' profile.
void InstallBridgeScheme(QWebEngineProfile* profile);

// The script that gives pages window.external.
QString BridgeScript();

}  // namespace viewer
