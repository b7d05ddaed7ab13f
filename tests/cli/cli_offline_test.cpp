// Carrying requests and patches across an air gap with patchdesk-cli, and the commands that
// keep an installation in check: two installation folders, one with a management center
// on MariaDB and no network ("offline"), one with the update server and the patch server
// on loopback and no center ("connected").
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <ctime>
#include <regex>
#include <set>
#include <sstream>
#include <filesystem>
#include <functional>
#include <map>

#include "publisher.h"
#include "support/mariadb_server.h"
#include "support/process.h"
#include "support/servers/http_server.h"
#include "support/servers/programs.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Builds one catalogue record. Its size is fixed at 20000, the length of the bodies the patch
// route in SetUp serves, so a downloaded file agrees with its record. The number also becomes the
// day of January in Pubdate, which keeps usable values between 1 and 31.
std::string Update(int kb, const std::string& url) {
    return "<u><KBID>" + std::to_string(kb) + "</KBID><Name>Update " + std::to_string(kb) + "</Name><Pubdate>2021-1-" +
           std::to_string(kb) + "</Pubdate><WarnLevel>1</WarnLevel><Subitems><s><Condition os=\"win10\"/><CN><DownURL>" +
           url + "</DownURL><Size>20000</Size></CN></s></Subitems></u>";
}

class CliOffline : public ::testing::Test {
protected:
    // The database server is started once and shared by the tests of this suite. They stay
    // independent because SetUp drops and recreates the zenetdb database before each one.
    static void SetUpTestSuite() {
        center = new testsupport::MariaDbServer(static_cast<unsigned>(testservers::FreePort()), "c3nter");
    }
    static void TearDownTestSuite() {
        delete center;
        center = nullptr;
    }

    // Prepares both installations, and the order matters. The folders come first because a mount
    // point must exist when it is set. The servers start before the configuration files, the
    // catalogue and the database rows are written, because those texts contain the addresses and
    // therefore the ports.
    void SetUp() override {
        for (const char* dir : {"offline", "connected", "server", "center/kb/localkbdir"}) fs::create_directories(tmp / dir);
        // Each side runs its own copy of the program. Config.INI is written beside the copy, and
        // the tests later look for KB and Patchdesk.lock in the same folder, so the two copies
        // behave as separate installations on one machine.
        for (const char* side : {"offline", "connected"})
            fs::copy_file(std::string(getenv("PATCHDESK_BINARY_DIR")) + "/bin/patchdesk-cli", tmp / (std::string(side) + "/patchdesk-cli"));
        ASSERT_TRUE(library.routes().set_mount_point("/lib", tmp / "server"));
        // The body is 20000 copies of the last character of the captured name: kb2 gives 20000
        // times '2'. A test can thus tell from the content alone which patch a file holds. Paths
        // outside /w/, such as the /v/ address used for KB4 further down, are not answered here.
        patches.routes().Get("/w/(kb[0-9]+)\\.msu", [this](const httplib::Request& req, httplib::Response& res) {
            // The flag is read at each request, so a test can switch the failure on after the
            // server has started.
            if (failKb2 && req.matches[1] == "kb2") res.status = 404;
            else res.set_content(std::string(20000, req.matches[1].str().back()), "application/octet-stream");
        });
        for (auto* server : {&library, &patches}) ASSERT_TRUE(server->Start()) << server->error();

        // The offline side's update server is a port nobody listens on.
        const std::string nowhere = "http://127.0.0.1:" + std::to_string(testservers::FreePort()) + "/lib/";
        // Only this side has a Center section. Its port is that of the shared database server, and
        // the host folder with the database password is found through center.reg, which Run passes
        // for this side.
        WriteFile(tmp / "offline/Config.INI", "[Leaks]\r\nURL=" + nowhere + "\r\nList=system.dat\r\n[Center]\r\nMysqlPort=" +
                                                  std::to_string(center->port()) + "\r\n");
        WriteFile(tmp / "connected/Config.INI", "[Leaks]\r\nURL=" + library.Url("/lib/") + "\r\nList=system.dat\r\n");
        // The Path value leads the program to the center folder. The db.conf written there must
        // carry the password the database server was created with, or the requests cannot be read.
        WriteFile(tmp / "center.reg", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra\\Hubcon]\r\n\"Path\"=\"" + (tmp / "center") + "\"\r\n");
        WriteFile(tmp / "center/db.conf", "[mysql]\nview_pass=\npassword=c3nter\n");
        // An empty registry file stands for a machine without a management center. Run hands it to
        // the connected side.
        WriteFile(tmp / "none.reg", "");

