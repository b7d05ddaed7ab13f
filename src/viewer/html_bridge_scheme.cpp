/*
 * Carries calls from page script to the registry as synchronous GET requests on a custom URL
 * scheme and sends the result back as a small JSON object. The script puts the token, the function
 * name and a JSON array of arguments into the query; the handler checks the token, runs the named
 * entry and wraps what it answers, and the script turns that into a return value or an exception.
 * The scheme has to be registered before a profile gets the handler. Script and handler share one
 * token for the life of the process.
 */
#include "viewer/html_bridge_scheme.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "viewer/html_bridge_registry.h"

namespace viewer {

namespace {

// Four 32-bit random numbers, each padded to eight hex digits (0x1f becomes 0000001f), so the
// token has 32 characters. It is made on first use and kept, since the script and the handler must
// compare the same text.
const QString& Token() {
    static const QString token = [] {
        QString t;
        for (int i = 0; i < 4; ++i) t += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, u'0');
        return t;
    }();
    return token;
}

// The key tells the script what to do: "e" is thrown, "j" and "v" are returned. Without any result
// the object is {} and the script's call returns undefined, while an empty text gives {"v":""} and
// returns an empty string.
QByteArray Answer(const BridgeCallResult& r) {
    if (r.status == BridgeCallStatus::InvalidArgument) return R"({"e":"invalid argument"})";
    // The handler's text is spliced in unparsed, so it must be valid JSON by itself: [1,2] becomes
    // {"j":[1,2]}.
    if (r.json) return QByteArray("{\"j\":") + QByteArray::fromStdString(*r.json) + "}";
    QJsonObject o;
    if (r.text) o.insert("v", QString::fromStdWString(*r.text));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

class BridgeSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QUrl url = job->requestUrl();
        const QUrlQuery query(url);
        // A denied request makes the script's send throw, which the page sees as window.external
        // not being available.
        if (job->requestMethod() != "GET" || url.path() != "/call" ||
            query.queryItemValue("t", QUrl::FullyDecoded) != Token()) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const std::wstring name = query.queryItemValue("n", QUrl::FullyDecoded).toStdWString();
        const QByteArray argsJson = query.queryItemValue("a", QUrl::FullyDecoded).toUtf8();
        std::vector<std::wstring> args;
        // The script has already made every argument a string. Text that does not parse as a JSON
        // array gives an empty list, and the call still runs, with no arguments.
        for (const QJsonValue& v : QJsonDocument::fromJson(argsJson).array()) args.push_back(v.toString().toStdWString());

        auto& registry = CHtmlBridgeRegistry::Instance();
        const BridgeCallResult result = registry.Invoke(registry.GetIdOfName(name), args, argsJson.toStdString());
        // The reply is read after this method returns, so the buffer belongs to the job and lives
        // as long as it does.
        auto* body = new QBuffer(job);
        body->setData(Answer(result));
        job->reply("application/json", body);
    }
};

}  // namespace

void RegisterBridgeScheme() {
    QWebEngineUrlScheme scheme(kBridgeScheme);
    // Host syntax makes "bridge" in the script's address the host and leaves "/call" as the path
    // that requestStarted compares.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure, so https pages may call it too; CORS-enabled, so pages of any origin may.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                    QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void InstallBridgeScheme(QWebEngineProfile* profile) {
    // The profile does not take ownership of an installed handler; being its parent is what
    // deletes the handler with it.
    profile->installUrlSchemeHandler(kBridgeScheme, new BridgeSchemeHandler(profile));
}

// Null and undefined arguments are sent as empty strings and others through String, so f(1, null)
// sends ["1",""]. The false given to open makes the request synchronous, which lets the call
// return the answer directly.
QString BridgeScript() {
    // Everything the call needs is taken before any page script runs, so a page cannot
    // swap the request functions to read the token.
    static const char kScript[] = R"JS((function () {
  var XHR = XMLHttpRequest, open = XHR.prototype.open, send = XHR.prototype.send;
  var textOf = Object.getOwnPropertyDescriptor(XHR.prototype, 'responseText').get;
  var stringify = JSON.stringify, parse = JSON.parse, encode = encodeURIComponent, Str = String;
  var Err = Error, define = Object.defineProperty;
  var base = '%1://bridge/call?t=%2&n=';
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
    var x = new XHR();
    open.call(x, 'GET', base + encode(name) + '&a=' + encode(stringify(list)), false);
    try { send.call(x); } catch (e) { throw new Err('window.external is not available'); }
    var r = parse(textOf.call(x));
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
    // Both placeholders are filled in one pass, so the inserted texts are not searched for
    // placeholders themselves.
    return QString::fromLatin1(kScript).arg(QLatin1String(kBridgeScheme), Token());
}

}  // namespace viewer
