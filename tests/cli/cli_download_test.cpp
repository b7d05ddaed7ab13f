// patchdesk-cli download, import and install end to end: a copy of the program in an
// installation folder beside a management center, a library published on a local server
// whose patch addresses point at a second local server, and the mirror on a third.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/sha1_digest.h"
#include "publisher.h"
#include "support/process.h"
#include "support/servers/http_server.h"
#include "support/servers/programs.h"
#include "support/servers/tiny_tmpfs.h"
#include "support/temp_dir.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string Sha1Hex(const std::string& bytes) {
    platform::Sha1Digest digest;
    digest.Update(bytes);
    return digest.Hex();
}

// 20000 bytes of a patch file's content, and its name after its SHA-1 as the maker names them.
std::string DigestContent(char seed) {
    std::string body(20000, seed);
    for (size_t i = 0; i < body.size(); i += 7) body[i] = static_cast<char>(i / 7);
    return body;
}
std::string DigestName(int kb, const std::string& content) {
    return "kb" + std::to_string(kb) + "-x64_" + Sha1Hex(content) + ".msu";
}

std::string Update(int kb, const std::string& url, size_t size = 20000) {
    return "<u><KBID>" + std::to_string(kb) + "</KBID><Name>Update " + std::to_string(kb) +
           "</Name><Pubdate>2020-1-1</Pubdate><WarnLevel>1</WarnLevel><Subitems><s><Condition os=\"win7\"/><CN><DownURL>" +
           url + "</DownURL><Size>" + std::to_string(size) + "</Size></CN></s></Subitems></u>";
}

// kb4 is large: a download slow enough to stop, a copy long enough to kill.
constexpr size_t kLargeSize = 256u << 20;

class CliDownload : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(tmp / "app");
        fs::create_directories(tmp / "server");
        fs::create_directories(tmp / "center");
        fs::copy_file(std::string(getenv("PATCHDESK_BINARY_DIR")) + "/bin/patchdesk-cli", tmp / "app/patchdesk-cli");
        ASSERT_TRUE(library.routes().set_mount_point("/lib", tmp / "server"));
        // A minute of data, 1000 bytes every 100 ms (before the general route, which would match too).
        patches.routes().Get("/w/kb4.msu", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(600000, "application/octet-stream", [this](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0 && !patches.SleepUnlessStopping(100ms)) return false;
                return sink.write(std::string(1000, '4').data(), 1000);
            });
        });
        patches.routes().Get("/w/(kb[0-9]+)\\.msu", [](const httplib::Request& req, httplib::Response& res) {
            if (req.matches[1] == "kb2" || req.matches[1] == "kb5") res.status = 404;
            else if (req.matches[1] == "kb6") res.set_content("", "application/octet-stream");
            else res.set_content(std::string(20000, req.matches[1].str().back()), "application/octet-stream");
        });
        mirror.routes().Get("/w/kb2.msu", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(20000, 'm'), "application/octet-stream");
        });
        // kb8 is served as its name says, kb9 damaged by both servers.
        for (auto* server : {&patches, &mirror}) {
            server->routes().Get("/w/(kb[89]-x64_[0-9a-f]{40})\\.msu", [](const httplib::Request& req, httplib::Response& res) {
                std::string body = DigestContent('8');
                if (req.matches[1].str()[2] == '9') body[100] ^= 1;
                res.set_content(body, "application/octet-stream");
            });
        }
        for (auto* server : {&library, &patches, &mirror}) ASSERT_TRUE(server->Start()) << server->error();
        WriteFile(tmp / "app/Config.INI", "[Leaks]\r\nURL=" + library.Url("/lib/") + "\r\nList=system.dat\r\n[Patch]\r\nMirrorHost=localhost:" +
                                              std::to_string(mirror.port()) + "\r\n");
        WriteFile(tmp / "center.reg", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra\\Hubcon]\r\n\"Path\"=\"" + (tmp / "center") + "\"\r\n");
        WriteFile(tmp / "none.reg", "");
        std::string catalogue = "<lib><Updates>";
        for (int kb : {1, 2, 3, 4, 5, 6})
            catalogue += Update(kb, patches.Url("/w/kb" + std::to_string(kb) + ".msu"), kb == 4 ? kLargeSize : 20000);
        catalogue += Update(7, "http://127.0.0.1:" + std::to_string(testservers::FreePort()) + "/w/kb7.msu");  // refused
        for (int kb : {8, 9, 10}) catalogue += Update(kb, patches.Url("/w/" + DigestName(kb, DigestContent('8'))));
        catalogue += "</Updates></lib>";
        std::string error;
        ASSERT_TRUE(patchlib::Publish({{"system.dat", catalogue, 0x11}}, {}, tmp.wpath() + L"server", error)) << error;
        // The suite runs with setting.ini's default number of transfers at once and again
        // with the number this names.
        if (const char* transfers = std::getenv("PATCHDESK_TEST_TRANSFERS"))
            WriteFile(tmp / "app/setting.ini", std::string("[Net]\r\nMaxTransfers=") + transfers + "\r\n");
        std::string out;
        // The center's database is not there: the catalogue is read without it.
        ASSERT_EQ(Run({"sync"}, out, false), 0) << out;
    }

    std::vector<std::string> Env(bool center = true) const {
        return {"PATCHDESK_REGISTRY=" + tmp / (center ? "center.reg" : "none.reg"), "no_proxy=127.0.0.1,localhost",
                "NO_PROXY=127.0.0.1,localhost"};
    }
    std::vector<std::string> Argv(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {tmp / "app/patchdesk-cli"};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
    int Run(const std::vector<std::string>& args, std::string& out, bool center = true) {
        int status = testsupport::RunProgram(Argv(args), tmp / "out.txt", Env(center));
        out = ReadFile(tmp / "out.txt");
        return status;
    }
    static bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }
    // The program with a tmpfs of `bytes` over `dir`, seen by it alone (a mount namespace of
    // its own), and setting.ini [Net] "MinFreeMB" = `reserveMB`. stdout goes to `out` (the
    // JSON object with --format json), stderr to err.txt.
    int RunOnTmpfs(const std::string& dir, size_t bytes, int reserveMB, const std::vector<std::string>& args, std::string& out) {
        std::string settings = "[Net]\r\nMinFreeMB=" + std::to_string(reserveMB) + "\r\n";
        if (const char* transfers = std::getenv("PATCHDESK_TEST_TRANSFERS")) settings += std::string("MaxTransfers=") + transfers + "\r\n";
        WriteFile(tmp / "app/setting.ini", settings);
        fs::create_directories(dir);
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" 2>'" + (tmp / "err.txt") + "'", "sh"};
        for (const auto& arg : Argv(args)) argv.push_back(arg);
        const std::vector<std::string> env = Env();
        const int status = testsupport::RunInChild([&] {
            std::string error;
            if (!testservers::MountTinyTmpfs(dir, bytes, error)) {
                WriteFile(tmp / "err.txt", "mount: " + error);
                return 99;
            }
            return testsupport::RunProgram(argv, tmp / "out.txt", env);
        });
        out = ReadFile(tmp / "out.txt");
        return status;
    }

    TempDir tmp;
    testservers::TestHttpServer library, patches, mirror;
};

}  // namespace