        std::string catalogue = "<lib><Updates>", requests;
        // The catalogue holds KB1 to KB3 while the center asks for two of them, so KB3 serves
        // throughout as the patch that is known but not requested.
        for (int kb : {1, 2, 3}) catalogue += Update(kb, Url(kb));
        catalogue += "</Updates></lib>";
        std::string error;
        // Publishing writes into the folder mounted as /lib, so the connected side sees the result
        // at its next sync without a restart of the server. A test may publish again to replace
        // the catalogue.
        ASSERT_TRUE(patchlib::Publish({{"system.dat", catalogue, 0x11}}, {}, tmp.wpath() + L"server", error)) << error;
        // The endpoints ask for KB1 and KB2.
        center->Exec("DROP DATABASE IF EXISTS zenetdb; CREATE DATABASE zenetdb CHARACTER SET gbk; USE zenetdb;"
                     "CREATE TABLE syshotfixdetailinfo (Bulletin_url VARCHAR(512) NULL, sysleakinfo_id INT);"
                     "CREATE TABLE hostsysleakscaninfo (host_id INT, sysleakinfo_id INT);"
                     "INSERT INTO syshotfixdetailinfo VALUES ('" + Url(1) + "', 1), ('" + Url(2) + "', 2);"
                     "INSERT INTO hostsysleakscaninfo SELECT 1, sysleakinfo_id FROM syshotfixdetailinfo;");
    }

    // Gives a patch's address, usable only once the patch server has started, since the port is
    // part of it. The same string goes into the catalogue and the center's table and is the key in
    // the map from Rows, so the three can be matched by plain comparison.
    std::string Url(int kb) const { return patches.Url("/w/kb" + std::to_string(kb) + ".msu"); }

    // Runs one side's program to its end, puts what it printed into out and returns its exit
    // status. The output file is shared by both sides and rewritten by each run, so out must be
    // examined before the next call replaces it. Any side other than "offline" runs without a
    // center.
    int Run(const std::string& side, const std::vector<std::string>& args, std::string& out) {
        std::vector<std::string> argv = {tmp / (side + "/patchdesk-cli")};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string reg = tmp / (side == "offline" ? "center.reg" : "none.reg");
        // The servers are on loopback, so both spellings of the proxy exception are set. A proxy
        // configured in the environment of the test machine would otherwise receive these
        // requests.
        const int status = testsupport::RunProgram(argv, tmp / "out.txt",
                                                   {"PATCHDESK_REGISTRY=" + reg, "no_proxy=127.0.0.1,localhost",
                                                    "NO_PROXY=127.0.0.1,localhost"});
        out = ReadFile(tmp / "out.txt");
        return status;
    }

    // The one JSON value a command printed (its last line for objects of --format json).
    static QJsonDocument Json(const std::string& out) {
        QJsonParseError error;
        auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
        // The whole output is tried first. If that fails, parsing restarts at the last line that
        // begins with a brace: for "note\n{\"a\":1}" the search finds position 4, and the text
        // from position 5 is the object. This lets a caller read the result of a command that
        // printed messages before it.
        if (error.error != QJsonParseError::NoError) {
            const size_t last = out.rfind("\n{");
            doc = QJsonDocument::fromJson(QByteArray::fromStdString(last == std::string::npos ? out : out.substr(last + 1)), &error);
        }
        // A non-void function cannot use ASSERT, so a parse failure is recorded and an empty
        // document is returned. The caller then goes on and may report further mismatches that
        // follow from this one.
        EXPECT_EQ(error.error, QJsonParseError::NoError) << out;
        return doc;
    }

    // The rows of the not-downloaded list (every scope) and of the downloaded list, by address.
    std::map<std::string, QJsonObject> Rows(const std::string& side, bool downloadedOnly = false) {
        // Runs the list command once for each state and merges the rows by address. The downloaded
        // list is read second, so its row would win if an address appeared in both. With
        // downloadedOnly the first pass is skipped, and the map's size is then the number of
        // downloaded patches.
        std::map<std::string, QJsonObject> rows;
        for (bool downloaded : {false, true}) {
            if (downloadedOnly && !downloaded) continue;
            std::vector<std::string> args = {"list", "--scope", "all", "--format", "json"};
            if (downloaded) args.push_back("--downloaded");
            std::string out;
            EXPECT_EQ(Run(side, args, out), 0) << out;
            for (const auto& row : Json(out).array()) rows[row.toObject()["url"].toString().toStdString()] = row.toObject();
        }
        return rows;
    }

    static bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

    static testsupport::MariaDbServer* center;
    // Atomic because the test thread sets it while the patch server's handler reads it.
    std::atomic<bool> failKb2{false};
    // Declared before the servers, so it is destroyed after them: the mounted folder stays in
    // place until both servers are gone. The flag above outlives them as well, which the route
    // needs because it captures this.
    TempDir tmp;
    testservers::TestHttpServer library, patches;
};

testsupport::MariaDbServer* CliOffline::center = nullptr;

}  // namespace

