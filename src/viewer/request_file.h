#pragma once
// What Webpane is asked to show, and the registry value it leaves for the browser.
#include <string>

namespace viewer {

// "Webpane.ini" [URLInfo] "ClientRequest" in the program's folder: at most 2047
// characters, "about:blank" when missing.
std::wstring ReadClientRequest(const std::wstring& moduleDir);

// The browser emulation value for this program under the FeatureControl key, written only
// when that key exists (it is never created); failures are ignored.
void WriteBrowserEmulation();

}  // namespace viewer
