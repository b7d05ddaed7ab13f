#pragma once
// What Webpane is asked to show, and the registry value it leaves for the browser.
#include <string>

namespace viewer {

// Where Webpane keeps Webpane.ini and its log: "webpane/" of an installation's data folder,
// else its own folder.
std::wstring WebpaneDataDir();

// "Webpane.ini" [URLInfo] "ClientRequest" in Webpane's data folder: at most 2047
// characters, "about:blank" when missing.
std::wstring ReadClientRequest(const std::wstring& dataDir);

// The browser emulation value for this program under the FeatureControl key, written only
// when that key exists (it is never created); failures are ignored.
void WriteBrowserEmulation();

}  // namespace viewer
