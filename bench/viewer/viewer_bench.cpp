// Webpane's figures: the round trip of a synchronous window.external call (and of the
// synchronous request to a custom scheme it replaced), and the time
// from the program's start to its first painted page next to a plain web view's.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QBuffer>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QElapsedTimer>
#include <QWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include "viewer/container_profile.h"
#include "viewer/html_bridge_registry.h"
#include "viewer/wh_html_container_window.h"

extern char** environ;

namespace {

// Keeps this thread's event loop turning while it waits, since the page's load signal and script
// results arrive through it; merely sleeping would never see them. pred is tested first, so a
// condition already met returns at once. False means the time ran out.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 30000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A synchronous request to a custom scheme whose handler echoes on the UI thread: the
// way the bridge went before, measured beside it.
constexpr char kEchoScheme[] = "bench-echo";

class EchoSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        // A child of the job, so it outlives this call while the reply is read and is deleted with
        // the job.
        auto* body = new QBuffer(job);
        body->setData(QUrlQuery(job->requestUrl()).queryItemValue("a").toUtf8());
        job->reply("text/plain", body);
    }
};

// 1,000 calls from the page per iteration; the time is the page's own clock. `call` is an
// expression of the page's `i` that must answer String(i).
void RunCalls(benchmark::State& state, const QString& call) {
    QWidget window;
    window.resize(300, 200);
    viewer::CWHHtmlContainerWindow2 container;
    container.Create(&window, 1, true);
    window.show();
    QWebEnginePage* page = container.Browser()->page();
    bool loaded = false;
    QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
    // The base address gives the page an http origin; the content comes from the string, and
    // .invalid is reserved and never resolves.
    page->setHtml("<html><body>bench</body></html>", QUrl("http://bench.invalid/"));
    if (!WaitFor([&] { return loaded; })) {
        state.SkipWithError("the page did not load");
        return;
    }
    constexpr int kCalls = 1000;
    double totalMs = 0;
    for (auto _ : state) {
        // -1 stands for both no answer yet and the script's report of a wrong one. Either way
        // WaitFor runs out its 30 s and the benchmark is skipped with an error.
        double ms = -1;
        // call is put in last, so a percent sign and digit inside it would not be taken for a
        // placeholder.
        page->runJavaScript(QStringLiteral("(function(){var t=performance.now();for(var i=0;i<%1;++i)"
                                           "if((%2)!=String(i))return -1;"
                                           "return performance.now()-t;})()")
                                .arg(kCalls)
                                .arg(call),
                            [&](const QVariant& v) { ms = v.toDouble(); });
        if (!WaitFor([&] { return ms != -1; }) || ms < 0) {
            state.SkipWithError("the calls failed");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        // Five iterations of 250 ms would give 1250 × 1000 / (5 × 1000) = 250 µs per call.
        totalMs += ms;
    }
    // The mean of all iterations, as the time column.
    state.counters["us_per_call"] = totalMs * 1000.0 / (static_cast<double>(state.iterations()) * kCalls);
}

void BM_BridgeRoundTrip(benchmark::State& state) {
    // The callback reads argv[0] without looking at the count, so the page must pass an argument.
    // RunCalls also returns normally on errors, so the name is unregistered either way.
    viewer::CHtmlBridgeRegistry::Instance().RegisterStrings(
        L"benchEcho", [](int, const char* const* argv, uint32_t) { return std::string(argv[0]); });
    RunCalls(state, QStringLiteral("window.external.benchEcho(i)"));
    viewer::CHtmlBridgeRegistry::Instance().Unregister(L"benchEcho");
}

void BM_SchemeRoundTrip(benchmark::State& state) {
    // The handler stays with the profile for the rest of the process, so a repeated run of this
    // function must not install another.
    static bool installed = false;
    if (!installed) {
        QWebEngineProfile* profile = viewer::ContainerProfile();
        profile->installUrlSchemeHandler(kEchoScheme, new EchoSchemeHandler(profile));
        installed = true;
    }
    // The false makes the request synchronous: send() holds the script until the handler has
    // answered.
    RunCalls(state, QStringLiteral("(function(){var x=new XMLHttpRequest();"
                                   "x.open('GET','bench-echo://echo/call?a='+i,false);x.send();return x.responseText;})()"));
}
BENCHMARK(BM_SchemeRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BridgeRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A page that tells the server once it has painted.
constexpr char kPage[] = R"(<!doctype html><html><body style="background:#2f6fd0;color:#fff">page
<script>requestAnimationFrame(function(){requestAnimationFrame(function(){fetch('/painted');});});</script>
</body></html>)";

// Serves the page from its own thread and counts its reports. The counter is atomic because the
// server's threads raise it while the benchmark polls it. It is never reset, so StartToPaint
// compares it with the value it had before the spawn.
struct PaintServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<int> painted{0};
    PaintServer() {
        server.Get("/page", [](const httplib::Request&, httplib::Response& r) { r.set_content(kPage, "text/html"); });
        server.Get("/painted", [this](const httplib::Request&, httplib::Response& r) {
            ++painted;
            r.set_content("", "text/plain");
        });
        // Bound before the thread starts, so the port is known to Url() as soon as the constructor
        // returns.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~PaintServer() {
        // stop() makes the listening call return; without it join() would wait forever.
        server.stop();
        thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/page"; }
};

// Milliseconds from the spawn to the page's first paint, or -1.
double StartToPaint(PaintServer& server, const std::vector<std::string>& argv) {
    const int before = server.painted;
    std::vector<char*> args;
    // posix_spawn wants non-const pointers and a null at the end. They point into argv's strings,
    // which outlive the call.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    const auto deadline = start + std::chrono::seconds(60);
    // Polling every 2 ms adds about that much to the result at most times. After 60 s without a
    // report the wait ends and -1 is returned.
    while (server.painted == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Done after a timeout too: the program is ended and reaped, so the next start does not share
    // the machine with it.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return server.painted == before ? -1 : ms;
}

void RunStart(benchmark::State& state, bool webpane) {
    PaintServer server;
    char dir[] = "/tmp/webpane-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no folder");
        return;
    }
    // Webpane reads its address from Webpane.ini beside the program.
    const std::string program = std::string(dir) + "/webpane";
    // A copy in a fresh folder lets the ini file lie beside it. The plain view gets the address as
    // an argument instead.
    std::system(("cp '" WEBPANE_PROGRAM "' '" + program + "'").c_str());
    std::ofstream(std::string(dir) + "/Webpane.ini") << "[URLInfo]\r\nClientRequest=" << server.Url() << "\r\n";
    const std::vector<std::string> argv =
        webpane ? std::vector<std::string>{program} : std::vector<std::string>{BARE_WEBVIEW_PROGRAM, server.Url()};
    for (auto _ : state) {
        const double ms = StartToPaint(server, argv);
        if (ms < 0) {
            // break and not return, so the folder is still removed below.
            state.SkipWithError("no painted page");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

void BM_StartToPaint_Webpane(benchmark::State& state) { RunStart(state, true); }
void BM_StartToPaint_BareWebView(benchmark::State& state) { RunStart(state, false); }
// Alternating, so both meet the same machine load.
BENCHMARK(BM_StartToPaint_BareWebView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StartToPaint_Webpane)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // The last 0 keeps a value already set in the environment. Spawned programs inherit it through
    // environ.
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    char profile[] = "/tmp/webpane-bench-profile-XXXXXX";
    if (!mkdtemp(profile)) return 1;
    viewer::SetProfileBase(QString::fromLocal8Bit(profile).toStdWString() + L"/");
    QWebEngineUrlScheme echo(kEchoScheme);
    echo.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // CorsEnabled lets the page, whose origin is http, read answers from this other scheme.
    echo.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                  QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    // Qt WebEngine wants schemes registered, and the shared-contexts attribute set, before the
    // application object exists.
    QWebEngineUrlScheme::registerScheme(echo);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::system(("rm -rf '" + std::string(profile) + "'").c_str());
    return 0;
}