TEST_F(CliDownload, DownloadImportAndInstall) {
    std::string out;
    ASSERT_EQ(Run({"download", "KB1", "2", "--quiet"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "[1/2] kb1.msu  下载完成")) << out;
    EXPECT_TRUE(Has(out, "[2/2] kb2.msu  下载完成")) << out;  // from the mirror
    EXPECT_TRUE(Has(out, "下载完成 2 个，失败 0 个")) << out;
    EXPECT_EQ(ReadFile(tmp / "app/KB/kb2.msu"), std::string(20000, 'm'));
    ASSERT_EQ(Run({"download", "kb1"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "kb1.msu  已下载")) << out;

    // Missing on both servers: the reasons of both addresses, each named for what it is,
    // and a failing exit.
    EXPECT_EQ(Run({"download", patches.Url("/w/kb5.msu")}, out), 1) << out;
    EXPECT_TRUE(Has(out, "kb5.msu  下载失败 (目录地址：HTTP状态码 404；镜像：HTTP状态码 404)")) << out;
    EXPECT_EQ(Run({"download", "KB6", "KB7"}, out), 1) << out;
    EXPECT_TRUE(Has(out, "kb6.msu  下载失败 (目录地址：服务器返回了空文件；镜像：HTTP状态码 404)")) << out;
    EXPECT_TRUE(Has(out, "kb7.msu  下载失败 (目录地址：传输错误 7：Couldn't connect to server；镜像：HTTP状态码 404)")) << out;
    EXPECT_EQ(Run({"download", "KB9999"}, out), 1);
    EXPECT_TRUE(Has(out, "no patch 'KB9999' in the catalogue")) << out;
    EXPECT_FALSE(fs::exists(tmp / "app/KB/kb5.msu.tmp"));

    fs::create_directories(tmp / "elsewhere");
    const std::string fetched(20000, 'e');
    WriteFile(tmp / "elsewhere/kb3.msu", fetched);
    WriteFile(tmp / "elsewhere/notes.txt", "not a patch");
    ASSERT_EQ(Run({"import", tmp / "elsewhere"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "已导入1个补丁")) << out;
    ASSERT_EQ(Run({"list", "--downloaded", "--format", "tsv"}, out), 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4) << out;  // header and three patches

    EXPECT_EQ(Run({"install", "--all"}, out, false), 1);
    EXPECT_TRUE(Has(out, "not us environment")) << out;
    ASSERT_EQ(Run({"install", "KB3"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "[1/1] kb3.msu  更新成功")) << out;
    ASSERT_EQ(Run({"install", "--all"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "kb3.msu  已在补丁库中")) << out;
    EXPECT_TRUE(Has(out, "更新成功 2 个，失败 0 个")) << out;
    const std::string store = tmp / "center/kb/localkbdir/";
    EXPECT_TRUE(ReadFile(store + "kb3.msu") == fetched);
    EXPECT_EQ(ReadFile(store + "kb1.msu"), std::string(20000, '1'));
    EXPECT_TRUE(fs::exists(tmp / "app/KB/kb1.msu"));  // the save flag defaults to keeping them
    ASSERT_EQ(Run({"install", "--all"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "没有需要更新的补丁")) << out;
}

TEST_F(CliDownload, CtrlCStopsAndLeavesNoPartialFile) {
    testsupport::Child child(Argv({"download", "KB4", "KB1"}), tmp / "out.txt", Env());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return fs::exists(tmp / "app/KB/kb4.msu.tmp"); }, 20s));
    const auto before = std::chrono::steady_clock::now();
    child.Signal(SIGINT);
    EXPECT_EQ(child.Wait(10s), 130);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3s);
    const std::string out = ReadFile(tmp / "out.txt");
    EXPECT_TRUE(Has(out, "[1/2] kb4.msu  已停止")) << out;
    // The small file goes before the large one, and is done by the time the large one runs.
    EXPECT_TRUE(Has(out, "[2/2] kb1.msu  下载完成")) << out;
    EXPECT_TRUE(Has(out, "未下载 1 个")) << out;
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(tmp / "app/KB")) kept.push_back(entry.path().filename());
    EXPECT_EQ(kept, std::vector<std::string>{"kb1.msu"});
}

TEST_F(CliDownload, UsageErrors) {
    std::string out;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"download"}, "name patches (KBID or URL), or give --requested, --requests FILE or --all"},
        {{"download", "KB1", "--all"}, "name patches (KBID or URL), or give --requested, --requests FILE or --all"},
        {{"download", "--requested", "--requests", "r.json"}, "or give --requested, --requests FILE or --all"},
        {{"download", "--requested", "--os", "Win7"}, "the filter options go with --all"},
        {{"download", "--all", "--scope", "some"}, "--scope takes 'requested' or 'all'"},
        {{"install"}, "name patches (KBID or URL), or give --all"},
        {{"import"}, "name one folder to import from"},
        {{"download", "KB1", "--format", "xml"}, "--format takes text or json, not 'xml'"},
        {{"install", "--all", "--format", "table"}, "--format takes text or json, not 'table'"},
        {{"sync", "--format"}, "option --format needs a value"},
        {{"download", "KB1", "--jobs", "0"}, "--jobs takes a number from 1 to 16"},
        {{"download", "KB1", "--jobs", "17"}, "--jobs takes a number from 1 to 16"},
        {{"download", "KB1", "--limit-rate", "fast"}, "--limit-rate takes a rate such as 500K or 5M"},
        {{"download", "KB1", "--limit-rate", "-5M"}, "--limit-rate takes a rate such as 500K or 5M"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args, out), 2) << c.message;
        EXPECT_TRUE(Has(out, c.message)) << out;
    }
    for (const char* command : {"download", "import", "install"}) {
        EXPECT_EQ(Run({command, "--help"}, out), 0);
        EXPECT_TRUE(Has(out, std::string("Usage: patchdesk-cli ") + command)) << out;
    }
    EXPECT_EQ(Run({"import", tmp / "missing"}, out), 1);
    EXPECT_TRUE(Has(out, "no folder")) << out;
    // A request list that is none is refused before anything is fetched.
    const struct {
        const char* content;
        const char* message;
    } lists[] = {
        {nullptr, "cannot read the request list"},
        {"[1,", "is no JSON file: unexpected end at byte 3"},
        {"{\"requests\":[]}", "is no request list of patchdesk-cli"},
        {"{\"format\":\"patchdesk-requests\",\"requests\":[{\"url\":\"file:///etc/passwd\"}]}", "a request without an http:// or https:// address"},
    };
    for (const auto& list : lists) {
        if (list.content) WriteFile(tmp / "list.json", list.content);
        EXPECT_EQ(Run({"download", "--requests", tmp / "list.json"}, out), 1) << list.message;
        EXPECT_TRUE(Has(out, list.message)) << out;
    }
    // Nothing requested in a stand-alone installation: nothing to do.
    EXPECT_EQ(Run({"download", "--requested"}, out), 0);
    EXPECT_TRUE(Has(out, "没有需要下载的补丁")) << out;
}

