// patchdesk-cli end to end: a copy of the program in an installation folder, a library
// published by patchlib on a local server, sync then list with filters and formats.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>

#include "publisher.h"
#include "support/process.h"
#include "support/servers/http_server.h"
#include "support/servers/proxies.h"
#include "support/temp_dir.h"

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Builds one catalogue entry. cond is pasted in as ready-made attributes of Condition (os="win7"
// or office="word2007"), and no argument is escaped, so callers must pass text that can stand in
// XML as it is. The size is fixed at 2048, the value the list is later checked against.
std::string Update(int kb, const std::string& url, const std::string& date, const std::string& cond,
                   const std::string& name) {
    return "<u><KBID>" + std::to_string(kb) + "</KBID><Name>" + name + "</Name><Pubdate>" + date +
           "</Pubdate><WarnLevel>1</WarnLevel><Subitems><s><Condition " + cond + "/><CN><DownURL>" + url +
           "</DownURL><Size>2048</Size></CN></s></Subitems></u>";
}

// Each test gets a new fixture and so its own installation in tmp/app and its own server for
// tmp/server. No database exists until a test runs sync, and some tests depend on that.
class Cli : public ::testing::Test {
protected:
    // The order matters: the folders must exist before they are filled or mounted, and the server
    // must be running before its address can go into Config.INI. A failed ASSERT here keeps the
    // test body from running.
    void SetUp() override {
        std::filesystem::create_directories(tmp / "app");
        std::filesystem::create_directories(tmp / "server");
        // PATCHDESK_BINARY_DIR must be set, as its value goes straight into a std::string. The
        // program is copied so that the settings, log and database the tests place beside it
        // belong to this test alone.
        std::filesystem::copy_file(std::string(getenv("PATCHDESK_BINARY_DIR")) + "/bin/patchdesk-cli", tmp / "app/patchdesk-cli");
        ASSERT_TRUE(server.routes().set_mount_point("/lib", tmp / "server"));
        ASSERT_TRUE(server.Start());
        // List separates the catalogue names with '$'. They must match the names given to Publish
        // below.
        WriteFile(tmp / "app/Config.INI", "[Leaks]\r\nURL=" + server.Url("/lib/") + "\r\nList=system.dat$office.dat\r\n");
        // The dates are out of order and written without leading zeros, and every entry has a
        // different condition. The sort order and each filter can therefore be told from the KB
        // numbers alone.
        const std::string system = "<lib><Updates>" +
            Update(4012212, "http://dl.example.com/w/windows6.1-kb4012212-x64.msu", "2017-3-14", "os=\"win7\"", "March security update") +
            Update(5001, "http://dl.example.com/w/kb5001.msu", "2021-1-12", "os=\"win10\"", "Update for Windows 10") +
            Update(5002, "http://dl.example.com/w/kb5002.msu", "2019-6-1", "os=\"win2k8R2sp1\"", "Server update") +
            "</Updates></lib>";
        const std::string office = "<lib><Updates>" +
            Update(3001, "http://dl.example.com/o/word.exe", "2018-2-2", "office=\"word2007\"", "Word fix") + "</Updates></lib>";
        std::string error;
        ASSERT_TRUE(patchlib::Publish({{"system.dat", system, 0x11}, {"office.dat", office, 0x22}}, {}, tmp.wpath() + L"server", error));
    }

    // Runs the copied program to its end and returns its exit status; out is replaced, not
    // appended to. PATCHDESK_REGISTRY names a file that no test creates, so results don't depend
    // on the machine running the tests.
    int Run(const std::vector<std::string>& args, std::string& out) {
        std::vector<std::string> argv = {tmp / "app/patchdesk-cli"};
        argv.insert(argv.end(), args.begin(), args.end());
        int status = RunProgram(argv, tmp / "out.txt", {"PATCHDESK_REGISTRY=" + (tmp / "none.reg")});
        out = ReadFile(tmp / "out.txt");
        return status;
    }

    // Takes args by value because it adds the command in front and the format at the end. It uses
    // EXPECT because ASSERT can't be used in a function that returns a value. After unreadable
    // output the failure is recorded and the caller gets an empty array.
    QJsonArray ListJson(std::vector<std::string> args) {
        args.insert(args.begin(), "list");
        args.push_back("--format=json");
        std::string out;
        EXPECT_EQ(Run(args, out), 0) << out;
        QJsonParseError error;
        auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << out;
        return doc.array();
    }

    // Keeps the order of the rows, so comparing the result checks sorting as well as filtering.
    static std::vector<std::string> Kbids(const QJsonArray& rows) {
        std::vector<std::string> ids;
        for (const auto& row : rows) ids.push_back(row.toObject()["kbid"].toString().toStdString());
        return ids;
    }

    // Declared before server and so destroyed after it: the folder being served outlives the
    // server.
    TempDir tmp;
    testservers::TestHttpServer server;
};

}  // namespace

