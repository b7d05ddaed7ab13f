// patchdesk-cli sync when something goes wrong: the exit status and the one line that
// names the failed step, a run killed after installing new data files, data files that
// do not read, and the configured proxy for the library's own files.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/data_protection.h"
#include "publisher.h"
#include "support/process.h"
#include "support/servers/http_server.h"
#include "support/servers/programs.h"
#include "support/servers/proxies.h"
#include "support/temp_dir.h"
#include "zlib_deflate.h"

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::WriteFile;

namespace {

// Builds a catalogue of consecutive records: Catalogue(100, 3) holds KB100, KB101 and KB102.
// Catalogues with equally many three-digit numbers have the same length, which the interrupted
// merge test relies on.
std::string Catalogue(int first, int count) {
    std::string xml = "<lib><Updates>";
    for (int kb = first; kb < first + count; ++kb) {
        xml += "<u><KBID>" + std::to_string(kb) + "</KBID><Name>Update " + std::to_string(kb) +
               "</Name><Pubdate>2024-5-14</Pubdate><Subitems><s><Condition os=\"win10\"/><CN><DownURL>"
               "http://dl.example.com/w/kb" + std::to_string(kb) + ".msu</DownURL><Size>10</Size></CN></s></Subitems></u>";
    }
    return xml + "</Updates></lib>";
}

// Counts occurrences, overlapping ones included, since the search resumes one character after each
// hit: "aa" occurs twice in "aaa". The part must not be empty, or every position would count.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class CliSync : public ::testing::Test {
protected:
    // The server folder must exist before it is mounted, and the server must run before its
    // address goes into the configuration. Every test starts with KB100 to KB102 published but
    // nothing synced yet.
    void SetUp() override {
        std::filesystem::create_directories(tmp / "app");
        std::filesystem::create_directories(tmp / "server");
        std::filesystem::copy_file(std::string(getenv("PATCHDESK_BINARY_DIR")) + "/bin/patchdesk-cli",
                                   tmp / "app/patchdesk-cli");
        ASSERT_TRUE(server.routes().set_mount_point("/lib", tmp / "server"));
        ASSERT_TRUE(server.Start()) << server.error();
        Configure(server.Url("/lib/"));
        Publish(100, 3);
    }

    // Replaces the whole configuration file. The program is started afresh for each command, so
    // the new address applies from the next Run.
    void Configure(const std::string& url) {
        WriteFile(tmp / "app/Config.INI", "[Leaks]\r\nURL=" + url + "\r\nList=system.dat\r\n");
    }
    // Replaces what the server offers, including any file a test has damaged there. A failing
    // ASSERT ends only this helper; the test that called it goes on.
    void Publish(int first, int count) {
        std::string error;
        ASSERT_TRUE(patchlib::Publish({{"system.dat", Catalogue(first, count), 0x11}}, {}, tmp.wpath() + L"server", error))
            << error;
    }
    // Extra variables apply to this one run, because the vector is a copy. The registry file named
    // here is never created by this fixture, so registry lookups fail, and one test expects that
    // failure in the log.
    int Run(const std::vector<std::string>& args, std::string& out, std::vector<std::string> env = {}) {
        std::vector<std::string> argv = {tmp / "app/patchdesk-cli"};
        argv.insert(argv.end(), args.begin(), args.end());
        env.push_back("PATCHDESK_REGISTRY=" + (tmp / "none.reg"));
        int status = RunProgram(argv, tmp / "out.txt", env);
        out = ReadFile(tmp / "out.txt");
        return status;
    }
    // The catalogue as the database holds it, through the program.
    std::string Listed() {
        std::string out;
        EXPECT_EQ(Run({"list", "--scope=all", "--format=tsv"}, out), 0) << out;
        std::string kbids;
        // Each round starts at the line feed before a row, which skips the heading, and takes the
        // text up to the first tab. For "h\nKB100\tx\n" the feed is at 1 and the tab at 7, so five
        // characters from position 2 give KB100. The closing line feed ends the loop.
        for (size_t line = out.find('\n'); line != std::string::npos && line + 1 < out.size(); line = out.find('\n', line + 1))
            kbids += out.substr(line + 1, out.find('\t', line) - line - 1) + " ";
        return kbids;
    }
    // Changes the database behind the program's back. It needs an earlier sync that created the
    // tables, since the triggers set up through it refer to them.
    void Sql(const std::string& sql) {
        ASSERT_EQ(RunProgram({testservers::FindProgram("sqlite3"), tmp / "app/kpatch.db", sql}, tmp / "sql.txt"), 0)
            << ReadFile(tmp / "sql.txt");
    }