TEST_F(CliDownload, WritingCommandsTakeTurnsOnOneInstallation) {
    const std::string lockFile = tmp / "app/Patchdesk.lock";
    auto busy = [&] { return testsupport::RunProgram({"/usr/bin/flock", "-n", lockFile, "true"}) != 0; };
    // Another program holding the lock for `seconds`: one process, so killing it frees the lock.
    auto Holder = [&](int seconds) -> std::vector<std::string> {
        return {"/bin/sh", "-c", "exec 9>>'" + lockFile + "' && flock 9 && exec sleep " + std::to_string(seconds)};
    };
    {
        testsupport::Child holder(Holder(30));
        ASSERT_TRUE(testsupport::WaitUntil(busy));
        std::string out;
        fs::create_directories(tmp / "elsewhere");
        for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
                 {"sync"}, {"download", "KB1"}, {"import", tmp / "elsewhere"}, {"install", "--all"}}) {
            args.push_back("--no-wait");
            EXPECT_EQ(Run(args, out), 1) << args[0];
            EXPECT_TRUE(Has(out, "another program is working on this installation")) << out;
            EXPECT_TRUE(Has(out, "not waiting (--no-wait)")) << out;
        }
        EXPECT_EQ(Run({"list"}, out), 0) << out;  // reading needs no turn
        EXPECT_FALSE(fs::exists(tmp / "app/KB/kb1.msu"));
    }
    // Without --no-wait the command says why it waits, then does its work.
    testsupport::Child holder(Holder(1));
    ASSERT_TRUE(testsupport::WaitUntil(busy));
    testsupport::Child download(Argv({"download", "KB1", "--quiet"}), tmp / "wait.txt", Env());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Has(ReadFile(tmp / "wait.txt"), "waiting for it to finish"); }));
    EXPECT_FALSE(fs::exists(tmp / "app/KB/kb1.msu"));
    EXPECT_EQ(holder.Wait(), 0);
    EXPECT_EQ(download.Wait(), 0) << ReadFile(tmp / "wait.txt");
    EXPECT_TRUE(Has(ReadFile(tmp / "wait.txt"), "kb1.msu  下载完成"));
}