TEST_F(Cli, SyncThenListWithFilters) {
    std::string out;
    ASSERT_EQ(Run({"sync"}, out), 0) << out;
    EXPECT_NE(out.find("正在检测网络……\n"), std::string::npos) << out;
    EXPECT_NE(out.find("正在同步到本地库 4/4\n"), std::string::npos) << out;
    EXPECT_NE(out.find("本地库共 4 个补丁文件"), std::string::npos) << out;

    auto all = ListJson({"--scope", "all"});
    // An ASSERT, because all[0] below needs an element.
    ASSERT_EQ(all.size(), 4);
    // Newest first, every field present.
    EXPECT_EQ(Kbids(all), (std::vector<std::string>{"KB5001", "KB5002", "KB3001", "KB4012212"}));
    // KB5001 as it went through the whole chain: the condition win10 is shown as Win10, and the
    // file name is the last part of its URL.
    const auto first = all[0].toObject();
    EXPECT_EQ(first["os"].toString(), "Win10");
    EXPECT_EQ(first["size"].toInteger(), 2048);
    EXPECT_EQ(first["file"].toString(), "kb5001.msu");
    EXPECT_FALSE(first["requested"].toBool());

    // Both ways of giving a value are used, "--scope=all" and "--keyword kb40". Date bounds are
    // inclusive: --to 2018-02-02 keeps KB3001, published on 2018-2-2. The catalogue's win2k8R2sp1
    // is selected with Win2008R2, and --no-office takes out the KB3001 that --os alone lets
    // through.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> kbids;
    } cases[] = {
        {{}, {}},  // the window's start value: only requested patches
        {{"--scope=all", "--keyword", "kb40"}, {"KB4012212"}},
        {{"--scope=all", "--keyword", "SERVER"}, {"KB5002"}},
        {{"--scope=all", "--os", "win7"}, {"KB3001", "KB4012212"}},  // Office passes the system test
        {{"--scope=all", "--os", "Win7,Win2008R2", "--no-office"}, {"KB5002", "KB4012212"}},
        {{"--scope=all", "--from", "2017-01-01", "--to", "2017-12-31"}, {"KB4012212"}},
        {{"--scope=all", "--from", "2019-1-1"}, {"KB5001", "KB5002"}},
        {{"--scope=all", "--to", "2018-02-02"}, {"KB3001", "KB4012212"}},
    };
    for (const auto& c : cases) {
        // Only labels a failure, since the loop goes on to the next case.
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(Kbids(ListJson(c.args)), c.kbids) << joined;
    }

    ASSERT_EQ(Run({"list", "--scope", "all", "--format", "tsv"}, out), 0);
    EXPECT_EQ(out.substr(0, out.find('\n')), "kbid\tdate\tseverity\tsize\tos\toffice\trequested\tdownloaded\tfile\turl\ttitle");
    // One header line and four patches.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5);
    ASSERT_EQ(Run({"list", "--scope", "all"}, out), 0);
    EXPECT_NE(out.find("4 个补丁文件"), std::string::npos) << out;
    EXPECT_NE(out.find("Word fix"), std::string::npos);
    // An empty result must still be valid JSON, and nothing else may be printed with it.
    ASSERT_EQ(Run({"list", "--downloaded", "--format", "json"}, out), 0);
    EXPECT_EQ(out, "[]\n");
}