    testsupport::TempDir tmp;
    testservers::TestHttpServer server;
};

}  // namespace

TEST_F(CliSync, ExitStatusNamesTheFailedStep) {
    std::string out;
    ASSERT_EQ(Run({"sync"}, out), 0) << out;
    // A sync that finds nothing new is a success too, with the same closing message.
    ASSERT_EQ(Run({"sync"}, out), 0) << out;  // already current
    EXPECT_NE(out.find("同步完成"), std::string::npos) << out;
    // The log starts before the configuration, so its registry failure is kept.
    EXPECT_NE(ReadFile(tmp / "app/Patchdesk.log").find("]ReadPathFromReg(\"Path\") Error!\r\n"), std::string::npos);

    const std::string base = server.Url("/lib/");
    const std::string port = std::to_string(testservers::FreePort());
    struct Case {
        const char* what;
        // Runs against an installation that has just synced successfully, so the single change
        // made here is the only cause of the failure that follows.
        std::function<void()> arrange;
        const char* line;
    } cases[] = {
        {"random bytes", [&] { WriteFile(tmp / "app/kpatch.db", std::string(4096, '\x5c')); }, "无法访问数据库"},
        {"empty file", [&] { WriteFile(tmp / "app/kpatch.db", ""); }, "无法访问数据库"},
        {"a folder", [&] {
             // The file has to go first, because a folder cannot be created under a name that is
             // taken.
             std::filesystem::remove(tmp / "app/kpatch.db");
             std::filesystem::create_directory(tmp / "app/kpatch.db");
         }, "无法访问数据库"},
        {"writes refused",
         [&] {
             Publish(200, 3);
             Sql("CREATE TRIGGER no BEFORE INSERT ON ConfigurationInfo BEGIN SELECT RAISE(ABORT, 'read-only'); END;");
         },
         "无法访问数据库"},
        {"unreachable", [&] { Configure("http://127.0.0.1:" + port + "/lib/"); }, "网络不可用"},
        {"refused", [&] { Configure(server.Url("/nothing/")); }, "网络不可用"},
        {"broken index", [&] { WriteFile(tmp / "server/indexfenu.dat", std::string(200, 'x')); }, "补丁库文件更新失败"},
        {"missing data file", [&] { Publish(200, 3); std::filesystem::remove(tmp / "server/fenu/system.dat.z"); },
         "补丁库文件更新失败"},
        {"merge refused",
         [&] {
             // New addresses are published so that the next sync has records to merge. The trigger
             // then aborts their insertion, which places the failure after the files have been
             // fetched.
             Publish(200, 3);
             Sql("CREATE TRIGGER no BEFORE INSERT ON HostSysLeakScanInfo BEGIN SELECT RAISE(ABORT, 'full'); END;");
         },
         "同步到本地库失败"},
    };
    for (const auto& c : cases) {
        // A current installation each time.
        std::filesystem::remove_all(tmp / "app/kpatch.db");
        // The data file goes together with the database, so the sync below rebuilds both.
        // Restoring the address and publishing again undo the cases that changed the configuration
        // or the server's files.
        std::filesystem::remove(tmp / "app/system.dat");
        Configure(base);
        Publish(100, 3);
        ASSERT_EQ(Run({"sync"}, out), 0) << out;

        c.arrange();
        EXPECT_EQ(Run({"sync", "--quiet"}, out), 1) << c.what << "\n" << out;
        // Exactly one message is allowed even with --quiet: a failure must neither pass silently
        // nor be reported a second time by an outer step.
        EXPECT_EQ(Count(out, "patchdesk-cli: "), 1u) << c.what << "\n" << out;
        EXPECT_NE(out.find(std::string("patchdesk-cli: ") + c.line), std::string::npos) << c.what << "\n" << out;
        EXPECT_EQ(out.find("同步完成"), std::string::npos) << c.what;
    }
    // The statuses stay as they were.
    Configure("http://127.0.0.1:" + port + "/lib/");
    EXPECT_EQ(Run({"sync"}, out), 1);
    EXPECT_NE(out.find("正在检测网络……\n"), std::string::npos) << out;
}

