// The package's nginx site as an administrator uses it: a real nginx on loopback with the
// site's own file (only its address and folder changed), a library published there by
// patchlib, and patchdesk-cli synchronizing from it and downloading a patch file through it
// as the mirror. Then what the site must refuse.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "serve/raw_client.h"
#include "support/process.h"
#include "support/servers/programs.h"
#include "support/temp_dir.h"

namespace {

using servetest::BodyOf;
using servetest::Exchange;
using servetest::StatusOf;
using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::WriteFile;
namespace fs = std::filesystem;

// PATCHDESK_BINARY_DIR has to be set in the test's environment: getenv gives null for an unset
// name, and a std::string cannot be made from that.
std::string Bin(const std::string& program) { return std::string(std::getenv("PATCHDESK_BINARY_DIR")) + "/bin/" + program; }

// Replaces the one place `from` stands in `text`; false when it does not stand there once.
bool ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
    // The second search starts one character after the first hit, so a repeat counts even where it
    // overlaps. Both refusals leave the text untouched. "listen 80;" does not match inside "listen
    // [::]:80;", so the two listen lines of the site can be replaced one by one.
    const size_t at = text.find(from);
    if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

// The temporary folder holds four neighbours: lib is the published library, outside is what must
// stay unreachable, app is a client installation, and nginx holds the server's configuration, logs
// and temporary files.
class NginxSite : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"nginx/temp", "lib/w", "catalogues", "app", "outside"}) fs::create_directories(tmp / folder);
        port = testservers::FreePort();
        // A failed ASSERT leaves only the helper it stands in, so StartNginx runs even after a
        // failed publication. gtest then skips the test body but still calls TearDown.
        PublishLibrary();
        StartNginx();
    }
    void TearDown() override {
        // Null when StartNginx failed or stopped at an earlier ASSERT.
        if (!nginx) return;
        nginx->Signal(SIGQUIT);  // a graceful stop, workers included
        EXPECT_EQ(nginx->Wait(), 0) << ReadFile(tmp / "nginx/error.log");
    }

    // A patch file under its download address's path, and a catalogue whose address for it
    // is refused, so that the file comes from the mirror: this site.
    void PublishLibrary() {
        ASSERT_EQ(RunProgram({Bin("patchlib"), "patchfile", "--size", "20000", "kb4012212", "windows6.1-kb4012212-x64.msu",
                              tmp / "lib/w"},
                             tmp / "patchfile.txt"),
                  0);
        // The program's output is the file's name. Its last character, the line end, is dropped
        // because the name goes into the catalogue's address, into file paths and into the log
        // lines searched for.
        patchName = ReadFile(tmp / "patchfile.txt");
        patchName.pop_back();
        // Nothing is started on this second port, so a connection there fails. The path behind it
        // is the one under which this site serves the file, /patchlib/w/ and the name, and the
        // mirror is expected to be asked for just that path.
        const std::string refused = "http://127.0.0.1:" + std::to_string(testservers::FreePort());
        // Size repeats the 20000 given to patchfile above; change both together, or the catalogue
        // no longer describes the file.
        WriteFile(tmp / "catalogues/system.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PatchLib><Updates><Update><KBID>4012212</KBID>"
                  "<Name>Windows 7 安全更新</Name><Pubdate>2017-3-14</Pubdate><WarnLevel>1</WarnLevel><Subitems><Item>"
                  "<Condition os=\"win7\"/><CN><DownURL>" + refused + "/patchlib/w/" + patchName +
                      "</DownURL><Size>20000</Size></CN></Item></Subitems></Update></Updates></PatchLib>");
        // Comes after the catalogue is written, since publish reads that folder. It leaves
        // indexfenu.dat and fenu/system.dat.z in lib, which the tests fetch.
        ASSERT_EQ(RunProgram({Bin("patchlib"), "publish", tmp / "catalogues", tmp / "lib"}, tmp / "publish.txt"), 0)
            << ReadFile(tmp / "publish.txt");
        // Both bait files contain the word "secret", so one search of an answer shows whether
        // either leaked.
        WriteFile(tmp / "lib/.hidden", "secret");
        WriteFile(tmp / "outside/secret.txt", "secret");
        // A link's target is resolved from the folder the link is in: from lib,
        // ../outside/secret.txt is the bait file. The second link leads to a file that is served
        // under its own name, so a 403 for it shows that links are refused as such, wherever they
        // lead.
        fs::create_symlink("../outside/secret.txt", tmp / "lib/out");
        fs::create_symlink("indexfenu.dat", tmp / "lib/inside");
    }

    void StartNginx() {
        std::string site = ReadFile(std::string(std::getenv("PATCHDESK_SOURCE_DIR")) + "/packaging/nginx/patchlib.conf");
        // Each replacement is asserted, so a reworded site file fails here instead of leaving
        // nginx on port 80 or on /srv/patchlib.
        ASSERT_TRUE(ReplaceOnce(site, "listen 80;", "listen 127.0.0.1:" + std::to_string(port) + ";")) << site;
        ASSERT_TRUE(ReplaceOnce(site, "listen [::]:80;", "")) << site;
        // The / operator binds before +, so tmp / "lib/;" is the library's path with the semicolon
        // already attached. The lines below build their directives the same way.
        ASSERT_TRUE(ReplaceOnce(site, "alias /srv/patchlib/;", "alias " + tmp / "lib/;")) << site;
        WriteFile(tmp / "nginx/patchlib.conf", site);
        // Everything nginx writes stays in its folder. As root its workers would switch to
        // nobody, who cannot read the test's folder: they run as this user instead.
        std::string conf = "worker_processes 1;\npid " + tmp / "nginx/nginx.pid;\nerror_log " + tmp / "nginx/error.log;\n";
        if (geteuid() == 0)
            conf += std::string("user ") + getpwuid(geteuid())->pw_name + " " + getgrgid(getegid())->gr_name + ";\n";
        conf += "events { worker_connections 64; }\nhttp {\n    access_log " + tmp / "nginx/access.log;\n";
        // A kind left out of this list would go to the folder built into nginx, outside the test's
        // own.
        for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            conf += std::string("    ") + kind + "_temp_path " + tmp / "nginx/temp/" + kind + ";\n";
        // The site file holds listen directives, which belong to a server and so have to be
        // included inside the http block.
        conf += "    include " + tmp / "nginx/patchlib.conf;\n}\n";
        WriteFile(tmp / "nginx/nginx.conf", conf);
        std::string error;
        // "daemon off;" keeps nginx in the foreground, so the child held here is the master
        // process that TearDown signals and waits for. The -e option sends errors that occur
        // before the configuration is read to the same log.
        nginx = testservers::StartListeningProgram(
            "nginx", {"-p", tmp / "nginx/", "-c", tmp / "nginx/nginx.conf", "-e", tmp / "nginx/error.log", "-g", "daemon off;"},
            port, tmp / "nginx/output.log", error);
        ASSERT_TRUE(nginx) << error << ReadFile(tmp / "nginx/error.log");
    }

    // Runs the copy of the client in app, which the test has to put there first. `out` is replaced
    // by this run's output, and the exit status is returned.
    int Cli(const std::vector<std::string>& args, std::string& out) {
        std::vector<std::string> argv = {tmp / "app/patchdesk-cli"};
        argv.insert(argv.end(), args.begin(), args.end());
        // The registry is a file in the test's folder, and loopback is exempted from any proxy set
        // on the machine. Both spellings are given because programs differ in which one they read.
        const int status = RunProgram(argv, tmp / "cli.txt",
                                      {"PATCHDESK_REGISTRY=" + tmp / "none.reg", "no_proxy=127.0.0.1", "NO_PROXY=127.0.0.1"});
        out = ReadFile(tmp / "cli.txt");
        return status;
    }

    // Each extra header must bring its own \r\n, as the blank line follows directly. "Connection:
    // close" matters because Exchange reads until the server closes: a connection kept alive would
    // cost the full timeout.
    std::string Get(const std::string& path, const std::string& headers = "") const {
        return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n";
    }

    // Declared first and so destroyed last, after the nginx child that works in this folder.
    testsupport::TempDir tmp;
    int port = 0;
    std::string patchName;
    std::unique_ptr<testsupport::Child> nginx;
};

}  // namespace

