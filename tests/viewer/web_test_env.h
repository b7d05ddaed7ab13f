#pragma once
// The environment of the web container tests: one application on the harness's X server,
// a stand-in xdg-open on PATH that records the addresses it is given, and helpers that wait
// for the page while the event loop runs.
#include <chrono>
#include <functional>
#include <string>

#include <QString>
#include <QVariant>

class QWebEnginePage;

namespace webtest {

// Runs the event loop until pred() holds or the time is up.
bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(15));
// Runs a script in the page's main world and answers its value (invalid on time-out).
QVariant RunJs(QWebEnginePage* page, const QString& script);
// The addresses the stand-in xdg-open was asked to open, one per line.
std::string OpenedAddresses();

}  // namespace webtest