TEST_F(CliSync, AMergeInterruptedAfterTheFilesWereInstalledIsFinishedNextRun) {
    std::string out;
    ASSERT_EQ(Run({"sync"}, out), 0) << out;
    ASSERT_EQ(Listed(), "KB100 KB101 KB102 ");
    // As many new addresses as withdrawn ones: the sizes alone say "unchanged".
    Publish(200, 3);
    // The variable makes the program kill itself at the named point. RunProgram reports a death by
    // signal as 128 plus its number, so 137 here, which proves that the run really stopped there.
    EXPECT_EQ(Run({"sync"}, out, {"PATCHDESK_TEST_KILL_AT=library-files-installed"}), 128 + SIGKILL) << out;
    // This is the dangerous state: the new data file is in place while the database still holds
    // the old records. Comparing files alone would call the installation current, so the next run
    // has to know that a merge is outstanding.
    EXPECT_EQ(ReadFile(tmp / "app/system.dat"), patchlib::BuildDataFile(Catalogue(200, 3), 0x11));
    EXPECT_EQ(Listed(), "KB100 KB101 KB102 ");

    ASSERT_EQ(Run({"sync"}, out), 0) << out;
    EXPECT_EQ(Listed(), "KB200 KB201 KB202 ");
    EXPECT_NE(ReadFile(tmp / "app/Patchdesk.log").find("]Finishing the merge of data files installed earlier.\r\n"),
              std::string::npos);
    // Done once: the run after that finds the catalogue current.
    ASSERT_EQ(Run({"sync"}, out), 0) << out;
    EXPECT_NE(ReadFile(tmp / "app/Patchdesk.log").rfind("]the size of new PatchList is equal to old.\r\n"),
              std::string::npos);
}

TEST_F(CliSync, ADataFileThatDoesNotReadKeepsTheInstalledOneAndItsRecords) {
    std::string out;
    ASSERT_EQ(Run({"sync"}, out), 0) << out;
    const std::string installed = ReadFile(tmp / "app/system.dat");
    std::string wrongMagic = patchlib::BuildDataFile(Catalogue(200, 3), 0x11);
    // A single flipped bit in otherwise valid data, so the refusal comes from checking this one
    // byte and not from general damage. The next variant does the same at offset 24.
    wrongMagic[3] ^= 1;
    std::string badLength = patchlib::BuildDataFile(Catalogue(200, 3), 0x11);
    badLength[24] ^= 1;
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    // This one closes every element and is well formed, so only its depth of 100000 can be the
    // reason for refusing it. The unclosed text goes further, with a million open elements in
    // three million bytes.
    std::string closed = deep;
    for (int i = 0; i < 100000; ++i) closed += "</a>";
    std::string unclosed;
    for (int i = 0; i < 1000000; ++i) unclosed += "<a>";
    struct Case {
        const char* what;
        std::string compressed;  // as the server sends it
        const char* logLine;
    } cases[] = {
        {"wrong magic", patchlib::DeflateZlib(wrongMagic), "does not read as a catalogue"},
        {"bad lengths", patchlib::DeflateZlib(badLength), "does not read as a catalogue"},
        {"garbage", patchlib::DeflateZlib(std::string(5000, '\x93')), "does not read as a catalogue"},
        {"broken XML", patchlib::DeflateZlib(patchlib::BuildDataFile("<lib><Updates><u>", 0x11)), "does not read as a catalogue"},
        {"nested deeply", patchlib::DeflateZlib(patchlib::BuildDataFile(closed, 0x11)), "Catalogue nested deeper than 256 levels"},
        {"never closed", patchlib::DeflateZlib(patchlib::BuildDataFile(unclosed, 0x11)), "Catalogue nested deeper than 256 levels"},
        {"inflation bomb", patchlib::DeflateZlib(std::string(size_t{64} << 20, '\0')), "inflates to more than"},
    };
    for (const auto& c : cases) {
        // Publishing must come before the overwrite, because it writes system.dat.z itself. It
        // also restores the list, which then announces a file that the server does not deliver.
        Publish(200, 3);  // the list announces a new system.dat ...
        WriteFile(tmp / "server/fenu/system.dat.z", c.compressed);  // ... and the server sends this
        EXPECT_EQ(Run({"sync"}, out), 1) << c.what << "\n" << out;
        EXPECT_NE(out.find("patchdesk-cli: 补丁库文件更新失败"), std::string::npos) << c.what << "\n" << out;
        // The installed file must be unchanged byte for byte and the records must still be the old
        // ones, so a bad download costs nothing but the update.
        EXPECT_EQ(ReadFile(tmp / "app/system.dat"), installed) << c.what;
        EXPECT_EQ(Listed(), "KB100 KB101 KB102 ") << c.what;
        EXPECT_NE(ReadFile(tmp / "app/Patchdesk.log").find(c.logLine), std::string::npos) << c.what;
    }
    // A good file then goes in as usual.
    Publish(200, 3);
    // The refused attempts must leave nothing behind that would make the program take the new
    // catalogue for installed or reject it.
    ASSERT_EQ(Run({"sync"}, out), 0) << out;
    EXPECT_EQ(Listed(), "KB200 KB201 KB202 ");
}