TEST_F(NginxSite, InstallationsSynchronizeAndDownloadThroughIt) {
    // The client works from the folder it stands in: Config.INI is written beside the copy, and
    // downloads are looked for in KB below it.
    fs::copy_file(Bin("patchdesk-cli"), tmp / "app/patchdesk-cli");
    const std::string host = "127.0.0.1:" + std::to_string(port);
    // URL is where the catalogue data comes from, MirrorHost where patch files are sought. Both
    // name this nginx, so one access log shows the whole exchange.
    WriteFile(tmp / "app/Config.INI",
              "[Leaks]\r\nURL=http://" + host + "/patchlib/\r\nList=system.dat\r\n[Patch]\r\nMirrorHost=" + host + "\r\n");
    WriteFile(tmp / "none.reg", "");
    std::string out;
    ASSERT_EQ(Cli({"sync"}, out), 0) << out << ReadFile(tmp / "nginx/access.log");
    EXPECT_NE(out.find("同步完成"), std::string::npos) << out;
    ASSERT_EQ(Cli({"list", "--scope", "all", "--format", "tsv"}, out), 0) << out;
    // The fresh folder held only the program and its settings, so this entry came through the
    // synchronization. The tab ends the column and rules out a longer number.
    EXPECT_NE(out.find("KB4012212\t"), std::string::npos) << out;

    ASSERT_EQ(Cli({"download", "KB4012212", "--quiet"}, out), 0) << out << ReadFile(tmp / "nginx/access.log");
    EXPECT_NE(out.find("下载完成 1 个，失败 0 个"), std::string::npos) << out;
    EXPECT_EQ(ReadFile(tmp / "app/KB/" + patchName), ReadFile(tmp / "lib/w/" + patchName));

    // The client's own messages do not say where the bytes came from; a 200 for the patch file in
    // this log proves that the mirror delivered it.
    const std::string log = ReadFile(tmp / "nginx/access.log");
    for (const std::string& path : {std::string("/patchlib/indexfenu.dat"), std::string("/patchlib/fenu/system.dat.z"),
                                    "/patchlib/w/" + patchName})
        EXPECT_NE(log.find("\"GET " + path + " HTTP/1.1\" 200 "), std::string::npos) << path << "\n" << log;
}

