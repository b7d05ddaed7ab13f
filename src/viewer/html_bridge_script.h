#pragma once
// The transport of the script bridge. Every page of a bridge container gets a script at
// document creation that replaces window.external with a Proxy: any name read from it is
// a function whose call asks the program synchronously through the page's prompt, which
// the container answers on the UI thread without showing anything: the registry runs the
// call and the answer is JSON data. The engine's prompt is its fastest synchronous way
// from a page to the program (a synchronous request to a custom scheme costs several times
// as much).
//
// Only the injected script knows this run's random token: a prompt without it is an
// ordinary prompt. The script keeps the prompt function and everything else it needs from
// before any page script runs, and answers only the page itself and frames of its origin.
#include <optional>

#include <QString>

namespace viewer {

// The script that gives pages window.external.
QString BridgeScript();

// The answer to a prompt that is a call of the bridge (JSON text), or nothing when the
// prompt is not one.
std::optional<QString> AnswerBridgeCall(const QString& message);

}  // namespace viewer