TEST_F(CliSync, LibraryFilesGoThroughTheConfiguredProxy) {
    testservers::TinyProxy proxy;
    ASSERT_TRUE(proxy.Start("patch", "desk42")) << proxy.error();
    // The proxy demands a login, so the files can arrive only if the program sends the configured
    // name and password.
    WriteFile(tmp / "app/setting.ini", "[Net]\r\nProxyType=1\r\nServerIP=127.0.0.1\r\nPort=" + std::to_string(proxy.port()) +
                                           "\r\nUseAuth=1\r\nUsername=patch\r\nPassword=desk42\r\n");
    std::string out;
    ASSERT_EQ(Run({"sync"}, out), 0) << out;
    EXPECT_EQ(Listed(), "KB100 KB101 KB102 ");
    const std::string log = proxy.Log();
    // The probe and the update both fetch the index; then the list and the data file.
    EXPECT_EQ(Count(log, "/lib/indexfenu.dat"), 2u) << log;
    // One request for each file shows that they went through the proxy, and that nothing was
    // fetched twice beyond the index.
    EXPECT_EQ(Count(log, "/lib/v1/index.z"), 1u) << log;
    EXPECT_EQ(Count(log, "/lib/fenu/system.dat.z"), 1u) << log;
}

TEST_F(CliSync, TheServiceCredentialStandsInForAPasswordProtectedByAnotherUser) {
    testservers::TinyProxy proxy;
    ASSERT_TRUE(proxy.Start("patch", "desk42")) << proxy.error();
    // Saved by an administrator: protected with a key the nightly job's user does not have.
    setenv("XDG_CONFIG_HOME", (tmp / "admin").c_str(), 1);
    // The password is protected in the test's own process while the configuration folder points to
    // "admin". The variable is dropped right after, before the check that may end the test, so
    // nothing started later picks up that key.
    const std::optional<std::string> saved = platform::ProtectUserData("desk42");
    unsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(saved);
    WriteFile(tmp / "app/setting.ini", "[Net]\r\nProxyType=1\r\nServerIP=127.0.0.1\r\nPort=" + std::to_string(proxy.port()) +
                                           "\r\nUseAuth=1\r\nUsername=patch\r\nPassword=" + *saved + "\r\n");
    std::filesystem::create_directories(tmp / "job");
    std::filesystem::create_directories(tmp / "credentials");
    // The file ends in a line feed, as text files do. The login below succeeds only if that line
    // feed is not sent as part of the password.
    WriteFile(tmp / "credentials/proxy-password", "desk42\n");
    const std::string jobHome = "XDG_CONFIG_HOME=" + (tmp / "job");

    std::string out;
    // The job's user has a different configuration folder and cannot recover the stored password.
    // This run must fail first, or the success of the next would not show that the credential made
    // the difference.
    EXPECT_NE(Run({"sync"}, out, {jobHome}), 0) << out;  // the proxy refuses a request without the password
    ASSERT_EQ(Run({"sync"}, out, {jobHome, "CREDENTIALS_DIRECTORY=" + (tmp / "credentials")}), 0) << out;
    EXPECT_NE(out.find("本地库共 3 个补丁文件"), std::string::npos) << out;
    // The proxy's log covers both runs. A single request for the data file means that the first
    // run never got that far.
    EXPECT_EQ(Count(proxy.Log(), "/lib/fenu/system.dat.z"), 1u) << proxy.Log();
    EXPECT_NE(ReadFile(tmp / "app/Patchdesk.log").find("Proxy password taken from the service's credential"),
              std::string::npos);
}