TEST_F(NginxSite, ServesLibraryFilesAndNothingElse) {
    const std::string index = ReadFile(tmp / "lib/indexfenu.dat");
    // 64 * 1024 is 65536, or 10000 in hexadecimal, the size the chunked request announces. That
    // request never sends its closing chunk, and the other POST announces far more than it sends,
    // so their 405 has to come without waiting for the body's end.
    const std::string body(64 * 1024, 'b');
    struct Case {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"a library file", Get("/patchlib/indexfenu.dat"), 200},
        {"its head", "HEAD /patchlib/indexfenu.dat HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 200},
        {"a range past the end", Get("/patchlib/indexfenu.dat", "Range: bytes=100000-\r\n"), 416},
        {"a huge body announced",
         "POST /patchlib/indexfenu.dat HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
         "Content-Length: 100000000000\r\n\r\n" + body,
         405},
        {"a chunked body",
         "PUT /patchlib/new.dat HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
         "Transfer-Encoding: chunked\r\n\r\n10000\r\n" + body,
         405},
        {"DELETE", "DELETE /patchlib/indexfenu.dat HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 405},
        {"a hidden file", Get("/patchlib/.hidden"), 403},
        {"the folder's listing", Get("/patchlib/"), 403},
        {"a sub-folder's listing", Get("/patchlib/fenu/"), 403},
        {"a link out of the library", Get("/patchlib/out"), 403},
        {"a link inside it", Get("/patchlib/inside"), 403},
        {"..", Get("/patchlib/../outside/secret.txt"), 404},
        {"encoded ..", Get("/patchlib/%2e%2e/outside/secret.txt"), 404},
        {"NUL before an extension", Get("/patchlib/indexfenu.dat%00.txt"), 400},
        {"a head over 8 KiB", Get("/patchlib/indexfenu.dat", "X-Pad: " + std::string(9000, 'p') + "\r\n"), 400},
        {"outside the library", Get("/index.html"), 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // nginx answers at once, then drains what the client still sends a while before closing.
        std::chrono::milliseconds headTime{};
        // Exchange sets headTime to the full 3000 ms when no complete head arrives, so silence
        // also fails the 2000 ms limit below.
        const std::string answer = Exchange(port, c.request, std::chrono::seconds(3), &headTime);
        EXPECT_LT(headTime.count(), 2000);
        EXPECT_EQ(StatusOf(answer), c.status) << answer.substr(0, 300);
        EXPECT_EQ(answer.find("secret"), std::string::npos);
        if (c.status == 405) {
            EXPECT_NE(answer.find("Allow: GET, HEAD\r\n"), std::string::npos) << answer.substr(0, 300);
        }
        // Applies to the HEAD request too, which must carry the same headers as GET.
        if (c.status == 200) {
            EXPECT_NE(answer.find("Content-Type: application/octet-stream\r\n"), std::string::npos) << answer.substr(0, 300);
            EXPECT_NE(answer.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos) << answer.substr(0, 300);
        }
    }
    // The loop checks status and headers; this compares the content byte for byte.
    EXPECT_EQ(BodyOf(Exchange(port, Get("/patchlib/indexfenu.dat"))), index);
}