TEST_F(Cli, SyncGoesThroughTheConfiguredProxy) {
    testservers::MicroSocks proxy;
    ASSERT_TRUE(proxy.Start("patch", "desk42")) << proxy.error();
    // A password in clear, as files of earlier versions hold it.
    WriteFile(tmp / "app/setting.ini", "[Net]\r\nProxyType=2\r\nServerIP=127.0.0.1\r\nPort=" +
                                           std::to_string(proxy.port()) + "\r\nUsername=patch\r\nPassword=wrong\r\n");
    std::string out;
    // The library server is reachable without the proxy, so a silent fallback to a direct
    // connection would make this sync succeed. Status 1 and a request count of zero show that
    // there is none.
    ASSERT_EQ(Run({"sync"}, out), 1) << out;  // the proxy refused: no library
    EXPECT_NE(out.find("patchdesk-cli: 网络不可用"), std::string::npos) << out;
    EXPECT_EQ(server.RequestCount(), 0);

    WriteFile(tmp / "app/setting.ini", "[Net]\r\nProxyType=2\r\nServerIP=127.0.0.1\r\nPort=" +
                                           std::to_string(proxy.port()) + "\r\nUsername=patch\r\nPassword=desk42\r\n");
    // Only the password differs from the failed run, so the refusal above came from the login and
    // not from the address or port.
    ASSERT_EQ(Run({"sync"}, out), 0) << out;
    EXPECT_NE(out.find("本地库共 4 个补丁文件"), std::string::npos) << out;
}

TEST_F(Cli, ErrorsAreClearAndExitNonZero) {
    std::string out;
    // No sync has run in this test, so there is no database yet. Status 1 is for work that failed;
    // the mistakes in the command line below give 2.
    EXPECT_EQ(Run({"list"}, out), 1);
    EXPECT_NE(out.find("patchdesk-cli: no patch database at "), std::string::npos) << out;
    EXPECT_NE(out.find("run 'patchdesk-cli sync' first"), std::string::npos);

    // There is still no database here, yet the list cases must give 2 and not 1: arguments are
    // checked before the database is looked for. The last case has no arguments at all and gets
    // the usage text, also with status 2.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } usage[] = {
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"list", "--os", "Win95"}, "unknown system 'Win95'"},
        {{"list", "--from", "14/03/2017"}, "--from needs YYYY-MM-DD"},
        {{"list", "--format", "xml"}, "--format takes table, tsv or json"},
        {{"list", "--scope"}, "option --scope needs a value"},
        {{"sync", "extra"}, "unexpected argument 'extra'"},
        {{"sync", "--bogus"}, "unknown option --bogus"},
        {{}, "Usage: patchdesk-cli COMMAND"},
    };
    for (const auto& c : usage) {
        EXPECT_EQ(Run(c.args, out), 2) << c.message;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    // Help that was asked for is a success, and list gives it without a database.
    for (const char* command : {"sync", "list"}) {
        EXPECT_EQ(Run({command, "--help"}, out), 0);
        EXPECT_NE(out.find(std::string("Usage: patchdesk-cli ") + command), std::string::npos);
    }

    // A database that cannot be created.
    ASSERT_EQ(symlink((tmp / "nowhere/kpatch.db").c_str(), (tmp / "app/kpatch.db").c_str()), 0);
    // The link's target lies in a folder that doesn't exist, so opening it can't create a file,
    // even for root, whom permission bits wouldn't stop. Planting the link works only because no
    // earlier sync in this test made kpatch.db.
    EXPECT_EQ(Run({"sync"}, out), 1);
    EXPECT_NE(out.find("cannot create or open the patch database"), std::string::npos) << out;
}