TEST_F(CliDownload, AnInstallKilledMidCopyIsFinishedByTheNext) {
    // Large enough that the copy is still running when the test sees it start.
    const size_t size = kLargeSize;
    {
        std::string big(size, 'k');
        WriteFile(tmp / "app/KB/kb4.msu", big);
    }
    const std::string store = tmp / "center/kb/localkbdir/";
    testsupport::Child install(Argv({"install", "KB4"}), tmp / "out.txt", Env());
    struct stat st;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (lstat((store + ".kb4.msu.part").c_str(), &st) != 0 && std::chrono::steady_clock::now() < deadline) {}
    install.Signal(SIGKILL);
    install.Wait();
    ASSERT_EQ(lstat((store + ".kb4.msu.part").c_str(), &st), 0) << "the copy was never seen running";
    EXPECT_LT(static_cast<size_t>(st.st_size), size);
    EXPECT_FALSE(fs::exists(store + "kb4.msu"));  // nothing half-copied under the patch's name

    std::string out;
    ASSERT_EQ(Run({"install", "KB4"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "[1/1] kb4.msu  更新成功")) << out;
    EXPECT_EQ(fs::file_size(store + "kb4.msu"), size);
    EXPECT_FALSE(fs::exists(store + ".kb4.msu.part"));
}

TEST_F(CliDownload, OnlyWholeFilesCountAsPatches) {
    std::string out;
    // An import killed after its copy, before the copy takes the patch's name: nothing
    // stands under that name, and the next import finishes the work.
    fs::create_directories(tmp / "elsewhere");
    const std::string whole(20000, 'w');
    WriteFile(tmp / "elsewhere/kb1.msu", whole);
    std::vector<std::string> env = Env();
    env.push_back("PATCHDESK_TEST_KILL_AT=import-copied");
    EXPECT_EQ(testsupport::RunProgram(Argv({"import", tmp / "elsewhere"}), tmp / "out.txt", env), 128 + SIGKILL);
    EXPECT_FALSE(fs::exists(tmp / "app/KB/kb1.msu"));
    EXPECT_TRUE(fs::exists(tmp / "app/KB/.kb1.msu.tmp"));
    ASSERT_EQ(Run({"list", "--downloaded", "--format", "tsv"}, out), 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;  // the header alone
    ASSERT_EQ(Run({"import", tmp / "elsewhere"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "已导入1个补丁")) << out;
    EXPECT_TRUE(ReadFile(tmp / "app/KB/kb1.msu") == whole);
    EXPECT_FALSE(fs::exists(tmp / "app/KB/.kb1.msu.tmp"));

    // An empty file and a file of another size than the catalogue's are refused, and why.
    fs::remove(tmp / "elsewhere/kb1.msu");
    WriteFile(tmp / "elsewhere/kb5.msu", "");
    WriteFile(tmp / "elsewhere/kb6.msu", "short");
    EXPECT_EQ(Run({"import", tmp / "elsewhere"}, out), 1) << out;
    EXPECT_TRUE(Has(out, "kb5.msu  文件为空，未导入")) << out;
    EXPECT_TRUE(Has(out, "kb6.msu  大小不符（目录 20000 字节，文件 5 字节），未导入")) << out;
    EXPECT_TRUE(Has(out, "已导入0个补丁")) << out;
    EXPECT_FALSE(fs::exists(tmp / "app/KB/kb5.msu"));
    EXPECT_FALSE(fs::exists(tmp / "app/KB/kb6.msu"));

    // What an older version's killed import left under the patch's name: the install
    // refuses it, and the download replaces it.
    WriteFile(tmp / "app/KB/kb3.msu", std::string(7000, 'e'));
    EXPECT_EQ(Run({"install", "KB3", "--format", "json"}, out), 1) << out;
    EXPECT_TRUE(Has(out, "{\"file\":\"kb3.msu\",\"reason\":\"更新失败 (大小不符（目录 20000 字节，文件 7000 字节）)\"}")) << out;
    EXPECT_FALSE(fs::exists(tmp / "center/kb/localkbdir/kb3.msu"));
    ASSERT_EQ(Run({"download", "KB3", "--quiet"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "[1/1] kb3.msu  下载完成")) << out;
    EXPECT_TRUE(ReadFile(tmp / "app/KB/kb3.msu") == std::string(20000, '3'));
    ASSERT_EQ(Run({"install", "KB3"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "[1/1] kb3.msu  更新成功")) << out;
}

// --format json: stdout holds exactly one JSON object whatever the outcome, for monitoring
// the scheduled runs; the text for people goes to stderr.
TEST_F(CliDownload, JsonResultsForMonitoring) {
    auto Json = [&](std::vector<std::string> args, int expected, bool center = true) {
        args.insert(args.end(), {"--format", "json"});
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" 2>'" + (tmp / "err.txt") + "'", "sh"};
        for (const auto& arg : Argv(args)) argv.push_back(arg);
        const std::vector<std::string> env = Env(center);
        EXPECT_EQ(testsupport::RunProgram(argv, tmp / "json.txt", env), expected) << args[0];
        QJsonParseError error;
        const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(tmp / "json.txt")), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << ReadFile(tmp / "json.txt");
        const QJsonObject result = doc.object();
        EXPECT_EQ(result["command"].toString().toStdString(), args[0]);
        EXPECT_EQ(result["exit"].toInt(-1), expected);
        EXPECT_GE(result["duration_ms"].toInt(-1), 0);
        EXPECT_TRUE(result["failures"].isArray());
        return result;
    };
    auto Reasons = [](const QJsonObject& result) {
        std::map<std::string, std::string> reasons;
        for (const auto& failure : result["failures"].toArray())
            reasons[failure.toObject()["file"].toString().toStdString()] = failure.toObject()["reason"].toString().toStdString();
        return reasons;
    };

    QJsonObject result = Json({"sync"}, 0, false);
    EXPECT_TRUE(result["error"].isNull());
    EXPECT_EQ(result["patches"].toInt(), 10);
    EXPECT_EQ(result["not_downloaded"].toInt(), 10);
    EXPECT_TRUE(Has(ReadFile(tmp / "err.txt"), "同步完成")) << ReadFile(tmp / "err.txt");

    result = Json({"download", "KB1", "KB5", "KB7", "--quiet"}, 1);
    EXPECT_EQ(result["wanted"].toInt(), 3);
    EXPECT_EQ(result["downloaded"].toInt(), 1);
    EXPECT_EQ(result["failed"].toInt(), 2);
    EXPECT_EQ(result["not_downloaded"].toInt(), 0);
    EXPECT_FALSE(result["stopped"].toBool(true));
    const auto reasons = Reasons(result);
    ASSERT_EQ(reasons.size(), 2u);
    EXPECT_TRUE(Has(reasons.at("kb5.msu"), "HTTP状态码 404")) << reasons.at("kb5.msu");
    EXPECT_TRUE(Has(reasons.at("kb7.msu"), "Couldn't connect to server")) << reasons.at("kb7.msu");
    EXPECT_TRUE(Has(ReadFile(tmp / "err.txt"), "[1/3] kb1.msu  下载完成")) << ReadFile(tmp / "err.txt");

    result = Json({"download", "KB1"}, 0);
    EXPECT_EQ(result["already_downloaded"].toInt(), 1);
    EXPECT_EQ(result["downloaded"].toInt(), 0);

    // Ended early: the message, on stderr too.
    result = Json({"install", "--all"}, 1, false);
    EXPECT_TRUE(Has(result["error"].toString().toStdString(), "not us environment")) << result["error"].toString().toStdString();
    EXPECT_TRUE(Has(ReadFile(tmp / "err.txt"), "not us environment"));

    result = Json({"install", "--all"}, 0);
    EXPECT_EQ(result["copied"].toInt(), 1);
    EXPECT_EQ(result["failed"].toInt(), 0);
    result = Json({"install", "--all"}, 0);
    EXPECT_EQ(result["already_in_store"].toInt(), 1);
    EXPECT_EQ(result["copied"].toInt(), 0);

    {
        // The scheduled run gives up on a busy installation, and says why.
        const std::string lockFile = tmp / "app/Patchdesk.lock";
        testsupport::Child holder({"/bin/sh", "-c", "exec 9>>'" + lockFile + "' && flock 9 && exec sleep 30"});
        ASSERT_TRUE(testsupport::WaitUntil([&] { return testsupport::RunProgram({"/usr/bin/flock", "-n", lockFile, "true"}) != 0; }));
        result = Json({"sync", "--no-wait"}, 1);
        EXPECT_TRUE(Has(result["error"].toString().toStdString(), "not waiting (--no-wait)"));
    }

    // The center's database does not answer: that step failed.
    result = Json({"sync"}, 1);
    EXPECT_TRUE(Has(result["error"].toString().toStdString(), "获取智能库失败")) << result["error"].toString().toStdString();
    EXPECT_TRUE(Has(ReadFile(tmp / "app/Patchdesk.log"), "synchronize smart patch error."));

    WriteFile(tmp / "app/Config.INI", "[Leaks]\r\nURL=http://127.0.0.1:" + std::to_string(testservers::FreePort()) + "/lib/\r\n");
    result = Json({"sync"}, 1, false);
    EXPECT_TRUE(Has(result["error"].toString().toStdString(), "网络不可用")) << result["error"].toString().toStdString();
}

TEST_F(CliDownload, FilesAreCheckedAgainstTheDigestOfTheirNames) {
    const std::string good = DigestContent('8');
    const std::string kb8 = DigestName(8, good), kb9 = DigestName(9, good), kb10 = DigestName(10, good);
    std::string out;
    EXPECT_EQ(Run({"download", "KB8", "KB9", "KB1", "--quiet"}, out), 1) << out;
    EXPECT_TRUE(Has(out, "[1/3] " + kb8 + "  下载完成")) << out;
    EXPECT_TRUE(Has(out, "[2/3] " + kb9 + "  下载失败 (目录地址：文件校验失败；镜像：文件校验失败)")) << out;
    EXPECT_EQ(ReadFile(tmp / ("app/KB/" + kb8)), good);
    EXPECT_FALSE(fs::exists(tmp / ("app/KB/" + kb9)));
    EXPECT_TRUE(Has(ReadFile(tmp / "app/Patchdesk.log"), "File digest mismatch: expected " + kb9.substr(8, 40) + ", actual "));

    // An import of a damaged file is refused and said so.
    fs::create_directories(tmp / "elsewhere");
    std::string damaged = good;
    damaged[5] ^= 1;
    WriteFile(tmp / ("elsewhere/" + kb10), damaged);
    EXPECT_EQ(Run({"import", tmp / "elsewhere"}, out), 1) << out;
    EXPECT_TRUE(Has(out, kb10 + "  文件校验失败，未导入")) << out;
    EXPECT_TRUE(Has(out, "已导入0个补丁")) << out;
    EXPECT_FALSE(fs::exists(tmp / ("app/KB/" + kb10)));

    // Damage on disk afterwards: verify finds it, the install refuses it, --fix removes it
    // and the file counts as not downloaded again.
    ASSERT_EQ(Run({"verify"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "检查了 2 个文件，损坏 0 个")) << out;
    WriteFile(tmp / ("app/KB/" + kb8), damaged);
    WriteFile(tmp / "app/KB/kb1.msu", "short");
    EXPECT_EQ(Run({"install", "KB8"}, out), 1) << out;
    EXPECT_TRUE(Has(out, "[1/1] " + kb8 + "  更新失败 (文件校验失败)")) << out;
    EXPECT_FALSE(fs::exists(tmp / ("center/kb/localkbdir/" + kb8)));
    EXPECT_EQ(Run({"verify", "--format", "json"}, out), 1) << out;
    EXPECT_TRUE(Has(out, "\"file\":\"" + kb8 + "\",\"digestBad\":true,\"expectedDigest\":\"" + kb8.substr(8, 40) +
                             "\",\"actualDigest\":\"" + Sha1Hex(damaged) + "\"")) << out;
    EXPECT_TRUE(Has(out, "\"file\":\"kb1.msu\",\"digestBad\":false,\"expectedDigest\":\"\",\"actualDigest\":\"\",\"sizeBad\":true,\"size\":5,\"catalogueSize\":20000")) << out;
    EXPECT_EQ(Run({"verify", "--fix"}, out), 1) << out;
    EXPECT_TRUE(Has(out, "检查了 2 个文件，损坏 2 个，已删除 2 个")) << out;
    EXPECT_TRUE(Has(out, "大小不符（目录 20000 字节，文件 5 字节）  已删除")) << out;
    EXPECT_TRUE(fs::is_empty(tmp / "app/KB"));
    ASSERT_EQ(Run({"list", "--downloaded", "--format", "tsv"}, out), 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;  // the header alone
    ASSERT_EQ(Run({"download", "KB8", "--quiet"}, out), 0) << out;  // fetched anew
    EXPECT_EQ(ReadFile(tmp / ("app/KB/" + kb8)), good);

    // The store: a damaged copy in a sub-folder is found with --store.
    fs::create_directories(tmp / "center/kb/localkbdir/2024");
    WriteFile(tmp / ("center/kb/localkbdir/2024/" + kb9), damaged);
    ASSERT_EQ(Run({"verify"}, out), 0) << out;
    EXPECT_EQ(Run({"verify", "--store", "--fix"}, out), 1) << out;
    EXPECT_TRUE(Has(out, "2024/" + kb9 + "  文件校验失败")) << out;
    EXPECT_FALSE(fs::exists(tmp / ("center/kb/localkbdir/2024/" + kb9)));
    EXPECT_EQ(Run({"verify", "--store"}, out, false), 1);
    EXPECT_TRUE(Has(out, "not us environment")) << out;
}

TEST_F(CliDownload, AKillBetweenFilesKeepsEveryFinishedFileFlagged) {
    std::vector<std::string> env = Env();
    env.push_back("PATCHDESK_TEST_KILL_AT=download-flagged-2");
    EXPECT_EQ(testsupport::RunProgram(Argv({"download", "KB1", "KB3", "KB8", "--quiet"}), tmp / "out.txt", env), 128 + SIGKILL)
        << ReadFile(tmp / "out.txt");
    std::string out;
    ASSERT_EQ(Run({"list", "--downloaded", "--format", "tsv"}, out), 0) << out;
    // At least the two files flagged before the kill: with several transfers at once any two
    // of the three, and the third too when its transfer flagged it in the same moment.
    const std::string kb8 = DigestName(8, DigestContent('8'));
    const int flagged = Has(out, "\tkb1.msu\t") + Has(out, "\tkb3.msu\t") + Has(out, "\t" + kb8 + "\t");
    EXPECT_GE(flagged, 2) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + flagged) << out;
    ASSERT_EQ(Run({"download", "KB1", "KB3", "KB8", "--quiet"}, out), 0) << out;
    // The third file is fetched again, or, when a parallel transfer had already put it whole
    // into KB before the kill, found there and flagged.
    const int found = Has(out, "kb1.msu  已下载") + Has(out, "kb3.msu  已下载") + Has(out, kb8 + "  已下载");
    EXPECT_TRUE(found == 3 || (found == 2 && Has(out, "下载完成 1 个，失败 0 个"))) << out;
    ASSERT_EQ(Run({"list", "--downloaded", "--format", "tsv"}, out), 0) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4) << out;
}

// Room on the disk, on a 1 MiB tmpfs over KB: with a reserve of 1 MiB not even the first
// file fits, and the whole queue fails without a transfer; with no reserve the same files fit.
TEST_F(CliDownload, AFileThatDoesNotFitStopsTheQueueAndSaysWhatIsMissing) {
    std::string out;
    const std::string kb8 = DigestName(8, DigestContent('8'));
    EXPECT_EQ(RunOnTmpfs(tmp / "app/KB", 1 << 20, 1, {"download", "KB1", "KB3", "KB8", "--format", "json"}, out), 1) << out;
    std::string err = ReadFile(tmp / "err.txt");
    const std::string message = "patchdesk-cli: not enough disk space in " + (tmp / "app/KB/") +
                                ": 1.0 MiB free, 1.0 MiB needed (file 19.5 KiB + reserve 1 MiB), 19.5 KiB missing; "
                                "3 patches not downloaded\n";
    EXPECT_TRUE(Has(err, message)) << err;
    for (const std::string& name : {std::string("kb1.msu"), std::string("kb3.msu"), kb8})
        EXPECT_TRUE(Has(err, name + "  下载失败 (磁盘空间不足)")) << err;
    EXPECT_TRUE(Has(err, "下载完成 0 个，失败 3 个")) << err;
    EXPECT_FALSE(Has(ReadFile(tmp / "app/Patchdesk.log"), "Downloading(Out)"));  // nothing was fetched

    QJsonParseError error;
    const QJsonObject result = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << out;
    EXPECT_EQ(result["exit"].toInt(), 1);
    EXPECT_EQ(result["failed"].toInt(), 3);
    EXPECT_EQ(result["error"].toString().toStdString() + "\n", message.substr(std::string("patchdesk-cli: ").size()));
    const QJsonObject space = result["disk_space"].toObject();
    EXPECT_EQ(space["folder"].toString().toStdString(), tmp / "app/KB/");
    EXPECT_EQ(space["free_bytes"].toInteger(), 1 << 20);
    EXPECT_EQ(space["file_bytes"].toInteger(), 20000);
    EXPECT_EQ(space["reserve_bytes"].toInteger(), 1 << 20);
    EXPECT_EQ(space["needed_bytes"].toInteger(), 20000 + (1 << 20));
    EXPECT_EQ(space["missing_bytes"].toInteger(), 20000);
    EXPECT_EQ(space["files"].toInteger(), 3);
    for (const auto& failure : result["failures"].toArray())
        EXPECT_EQ(failure.toObject()["reason"].toString().toStdString(), "磁盘空间不足");
    EXPECT_EQ(result["failures"].toArray().size(), 3);

    ASSERT_EQ(RunOnTmpfs(tmp / "app/KB", 1 << 20, 0, {"download", "KB1", "KB3", "--format", "json"}, out), 0)
        << ReadFile(tmp / "err.txt");
    err = ReadFile(tmp / "err.txt");
    EXPECT_TRUE(Has(err, "下载完成 2 个，失败 0 个")) << err;
    EXPECT_TRUE(Has(out, "\"disk_space\":null")) << out;
    ASSERT_EQ(Run({"list", "--downloaded", "--format", "tsv"}, out), 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;  // header and the two
}

// The store on 32 KiB: the first file fits, the second does not and is not copied.
TEST_F(CliDownload, ACopyIntoAStoreWithoutRoomSaysWhatIsMissing) {
    std::string out;
    WriteFile(tmp / "app/setting.ini", "[Net]\r\nMinFreeMB=0\r\n");
    ASSERT_EQ(Run({"download", "KB1", "KB3", "--quiet"}, out), 0) << out;
    const std::string store = tmp / "center/kb/localkbdir/";
    EXPECT_EQ(RunOnTmpfs(store, 32 << 10, 0, {"install", "KB1", "KB3", "--format", "json"}, out), 1) << out;
    const std::string err = ReadFile(tmp / "err.txt");
    EXPECT_TRUE(Has(err, "[1/2] kb1.msu  更新成功")) << err;
    EXPECT_TRUE(Has(err, "[2/2] kb3.msu  更新失败 (磁盘空间不足)")) << err;
    EXPECT_TRUE(Has(err, "patchdesk-cli: not enough disk space in " + store +
                             ": 12.0 KiB free, 19.5 KiB needed (file 19.5 KiB + reserve 0 MiB), 7.5 KiB missing; 1 patch not copied\n"))
        << err;
    EXPECT_TRUE(Has(out, "\"copied\":1,\"failed\":1,\"disk_space\":{")) << out;
    EXPECT_TRUE(Has(out, "{\"file\":\"kb3.msu\",\"reason\":\"更新失败 (磁盘空间不足)\"}")) << out;
}
