/*
 * Carries calls from page script to the registry inside the text of a synchronous prompt and hands
 * the result back as the prompt's answer. The injected script sends a secret prefix followed by
 * the JSON of the name and its arguments; AnswerBridgeCall recognises the prefix, runs the named
 * entry and returns a JSON object that the script unpacks. Both sides take the prefix from
 * CallPrefix, which makes it once per process, so a script built earlier still matches.
 */
#include "viewer/html_bridge_script.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include "viewer/html_bridge_registry.h"

namespace viewer {

namespace {

// A prompt that is a bridge call starts with this, the token and a line break.
constexpr char16_t kMarker[] = u"\u0001webpane-external:";

// The random part is four numbers of eight padded hex digits, 32 characters in all. The closing
// line break marks where the JSON begins.
const QString& CallPrefix() {
    static const QString prefix = [] {
        QString t = QString::fromUtf16(kMarker);
        for (int i = 0; i < 4; ++i) t += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, u'0');
        return t + u'\n';
    }();
    return prefix;
}

// The script throws what stands under "e" and returns what stands under "j" or "v". A text of ok
// gives {"v":"ok"}; no result gives {}, which the page receives as undefined.
QString Answer(const BridgeCallResult& r) {
    if (r.status == BridgeCallStatus::InvalidArgument) return QStringLiteral(R"({"e":"invalid argument"})");
    if (r.json) return QStringLiteral("{\"j\":") + QString::fromStdString(*r.json) + u'}';
    QJsonObject o;
    if (r.text) o.insert("v", QString::fromStdWString(*r.text));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace

std::optional<QString> AnswerBridgeCall(const QString& message) {
    if (!message.startsWith(CallPrefix())) return std::nullopt;
    // [name, [arguments as strings]]
    const QJsonArray call = QJsonDocument::fromJson(QStringView(message).mid(CallPrefix().size()).toUtf8()).array();
    // Reading past the end of a QJsonArray gives an undefined value, so a message whose JSON is
    // broken ends up with an empty name. No entry can have that name, and the answer is {}.
    const std::wstring name = call.at(0).toString().toStdWString();
    const QJsonArray list = call.at(1).toArray();
    std::vector<std::wstring> args;
    args.reserve(list.size());
    for (const QJsonValue& v : list) args.push_back(v.toString().toStdWString());
    // A raw handler gets the argument array alone, without the name: ["add",["1","2"]] calls add
    // with the JSON text ["1","2"].
    const std::string argsJson = QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString();

    auto& registry = CHtmlBridgeRegistry::Instance();
    return Answer(registry.Invoke(registry.GetIdOfName(name), args, argsJson));
}

// Binding Function.prototype.call to the prompt makes ask(m, '') run the original prompt on the
// window, whatever the page replaces later. The size limit counts the prefix too and is in UTF-16
// units: above 16777216 the call throws before any prompt is made. An answer that is not a string,
// such as the null of a cancelled prompt, throws as well.
QString BridgeScript() {
    // Everything the call needs is taken before any page script runs, so a page cannot
    // swap the functions to read the token or the answers.
    static const char kScript[] = R"JS((function () {
  var ask = Function.prototype.call.bind(window.prompt, window);
  var stringify = JSON.stringify, parse = JSON.parse, Str = String;
  var Err = Error, define = Object.defineProperty;
  var prefix = %1;
  // Far below what the engine can carry: a bigger call fails here, cleanly.
  var kMaxCall = 16 * 1024 * 1024;
  // The page itself and frames of its own origin only: another site's frame, or a sandboxed
  // one (its origin is opaque), sees the object as if the bridge were missing.
  var allowed = false;
  try { allowed = window.top === window || (self.origin !== 'null' && window.top.origin === self.origin); }
  catch (e) { allowed = false; }
  function call(name, args) {
    if (!allowed) throw new Err('window.external is not available');
    var list = [];
    for (var i = 0; i < args.length; ++i)
      list[i] = (args[i] === undefined || args[i] === null) ? '' : Str(args[i]);
    var message = prefix + stringify([name, list]);
    if (message.length > kMaxCall) throw new Err('invalid argument');
    var answer = ask(message, '');
    if (typeof answer !== 'string') throw new Err('window.external is not available');
    var r = parse(answer);
    if (r.e !== undefined) throw new Err(r.e);
    if (r.j !== undefined) return r.j;
    return r.v;
  }
  var external = new Proxy({}, {
    get: function (target, name) {
      if (typeof name !== 'string') return undefined;
      return function () { return call(name, arguments); };
    },
    has: function () { return true; }
  });
  define(window, 'external', { value: external, writable: false, configurable: false });
})();)JS";
    // Going through JSON escapes the control character and the line break in the prefix; a bare
    // line break inside a quoted JavaScript string would be a syntax error and the whole script
    // would fail to load.
    const QString prefix = QString::fromUtf8(QJsonDocument(QJsonArray{CallPrefix()}).toJson(QJsonDocument::Compact));
    // The JSON text of the prefix, without the array's brackets: a JS string literal.
    return QString::fromLatin1(kScript).arg(prefix.mid(1, prefix.size() - 2));
}

}  // namespace viewer