// One scenario in which each step feeds the next: the list exported offline selects what the
// connected side downloads and exports, and the medium written there supplies the offline side.
// Steps cannot be moved freely, because the folders and databases of both sides carry over from
// one command to the next.
TEST_F(CliOffline, RequestsOutPatchesBackAcrossTheAirGap) {
    std::string out;
    // Offline: the center's requests are read; the catalogue is still empty, so they wait
    // as addresses it does not know yet.
    ASSERT_EQ(Run("offline", {"sync"}, out), 1) << out;
    // The exit status reports the unreachable library, yet the requests were stored before the run
    // ended: the export that follows writes two of them.
    EXPECT_TRUE(Has(out, "网络不可用")) << out;
    ASSERT_EQ(Run("offline", {"requests", "export", tmp / "requests.json"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "已写出 2 个请求")) << out;
    const QJsonArray requests = Json(ReadFile(tmp / "requests.json")).object()["requests"].toArray();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].toObject()["file"].toString(), "kb1.msu");

    // Connected: exactly the requested patches are downloaded, then written to the medium.
    ASSERT_EQ(Run("connected", {"sync"}, out), 0) << out;
    ASSERT_EQ(Run("connected", {"download", "--requests", tmp / "requests.json", "--format", "json"}, out), 0) << out;
    EXPECT_EQ(Json(out).object()["downloaded"].toInt(), 2) << out;
    // KB3 is in the catalogue and could be fetched, so its absence shows that the list limits the
    // download.
    EXPECT_FALSE(fs::exists(tmp / "connected/KB/kb3.msu"));
    const std::string medium = tmp / "medium";
    ASSERT_EQ(Run("connected", {"export", medium, "--requests", tmp / "requests.json"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "补丁文件写入 2 个，已在介质上 0 个，失败 0 个")) << out;
    EXPECT_TRUE(fs::exists(medium + "/library/indexfenu.dat"));
    EXPECT_EQ(ReadFile(medium + "/patches/kb2.msu"), std::string(20000, '2'));
    // Again: nothing is written twice.
    ASSERT_EQ(Run("connected", {"export", medium, "--requests", tmp / "requests.json", "--format", "json"}, out), 0) << out;
    // Both files are already on the medium from the first export, so they count as skipped and
    // none as written.
    EXPECT_EQ(Json(out).object()["skipped"].toInt(), 2) << out;
    EXPECT_EQ(Json(out).object()["written"].toInt(), 0) << out;

    // A list naming what the connected side lacks: an address its catalogue does not know,
    // a patch it has not downloaded. Each is named; the rest is done.
    WriteFile(tmp / "other.json", "{\"format\":\"patchdesk-requests\",\"version\":1,\"requests\":["
                                  "{\"url\":\"http://127.0.0.1:1/w/kb99.msu\"},{\"url\":\"" + Url(3) + "\"},"
                                  "{\"url\":\"" + Url(1) + "\"}]}");
    // One known and downloaded patch, one known but not downloaded and one unknown address give
    // one file written, two failures and exit status 1. The manifest is still written, so the
    // partial medium is a complete one for what it holds.
    ASSERT_EQ(Run("connected", {"export", tmp / "other", "--requests", tmp / "other.json", "--format", "json"}, out), 1) << out;
    const QJsonObject partial = Json(out).object();
    EXPECT_EQ(partial["written"].toInt(), 1) << out;
    EXPECT_EQ(partial["failures"].toArray().size(), 2) << out;
    EXPECT_TRUE(Has(out, "kb3.msu  未下载")) << out;
    EXPECT_TRUE(Has(out, "http://127.0.0.1:1/w/kb99.msu  补丁库中没有这个地址")) << out;
    EXPECT_TRUE(fs::exists(tmp / "other/manifest.json"));
    // The same list now drives a download. KB3 is fetched and KB99 fails, so the status is 1
    // although something was done. From here the connected side has all three patches, but the
    // medium was exported earlier and still holds two, which is why the import below counts two.
    ASSERT_EQ(Run("connected", {"download", "--requests", tmp / "other.json", "--quiet"}, out), 1) << out;
    EXPECT_TRUE(Has(out, "kb99.msu  补丁库中没有这个地址")) << out;
    EXPECT_TRUE(Has(out, "下载完成 1 个")) << out;  // KB3; KB1 was there already

    // Offline: the catalogue from the medium, then the patch files.
    ASSERT_EQ(Run("offline", {"sync", "--from", medium}, out), 0) << out;
    ASSERT_EQ(Run("offline", {"import", medium + "/patches"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "已导入2个补丁")) << out;

    // The requested patches read the same on both sides, and stand as downloaded offline.
    auto offline = Rows("offline"), connected = Rows("connected");
    // The catalogue travels whole even when the patches are selected, so the offline side now
    // knows KB3 too, as not downloaded.
    EXPECT_EQ(offline.size(), 3u);
    for (int kb : {1, 2}) {
        QJsonObject here = offline[Url(kb)], there = connected[Url(kb)];
        EXPECT_TRUE(here["requested"].toBool()) << kb;
        // Only the offline side has a center, so the requested mark differs by design. It is taken
        // out of both copies, and the remaining fields must then be equal.
        here.remove("requested");
        there.remove("requested");
        EXPECT_EQ(here, there) << kb;
        EXPECT_TRUE(here["downloaded"].toBool()) << kb;
        const std::string file = "KB/kb" + std::to_string(kb) + ".msu";
        EXPECT_EQ(ReadFile(tmp / ("offline/" + file)), ReadFile(tmp / ("connected/" + file))) << kb;
    }
    auto downloaded = Rows("offline", true);
    EXPECT_EQ(downloaded.size(), 2u);
    EXPECT_FALSE(offline[Url(3)]["downloaded"].toBool());
    // A dash sends the list to the output instead of a file. It is empty because the export names
    // only requests still waiting for their patch, and both have been imported by now.
    ASSERT_EQ(Run("offline", {"requests", "export", "-"}, out), 0) << out;
    EXPECT_EQ(Json(out).object()["requests"].toArray().size(), 0) << out;
}

// A medium is taken whole or not at all: every difference from its manifest is named, and
// the catalogue stays as it was. A link on the medium is never followed.
TEST_F(CliOffline, AMediumThatDiffersFromItsManifestIsRefused) {
    std::string out;
    ASSERT_EQ(Run("connected", {"sync"}, out), 0) << out;
    ASSERT_EQ(Run("connected", {"download", "KB1", "KB2"}, out), 0) << out;
    // This medium stays good while the cases run: each one spoils its own copy, so one case's
    // damage cannot explain another's refusal.
    const std::string medium = tmp / "medium";
    ASSERT_EQ(Run("connected", {"export", medium, "--all"}, out), 0) << out;
    // These are the same bytes as in kb1.msu. A link to this file would pass any comparison of
    // size or content, so the link case can fail only because it is a link.
    WriteFile(tmp / "outside.msu", std::string(20000, '1'));

    // The damage is chosen so that simple checks do not suffice. In the "changed" case the file
    // keeps its length of 20000 and only its content differs, and in the "extra" case every file
    // of the manifest is still present and intact.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> spoil;
        const char* named;
    } cases[] = {
        {"changed", [](const std::string& m) { WriteFile(m + "/patches/kb1.msu", std::string(20000, 'x')); }, "changed: patches/kb1.msu"},
        {"missing", [](const std::string& m) { fs::remove(m + "/patches/kb2.msu"); }, "missing: patches/kb2.msu"},
        {"extra", [](const std::string& m) { WriteFile(m + "/library/fenu/more.dat.z", "x"); }, "extra: library/fenu/more.dat.z"},
        {"link", [this](const std::string& m) {
             fs::remove(m + "/patches/kb1.msu");
             fs::create_symlink(tmp / "outside.msu", m + "/patches/kb1.msu");
         }, "link or special file: patches/kb1.msu"},
        {"linked folder", [this](const std::string& m) {
             // The folder is moved out of the copy and linked back under its old name, so every
             // path still leads to the right content and only the link itself is wrong.
             fs::rename(m + "/library", tmp / "elsewhere");
             fs::create_symlink(tmp / "elsewhere", m + "/library");
         }, "link or special file: library"},
    };
    for (const Case& c : cases) {
        const std::string copy = tmp / (std::string("copy-") + c.name);
        fs::copy(medium, copy, fs::copy_options::recursive);
        c.spoil(copy);
        ASSERT_EQ(Run("offline", {"sync", "--from", copy}, out), 1) << c.name << out;
        EXPECT_TRUE(Has(out, c.named)) << c.name << out;
        EXPECT_TRUE(Has(out, "does not match its manifest; nothing was taken from it")) << c.name << out;
        // Nor are its patch files imported.
        ASSERT_EQ(Run("offline", {"import", copy + "/patches/"}, out), 1) << c.name << out;
        // The difference must be named even when it lies outside the patches folder, as with the
        // extra file under library. Pointing import at the subfolder therefore still has the whole
        // medium compared with its manifest.
        EXPECT_TRUE(Has(out, c.named)) << c.name << out;
        EXPECT_TRUE(Has(out, "does not match its manifest; nothing was imported")) << c.name << out;
        // Clears the target of the "linked folder" case. For the other cases the folder does not
        // exist and the call does nothing.
        fs::remove_all(tmp / "elsewhere");
    }
    // The connected side does not write through a link planted on a medium either.
    fs::create_directories(tmp / "elsewhere");
    // The real folder gives way to a link to an empty one. An export that followed the link would
    // leave catalogue files there, so the folder being empty afterwards proves that nothing was
    // written through it.
    fs::remove_all(medium + "/library/fenu");
    fs::create_symlink(tmp / "elsewhere", medium + "/library/fenu");
    ASSERT_EQ(Run("connected", {"export", medium, "--all"}, out), 1) << out;
    EXPECT_TRUE(Has(out, "the medium holds what it must not: link or special file: library/fenu")) << out;
    EXPECT_TRUE(fs::is_empty(tmp / "elsewhere"));
    // This removes the link and not the folder it points to. The next export then succeeds, so the
    // refusal left the medium in a state that can be repaired by hand.
    fs::remove(medium + "/library/fenu");
    ASSERT_EQ(Run("connected", {"export", medium, "--all"}, out), 0) << out;

    fs::remove(medium + "/manifest.json");
    ASSERT_EQ(Run("offline", {"sync", "--from", medium}, out), 1) << out;
    EXPECT_TRUE(Has(out, "no manifest.json")) << out;
    // Nothing of the spoilt media reached the catalogue.
    ASSERT_EQ(Run("offline", {"status", "--format", "json"}, out), 0) << out;
    EXPECT_EQ(Json(out).object()["records"].toInt(), 0) << out;
}