TEST_F(Cli, CatalogueTextsNeverReachTheTerminalRaw) {
    // Titles that would retitle the terminal window, ring its bell and clear the screen,
    // and titles in full-width Latin and Cyrillic (the catalogue's text is GBK).
    const std::string system = "<lib><Updates>" +
        Update(6001, "http://dl.example.com/w/kb6001.msu", "2024-2-29", "os=\"win10\"", "Evil\x1b]0;owned\x07 title\x1b[2J\x01x\\y") +
        Update(6002, "http://dl.example.com/w/kb6002.msu", "2024-3-1", "os=\"win10\"", "\xa3\xd7\xa3\xc9\xa3\xce fix") +  // "ＷＩＮ fix"
        Update(6003, "http://dl.example.com/w/kb6003.msu", "2024-3-2", "os=\"win10\"", "\xa7\xb0\xa7\xa2\xa7\xaf\xa7\xb0\xa7\xa3\xa7\xad\xa7\xa6\xa7\xaf\xa7\xaa\xa7\xa6") +  // "ОБНОВЛЕНИЕ"
        "</Updates></lib>";
    std::string error;
    ASSERT_TRUE(patchlib::Publish({{"system.dat", system, 0x11}}, {}, tmp.wpath() + L"server", error)) << error;
    // office.dat is dropped from List, as only system.dat is published anew here.
    WriteFile(tmp / "app/Config.INI", "[Leaks]\r\nURL=" + server.Url("/lib/") + "\r\nList=system.dat\r\n");
    std::string out;
    ASSERT_EQ(Run({"sync"}, out), 0) << out;

    ASSERT_EQ(Run({"list", "--scope", "all", "--keyword", "kb6001"}, out), 0) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    EXPECT_EQ(out.find('\x07'), std::string::npos) << out;
    // In the table each control character becomes one '?', while the backslash stays as it is.
    EXPECT_NE(out.find("Evil?]0;owned? title?[2J?x\\y"), std::string::npos) << out;
    ASSERT_EQ(Run({"list", "--scope", "all", "--keyword", "kb6001", "--format", "tsv"}, out), 0) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    // TSV keeps the information instead: control characters are written as \x1b, \x07 and \x01,
    // and a real backslash is doubled so that it can't be mistaken for the start of one. The title
    // is the last column, hence the tab before it and the line end after it.
    EXPECT_NE(out.find("\tEvil\\x1b]0;owned\\x07 title\\x1b[2J\\x01x\\\\y\n"), std::string::npos) << out;

    // The keyword matches whatever the case of any letter.
    struct Case {
        // The keywords are UTF-8 while the titles were published in GBK, so a match also needs
        // both brought to one encoding.
        const char* keyword;
        std::vector<std::string> kbids;
    } cases[] = {
        {"\xef\xbd\x97\xef\xbd\x89\xef\xbd\x8e", {"KB6002"}},        // "ｗｉｎ"
        {"\xd0\xbe\xd0\xb1\xd0\xbd\xd0\xbe\xd0\xb2", {"KB6003"}},    // "обнов"
        {"\xd0\x9e\xd0\x91\xd0\x9d\xd0\x9e\xd0\x92", {"KB6003"}},    // "ОБНОВ"
        {"Kb600", {"KB6003", "KB6002", "KB6001"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Kbids(ListJson({"--scope", "all", "--keyword", c.keyword})), c.kbids) << c.keyword;

}

TEST_F(Cli, OnlyRealCalendarDatesAreAccepted) {
    std::string out;
    // Without a database the good dates below would end with 1 instead of 0.
    ASSERT_EQ(Run({"sync"}, out), 0) << out;
    // Besides months and days that are too large or zero, this covers the century rule: 1900 is no
    // leap year, but 2000, among the good dates below, is one.
    for (const char* bad : {"2024-02-31", "2023-02-29", "2024-04-31", "1900-02-29", "2024-13-01", "2024-00-10"}) {
        EXPECT_EQ(Run({"list", "--to", bad}, out), 2) << bad;
        EXPECT_NE(out.find("--to needs YYYY-MM-DD, not '" + std::string(bad) + "'"), std::string::npos) << out;
    }
    for (const char* good : {"2024-02-29", "2000-02-29", "2023-12-31", "2017-3-14"})
        EXPECT_EQ(Run({"list", "--scope", "all", "--from", good}, out), 0) << good << out;
}

namespace {

// Files another account may plant in the installation's data folder, tried against a run
// of the program (as root in CI): their targets are neither read nor written, the program
// says why, and nothing blocks it.
TEST_F(Cli, PlantedFilesAreNeverReadOrWrittenThrough) {
    std::string out;
    // Creates the database, so that list can succeed in every case below.
    ASSERT_EQ(Run({"sync", "--quiet"}, out), 0) << out;
    const std::string secret = "[Leaks]\r\nURL=http://root-only.example/\r\n";
    WriteFile(tmp / "secret.ini", secret);
    // The program runs under the account that owns this file, so the mode alone wouldn't stop it
    // from reading. The refusal has to come from its own check.
    chmod((tmp / "secret.ini").c_str(), 0600);
    std::filesystem::create_directories(tmp / "elsewhere");
    WriteFile(tmp / "elsewhere/target.log", "untouched");

    struct Case {
        const char* name;
        // A FIFO without a writer blocks a plain open for reading, and /dev/zero never reaches an
        // end.
        const char* planted;  // "secret", "fifo", "zero", "log"
    } cases[] = {
        {"Config.INI", "secret"}, {"Config.INI", "fifo"}, {"Config.INI", "zero"},
        {"setting.ini", "secret"}, {"setting.ini", "fifo"}, {"Patchdesk.log", "log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " as " + c.planted);
        const std::string at = tmp / ("app/" + std::string(c.name));
        const std::string kept = tmp / "kept";
        std::filesystem::remove(kept);
        // The real file is moved aside, since neither a link nor a FIFO can be made where a file
        // exists. Some names may not exist yet.
        if (std::filesystem::exists(at)) std::filesystem::rename(at, kept);
        const std::string what = c.planted;
        if (what == "secret") std::filesystem::create_symlink(tmp / "secret.ini", at);
        if (what == "zero") std::filesystem::create_symlink("/dev/zero", at);
        if (what == "log") std::filesystem::create_symlink(tmp / "elsewhere/target.log", at);
        if (what == "fifo") {
            ASSERT_EQ(mkfifo(at.c_str(), 0666), 0);
        }

        // Started as a Child rather than through Run to have a time limit: a program stuck on the
        // FIFO or on /dev/zero should fail the case, not hang the test.
        testsupport::Child run({tmp / "app/patchdesk-cli", "list", "--scope", "all", "--format", "tsv"}, tmp / "out.txt",
                               {"PATCHDESK_REGISTRY=" + (tmp / "none.reg")});
        EXPECT_EQ(run.Wait(std::chrono::seconds(20)), 0) << ReadFile(tmp / "out.txt");
        out = ReadFile(tmp / "out.txt");
        // The log is written, not read, so no such message is expected; the unchanged target.log
        // is the proof there.
        if (what != "log") {
            EXPECT_NE(out.find("refused to read " + at), std::string::npos) << out;
        }
        EXPECT_EQ(out.find("root-only.example"), std::string::npos) << out;
        EXPECT_EQ(ReadFile(tmp / "secret.ini"), secret);
        EXPECT_EQ(ReadFile(tmp / "elsewhere/target.log"), "untouched");

        // Removes the link itself, not its target, and then puts the real file back for the next
        // case.
        std::filesystem::remove(at);
        if (std::filesystem::exists(kept)) std::filesystem::rename(kept, at);
    }
}

}  // namespace