TEST_F(CliOffline, StatusTellsHowTheInstallationStands) {
    std::string out;
    // Status must answer with exit status 0 even before the first sync. What is not known yet is
    // reported as null instead of a zero that could pass for a real value.
    ASSERT_EQ(Run("offline", {"status", "--format", "json"}, out), 0) << out;
    QJsonObject status = Json(out).object();
    EXPECT_FALSE(status["catalogue"].toBool()) << out;
    EXPECT_TRUE(status["last_sync"].isNull()) << out;
    EXPECT_TRUE(status["nightly"].isNull()) << out;

    // The offline side: requests known, the library not reached, so no full sync yet.
    ASSERT_EQ(Run("offline", {"sync"}, out), 1) << out;
    ASSERT_EQ(Run("connected", {"sync"}, out), 0) << out;
    ASSERT_EQ(Run("connected", {"requests", "export", tmp / "requests.json"}, out), 0) << out;
    ASSERT_EQ(Run("connected", {"download", "KB1"}, out), 0) << out;
    // Only KB1 goes on the medium although two patches are requested. That leaves exactly one
    // request open, on which the counts below rest.
    ASSERT_EQ(Run("connected", {"export", tmp / "medium", "KB1"}, out), 0) << out;
    ASSERT_EQ(Run("offline", {"status", "--format", "json"}, out), 0) << out;
    EXPECT_TRUE(Json(out).object()["last_sync"].isNull()) << out;
    ASSERT_EQ(Run("offline", {"sync", "--from", tmp / "medium"}, out), 0) << out;
    ASSERT_EQ(Run("offline", {"import", tmp / "medium/patches"}, out), 0) << out;
    // A file without a record counts towards the folder's totals but not as a downloaded patch:
    // 20000 bytes of KB1 and these 1000 give the 2 files and 21000 bytes expected below, while
    // downloaded stays at 1.
    WriteFile(tmp / "offline/KB/stray.bin", std::string(1000, 's'));
    // Written by hand in the form the nightly job leaves behind, so that the status can be checked
    // without running the job.
    WriteFile(tmp / "offline/patchdesk-sync.json", "{\"exit\":1,\"finished\":1765000000,\"steps\":[]}");

    const auto before = std::time(nullptr);
    ASSERT_EQ(Run("offline", {"status", "--format", "json"}, out), 0) << out;
    status = Json(out).object();
    EXPECT_TRUE(status["catalogue"].toBool());
    EXPECT_EQ(status["records"].toInt(), 3);
    // The clock was read after the sync had finished, so the recorded time may be a little
    // earlier. The margin of 60 seconds allows for that and still rules out a stale or zero value.
    EXPECT_GE(status["last_sync"].toInteger(), before - 60) << out;
    EXPECT_EQ(status["requested"].toInt(), 2);
    // Two requests of 20000 bytes each. KB1 has been imported, so one patch and 20000 bytes remain
    // missing.
    EXPECT_EQ(status["requested_bytes"].toInt(), 40000);
    EXPECT_EQ(status["downloaded"].toInt(), 1);
    EXPECT_EQ(status["missing"].toInt(), 1);
    EXPECT_EQ(status["missing_bytes"].toInt(), 20000);
    EXPECT_EQ(status["kb_files"].toInt(), 2);
    EXPECT_EQ(status["kb_bytes"].toInt(), 21000);
    // Read as a 64-bit number: toInt yields 0 for a value outside the range of int, and free disk
    // space easily exceeds it.
    EXPECT_GT(status["kb_free_bytes"].toInteger(), 0);
    EXPECT_EQ(status["store"].toString().toStdString(), tmp / "center/kb/localkbdir/");
    EXPECT_TRUE(status["store_found"].toBool());
    EXPECT_EQ(status["nightly"].toObject()["exit"].toInt(), 1);
    EXPECT_EQ(status["nightly"].toObject()["finished"].toInteger(), 1765000000);
    EXPECT_FALSE(status["locked"].toBool());

    // Another run holds the installation: status still answers, and says so.
    const int fd = open((tmp / "offline/Patchdesk.lock").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(Run("offline", {"status"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "另一个程序正在处理本安装")) << out;
    EXPECT_TRUE(Has(out, "请求未下载    1 个，20 KB")) << out;
    close(fd);
}

TEST_F(CliOffline, PruneRemovesWhatTheRulesSelectAndNeverARequestedPatchUnlessAsked) {
    std::string out;
    // The status is 1 because the library cannot be reached, but this run brings in the requests
    // for KB1 and KB2 that protect those files from pruning below.
    ASSERT_EQ(Run("offline", {"sync"}, out), 1) << out;  // the requests
    ASSERT_EQ(Run("connected", {"sync"}, out), 0) << out;
    ASSERT_EQ(Run("connected", {"download", "KB1", "KB2", "KB3"}, out), 0) << out;
    ASSERT_EQ(Run("connected", {"export", tmp / "medium", "--all"}, out), 0) << out;
    ASSERT_EQ(Run("offline", {"sync", "--from", tmp / "medium"}, out), 0) << out;
    ASSERT_EQ(Run("offline", {"import", tmp / "medium/patches"}, out), 0) << out;
    WriteFile(tmp / "offline/KB/stray.bin", std::string(1000, 's'));
    // Nothing in this test creates the target, so the link dangles. That is why its survival is
    // checked later with is_symlink: exists follows a link and would report false.
    fs::create_symlink(tmp / "outside.msu", tmp / "offline/KB/link.msu");
    const std::string kb = tmp / "offline/KB/";
    // Moves a file's modification time back by whole days, which is what the age rule is tested
    // against. kb2.msu is left fresh on purpose, so it is out of reach of every age limit used
    // here.
    auto age = [&](const std::string& name, int days) {
        fs::last_write_time(kb + name, fs::file_time_type::clock::now() - std::chrono::hours(24 * days));
    };
    for (const char* name : {"kb1.msu", "kb3.msu", "stray.bin"}) age(name, 40);

    // The listed texts must appear, but further files in the output would not fail a case. The
    // ages decide the rows with a limit: files of 40 days are selected at 30 and none at 50.
    // Status 2 marks a call without any rule or with a value that is not a number.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> listed;
    } cases[] = {
        {{"prune"}, 2, {}},
        {{"prune", "--older-than", "x"}, 2, {}},
        {{"prune", "--not-in-catalogue", "--dry-run"}, 0, {"将删除  stray.bin"}},
        {{"prune", "--not-requested", "--dry-run"}, 0, {"将删除  kb3.msu", "将删除  stray.bin"}},
        {{"prune", "--older-than", "30", "--dry-run"}, 0, {"将删除  kb3.msu", "将删除  stray.bin"}},  // kb1: requested
        {{"prune", "--older-than", "30", "--include-requested", "--dry-run"}, 0, {"kb1.msu", "kb3.msu", "stray.bin"}},
        {{"prune", "--older-than", "50", "--dry-run"}, 0, {"可删除 0 个文件"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run("offline", c.args, out), c.status) << c.args.back() << out;
        for (const auto& text : c.listed) EXPECT_TRUE(Has(out, text)) << c.args.back() << out;
        // The link and KB2 must stay out of every case: the link is no regular file, and KB2 is
        // requested, in the catalogue and recent, so no rule reaches it even with
        // --include-requested.
        EXPECT_FALSE(Has(out, "link.msu")) << out;
        EXPECT_FALSE(Has(out, "kb2.msu")) << out;
    }
    EXPECT_TRUE(fs::exists(kb + "stray.bin"));

    // A run that holds the installation keeps its files: prune waits, or with --no-wait gives up.
    {
        // Holding the lock here plays the part of another run. With --no-wait the command must
        // return at once with status 1, and kb3.msu, which the rule selects, must still be there.
        const int fd = open((tmp / "offline/Patchdesk.lock").c_str(), O_RDONLY);
        ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(Run("offline", {"prune", "--not-requested", "--no-wait"}, out), 1) << out;
        close(fd);
        EXPECT_TRUE(fs::exists(kb + "kb3.msu"));
    }

    // Both rules apply to kb3.msu and stray.bin alike, so two files go: 20000 and 1000 bytes make
    // the 21000 reported. kb1.msu is just as old but requested, and stays.
    ASSERT_EQ(Run("offline", {"prune", "--not-requested", "--older-than", "30", "--format", "json"}, out), 0) << out;
    const QJsonObject result = Json(out).object();
    EXPECT_EQ(result["removed"].toInt(), 2) << out;
    EXPECT_EQ(result["bytes"].toInt(), 21000) << out;
    EXPECT_EQ(result["files"].toArray().size(), 2) << out;
    EXPECT_FALSE(fs::exists(kb + "kb3.msu"));
    EXPECT_FALSE(fs::exists(kb + "stray.bin"));
    EXPECT_TRUE(fs::exists(kb + "kb1.msu"));
    EXPECT_TRUE(fs::is_symlink(kb + "link.msu"));
    // KB3 is not downloaded any more; KB1 and KB2 still are.
    auto rows = Rows("offline", true);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.count(Url(3)), 0u);
    // The explicit option lifts the protection: kb1.msu is 40 days old and goes, while kb2.msu is
    // recent and remains as the only downloaded patch.
    ASSERT_EQ(Run("offline", {"prune", "--older-than", "30", "--include-requested"}, out), 0) << out;
    EXPECT_FALSE(fs::exists(kb + "kb1.msu"));
    EXPECT_EQ(Rows("offline", true).size(), 1u);
}

// Commands on the files of a folder find each file's record by its name in any case, the
// first of the catalogue where two records share a name; names of no record are no patch.
TEST_F(CliOffline, FilesFindTheirRecordsByNameAsTheWholeCatalogueGivesThem) {
    // KB4's file has KB1's name in upper case, and another size.
    std::string catalogue = "<lib><Updates>", kb4 = Update(4, patches.Url("/v/KB1.MSU"));
    // Replaces the size in KB4's record only. With 20000 for KB1 and 30000 for KB4, the two
    // records sharing a name can be told apart by which size a file is held against.
    kb4.replace(kb4.find("20000"), 5, "30000");
    for (int kb : {1, 2, 3}) catalogue += Update(kb, Url(kb));
    // KB4 comes last, so KB1 is the first record of the shared name and the one that must win.
    catalogue += kb4 + "</Updates></lib>";
    std::string error, out;
    ASSERT_TRUE(patchlib::Publish({{"system.dat", catalogue, 0x11}}, {}, tmp.wpath() + L"server", error)) << error;
    ASSERT_EQ(Run("connected", {"sync"}, out), 0) << out;
    ASSERT_EQ(Run("connected", {"download", "KB1"}, out), 0) << out;
    const std::string kb = tmp / "connected/KB/";
    // Upper case and only 100 bytes long: the file must be matched to KB2 despite its case and
    // then be found damaged. nothing.msu matches no record at all.
    WriteFile(kb + "KB2.MSU", std::string(100, '2'));
    WriteFile(kb + "nothing.msu", "n");

    // kb1.msu is KB1's file, whose size it has; KB2.MSU is KB2's, whose size it has not.
    ASSERT_EQ(Run("connected", {"verify"}, out), 1) << out;
    EXPECT_TRUE(Has(out, "KB2.MSU  大小不符（目录 20000 字节，文件 100 字节）")) << out;
    // If the name had led to KB4, the 20000 bytes on disk would be held against 30000 and the file
    // reported. Its absence from the output shows that the first record was used.
    EXPECT_FALSE(Has(out, "kb1.msu")) << out;
    // All three files are counted as checked, including the one without a record, but only KB2.MSU
    // as damaged.
    EXPECT_TRUE(Has(out, "检查了 3 个文件，损坏 1 个")) << out;
    ASSERT_EQ(Run("connected", {"prune", "--not-in-catalogue", "--dry-run"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "将删除  nothing.msu")) << out;
    EXPECT_TRUE(Has(out, "可删除 1 个文件")) << out;
    ASSERT_EQ(Run("connected", {"status", "--format", "json"}, out), 0) << out;
    EXPECT_EQ(Json(out).object()["records"].toInt(), 4) << out;
    // KB2.MSU does not count as downloaded, because its size is not that of its record. Only KB1
    // remains.
    EXPECT_EQ(Json(out).object()["downloaded"].toInt(), 1) << out;

    // An import takes a file by its record's name; a name of no record is left alone.
    fs::create_directories(tmp / "source");
    WriteFile(tmp / "source/Kb3.msu", std::string(20000, '3'));
    WriteFile(tmp / "source/kb9.msu", std::string(20000, '9'));
    ASSERT_EQ(Run("connected", {"import", tmp / "source"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "已导入1个补丁")) << out;
    // The source was called Kb3.msu, and the copy takes the spelling of the record.
    EXPECT_EQ(ReadFile(kb + "kb3.msu"), std::string(20000, '3'));
    EXPECT_FALSE(fs::exists(kb + "kb9.msu"));

    // On a medium, a file of an earlier export stays while it is its record's patch.
    fs::create_directories(tmp / "medium/patches");
    // This file differs from its record's name only in case and has the right content, so it
    // stays. The kb2.msu beside it has 10 bytes instead of 20000 and is removed, and the connected
    // side's own damaged KB2.MSU cannot replace it.
    WriteFile(tmp / "medium/patches/KB1.msu", std::string(20000, '1'));
    WriteFile(tmp / "medium/patches/kb2.msu", std::string(10, '2'));
    ASSERT_EQ(Run("connected", {"export", tmp / "medium"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "kb2.msu  不是可用的补丁文件，已从介质删除")) << out;
    EXPECT_TRUE(fs::exists(tmp / "medium/patches/KB1.msu"));
    EXPECT_FALSE(fs::exists(tmp / "medium/patches/kb2.msu"));
}

namespace {

// Reads the Prometheus text exposition format as strictly as its rules go: HELP and TYPE
// lines before their samples, a metric's samples together, valid names, quoted label
// values with only \\ \" \n escaped, numeric values, every series once, a closing line
// feed. Series as written ("name{labels}") → value; empty with `error` otherwise.
std::map<std::string, double> ParseExposition(const std::string& text, std::string& error) {
    static const std::regex kName("[a-zA-Z_:][a-zA-Z0-9_:]*");
    // Group 1 is the name, 2 the labels with their braces, 3 the labels without them, 4 the value
    // and 5 an optional timestamp, which is accepted but not used.
    static const std::regex kSample(R"(([a-zA-Z_:][a-zA-Z0-9_:]*)(\{(.*)\})? (\S+)( -?[0-9]+)?)");
    // The raw string needs its own delimiter because the pattern contains a parenthesis followed
    // by a quote, which would end a plain one. Each match also consumes the comma after the label,
    // so a single trailing comma is accepted.
    static const std::regex kLabel(R"re(([a-zA-Z_][a-zA-Z0-9_]*)="((?:[^"\\\n]|\\[\\"n])*)"(,|$))re");
    std::map<std::string, double> series;
    std::map<std::string, std::string> types;
    std::set<std::string> finished;  // metrics whose samples are over
    std::string current;
    // The error is not cleared on entry: a message left by an earlier call would skip the loop and
    // give an empty result. Callers must pass an empty string.
    if (text.empty() || text.back() != '\n') error = "no closing line feed";
    size_t start = 0;
    for (size_t end; error.empty() && (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        std::smatch m;
        if (line.rfind("# HELP ", 0) == 0 || line.rfind("# TYPE ", 0) == 0) {
            // Both prefixes are seven characters long, so the rest starts with the metric's name.
            // The character at index 2 then tells TYPE from HELP.
            std::istringstream words(line.substr(7));
            std::string name, rest;
            words >> name >> rest;
            if (!std::regex_match(name, kName)) error = "bad name: " + line;
            if (line[2] == 'T') {
                if (types.count(name) || series.count(name) || finished.count(name)) error = "TYPE after samples or twice: " + line;
                if (!std::regex_match(rest, std::regex("counter|gauge|histogram|summary|untyped"))) error = "bad type: " + line;
                types[name] = rest;
            }
        } else if (line.empty() || line[0] == '#') {
            continue;
        } else if (std::regex_match(line, m, kSample)) {
            const std::string name = m[1];
            // A change of name closes the previous metric. For samples x, y, x the first change
            // puts x among the finished ones, and its return is reported as samples apart.
            if (name != current) {
                if (finished.count(name)) error = "samples of " + name + " apart";
                if (!current.empty()) finished.insert(current);
                current = name;
            }
            if (!types.count(name)) error = "no TYPE before " + name;
            std::string labels = m[3], rest = labels;
            std::set<std::string> seen;
            std::smatch l;
            // The match must begin at the start of the remaining text, because a search would
            // otherwise skip over garbage in front of a label. For a="1",a="2" the first round
            // leaves a="2", and the second finds the name already seen. Whatever cannot be
            // consumed is reported as bad labels, which also catches an escape such as \t.
            while (!rest.empty() && std::regex_search(rest, l, kLabel) && l.position(0) == 0) {
                if (!seen.insert(l[1]).second) error = "label twice: " + line;
                rest = l.suffix();
            }
            if (!rest.empty()) error = "bad labels: " + line;
            char* stop = nullptr;
            const std::string value = m[4];
            // strtod also accepts the NaN and +Inf that the format allows. Any character left over
            // after the number makes the value invalid.
            const double number = std::strtod(value.c_str(), &stop);
            if (*stop) error = "bad value: " + line;
            // The key is the text as written, so the same labels in another order would count as a
            // different series.
            if (!series.emplace(name + (m[2].matched ? std::string(m[2]) : ""), number).second) error = "series twice: " + line;
        } else {
            error = "not a sample: " + line;
        }
    }
    if (!error.empty()) series.clear();
    return series;
}

}  // namespace

// The nightly job on the installation with a center: its results go to the data folder,
// its metrics atomically to the exporter's folder, and the optional prune step runs.
TEST_F(CliOffline, TheNightlyJobWritesItsResultsAndMetrics) {
    // The mirror too is a port nobody listens on.
    WriteFile(tmp / "offline/Config.INI", "[Leaks]\r\nURL=" + library.Url("/lib/") + "\r\nList=system.dat\r\n[Center]\r\nMysqlPort=" +
                                              std::to_string(center->port()) + "\r\n[Patch]\r\nMirrorHost=127.0.0.1:" +
                                              std::to_string(testservers::FreePort()) + "\r\n");
    // KB2 now fails at its own address, and the configured mirror is unreachable as well. KB1
    // still succeeds, which gives the one downloaded and one missing patch in the metrics.
    failKb2 = true;
    fs::create_directories(tmp / "metrics");
    fs::create_directories(tmp / "offline/KB");
    // A file of no record gives the prune step something to remove. The folder has to be made by
    // hand because the program has not run yet.
    WriteFile(tmp / "offline/KB/stray.bin", "x");
    const std::vector<std::string> env = {
        "PATCHDESK_CLI=" + tmp / "offline/patchdesk-cli", "PATCHDESK_DATA_DIR=" + tmp / "offline",
        "PATCHDESK_METRICS_DIR=" + tmp / "metrics", "PATCHDESK_PRUNE=--not-in-catalogue",
        "PATCHDESK_REGISTRY=" + tmp / "center.reg", "no_proxy=127.0.0.1,localhost", "NO_PROXY=127.0.0.1,localhost"};
    const std::string job = std::string(getenv("PATCHDESK_SOURCE_DIR")) + "/packaging/patchdesk-sync";
    EXPECT_EQ(testsupport::RunProgram({"/bin/bash", job}, tmp / "job.txt", env), 1) << ReadFile(tmp / "job.txt");
    const std::string log = ReadFile(tmp / "job.txt");
    EXPECT_TRUE(Has(log, "patchdesk-cli prune --not-in-catalogue")) << log;
    EXPECT_FALSE(fs::exists(tmp / "offline/KB/stray.bin"));

    const QJsonObject results = Json(ReadFile(tmp / "offline/patchdesk-sync.json")).object();
    EXPECT_EQ(results["exit"].toInt(), 1);
    std::vector<std::string> steps;
    for (const auto& step : results["steps"].toArray()) steps.push_back(step.toObject()["command"].toString().toStdString());
    // The failed download does not end the job: the later steps still run in this order, and the
    // job's exit status of 1 keeps the failure visible.
    EXPECT_EQ(steps, (std::vector<std::string>{"sync", "download", "install", "prune"}));

    std::string error;
    const std::string prom = ReadFile(tmp / "metrics/patchdesk.prom");
    const auto metrics = ParseExposition(prom, error);
    ASSERT_TRUE(error.empty()) << error << "\n" << prom;
    EXPECT_EQ(metrics.at("patchdesk_catalogue_records"), 3);
    EXPECT_EQ(metrics.at("patchdesk_requested_missing_patches"), 1);
    EXPECT_EQ(metrics.at("patchdesk_downloaded_patches"), 1);
    EXPECT_EQ(metrics.at("patchdesk_nightly_exit_code"), 1);
    EXPECT_GT(metrics.at("patchdesk_last_sync_timestamp_seconds"), 0);
    // The job's own time is taken no earlier than the sync it contains, so the two can be compared
    // directly.
    EXPECT_GE(metrics.at("patchdesk_nightly_timestamp_seconds"), metrics.at("patchdesk_last_sync_timestamp_seconds"));
    int failures = 0;
    // Sums over all reasons, because the test fixes the failed step and the number of failures but
    // not the wording of the reason.
    for (const auto& [name, value] : metrics)
        if (name.rfind("patchdesk_nightly_failures{step=\"download\",reason=", 0) == 0) failures += static_cast<int>(value);
    EXPECT_EQ(failures, 1) << prom;
    // Only the finished file is left in the exporter's folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp / "metrics"), fs::directory_iterator()), 1);

    // The parser holds the format's rules.
    for (const char* bad : {"x 1", "# TYPE x gauge\nx{a=\"1\",a=\"2\"} 1\n", "# TYPE x gauge\nx{a=\"\\t\"} 1\n",
                            "# TYPE x gauge\nx one\n", "# TYPE x gauge\nx 1\nx 2\n", "# TYPE x gauge\n# TYPE y gauge\nx 1\ny 1\nx{a=\"b\"} 1\n"}) {
        ParseExposition(bad, error);
        EXPECT_FALSE(error.empty()) << bad;
        // Without this, the next input would be rejected on the old message and its own fault
        // would go untested.
        error.clear();
    }
}
