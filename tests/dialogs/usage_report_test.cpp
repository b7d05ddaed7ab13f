// The usage report against a stand-in of the statistics library: which calls it receives,
// in which order, and what is written to Config.INI [XOLT] afterwards. Every case runs the
// probe program from a folder of its own, as the program runs from its installation.
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

// PATCHDESK_BINARY_DIR points at the build tree. Unset, the path starts at the current directory,
// so the cases then have to be started from the build root to find the probe and both libraries.
std::string Built(const std::string& name) {
    const char* dir = std::getenv("PATCHDESK_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/tests/" + name;
}

// LastSynchroPatchTime is 4294967301 = 2^32 + 5, a count that does not fit 32 bits, so the report
// and the probe's output both show 5. Cases that must leave the file alone compare it with this
// whole text, the [Patch] section and the CRLF line ends included.
constexpr char kConfig[] =
    "[Patch]\r\nsave=1\r\n[XOLT]\r\nLastUpdatePathchTime=1700000000\r\n"
    "LastSynchroPatchTime=4294967301\r\nLastReportTime=1600000000\r\n";

// The order counts, since the recorded lines are compared as a whole. GetExportInterface comes
// before these lines in the record and is not listed, because its text holds the folder of the
// run; entry n here is therefore line n + 1 of the record.
const std::vector<std::string> kFullReport = {
    "UsageInit",
    "UsageAddString ver version8_0",
    "UsageAddInt last_updatetime 1700000000",
    "UsageAddInt last_synchrotime 5",  // the stored 64-bit count cut to 32 bits
    "UsageAddInt last_reporttime 1600000000",
    "UsageSetTable epdurv_patchupdate",
    "UsageSetOption 0",
    "UsageSend",
    "UsageRelease",
};

// Absent copies no library at all, NoExport one from paxo-noexport, and StandIn the one that
// records its calls. The first two must look the same from outside: no calls and an unchanged
// Config.INI.
enum class Library { Absent, NoExport, StandIn };

// One answer of the library and its effect. env steers the library through the probe's
// environment; with reportTimeWritten false, Config.INI must stay byte for byte as installed.
struct Case {
    const char* name;
    Library library;
    std::vector<std::string> env;
    std::vector<std::string> calls;  // after GetExportInterface
    bool reportTimeWritten;
};

class UsageReport : public ::testing::Test {
protected:
    // The program's folder: the probe, Config.INI (optional), and the library under
    // operation/cas (optional).
    void Install(Library library, bool withConfig = true) {
        // Both operation/cas folders are made whichever library is asked for, so a later copy into
        // the product folder finds its place.
        RunProgram({"/bin/mkdir", "-p", At("app/operation/cas"), At("product/operation/cas")});
        RunProgram({"/bin/cp", Built("usage_probe"), At("app/usage_probe")});
        if (withConfig) WriteFile(At("app/Config.INI"), kConfig);
        // Both builds get the same name, paxo.so, in the same place; only the source folder
        // differs, so the probe cannot tell them apart by path.
        if (library != Library::Absent)
            RunProgram({"/bin/cp", Built(library == Library::StandIn ? "paxo/paxo.so" : "paxo-noexport/paxo.so"),
                        At("app/operation/cas/paxo.so")});
        // The registry is a text file that names the product folder as ProgramPath. Run hands its
        // path to the probe, which keeps the lookup inside the test's own folder.
        WriteFile(At("registry.reg"), "[HKEY_LOCAL_MACHINE\\SOFTWARE\\veltra\\Antivirus]\r\n\"ProgramPath\"=\"" +
                                             base_ + "product\"\r\n");
    }
    // env is taken by value, so the two paths added here do not end up in the caller's case table.
    // The result is what the probe prints after its report: the three time stamps as it reads them
    // then.
    std::string Run(std::vector<std::string> env = {}) {
        env.push_back("PAXO_RECORD=" + (At("calls.txt")));
        env.push_back("PATCHDESK_REGISTRY=" + (At("registry.reg")));
        EXPECT_EQ(RunProgram({At("app/usage_probe")}, At("out.txt"), env), 0);
        return ReadFile(At("out.txt"));
    }
    std::vector<std::string> Calls() {
        std::vector<std::string> lines;
        struct stat st {};
        // No record means that the library never wrote a call, which is the expected result for
        // Absent and NoExport, so it gives an empty list and not a failure.
        if (stat((At("calls.txt")).c_str(), &st) != 0) return lines;
        std::string text = ReadFile(At("calls.txt"));
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }
    std::string At(const std::string& name) const { return base_ + name; }

    TempDir dir_;
    // Initialised from dir_, so it must stay declared after it. At, Install and Run all build
    // their paths from it, and a test can move them to another folder by assigning it.
    std::string base_ = dir_.path();
};

TEST_F(UsageReport, CallsAndTimeStampsForEveryAnswerOfTheLibrary) {
    // With PAXO_INIT=0 nothing is added or sent, yet UsageRelease still follows. With PAXO_SEND=0
    // the calls are those of a success, and only the unwritten time stamp tells the two apart.
    const std::vector<Case> cases = {
        {"absent", Library::Absent, {}, {}, false},
        {"no export", Library::NoExport, {}, {}, false},
        {"init 0", Library::StandIn, {"PAXO_INIT=0"}, {"UsageInit", "UsageRelease"}, false},
        {"send 0", Library::StandIn, {"PAXO_SEND=0"}, kFullReport, false},
        {"send 1", Library::StandIn, {}, kFullReport, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the previous case's calls.txt and Config.INI out of
        // this one. It lives until the end of the loop body, after the last file is read.
        TempDir fresh;
        base_ = fresh.path();
        Install(c.library);
        const long before = static_cast<long>(std::time(nullptr));
        const std::string out = Run(c.env);
        std::vector<std::string> calls = Calls();
        if (c.library == Library::StandIn) {
            ASSERT_FALSE(calls.empty());
            const std::string first =
                "GetExportInterface 2C14B686-5925-45e2-A3AA-12F87FAE181C from " + base_ + "app/operation/cas/paxo.so";
            EXPECT_EQ(calls[0], first);
            // Taken off once checked, so that the rest can be compared with the table, which does
            // not list it.
            calls.erase(calls.begin());
        }
        EXPECT_EQ(calls, c.calls);
        const std::string config = ReadFile(At("app/Config.INI"));
        if (c.reportTimeWritten) {
            // 15 is the length of "LastReportTime="; stol then reads the digits and stops at the
            // line end. The stamp must lie between the clock before the run and the clock now.
            const long written = std::stol(config.substr(config.find("LastReportTime=") + 15));
            EXPECT_GE(written, before);
            EXPECT_LE(written, static_cast<long>(std::time(nullptr)));
        } else {
            EXPECT_EQ(config, kConfig);
            EXPECT_EQ(out, "update=1700000000 synchro=5 report=1600000000\n");
        }
    }
}

TEST_F(UsageReport, WithoutConfigIniTheTimesAreZeroTheReportGoesOutAndNothingIsWritten) {
    Install(Library::StandIn, false);
    EXPECT_EQ(Run(), "update=0 synchro=0 report=0\n");
    const std::vector<std::string> calls = Calls();
    // Ten lines: GetExportInterface and the nine of the full report. So calls[3] is kFullReport[2]
    // and calls[8] is kFullReport[7]. The size is asserted first because those indexes rely on it.
    ASSERT_EQ(calls.size(), kFullReport.size() + 1);
    EXPECT_EQ(calls[3], "UsageAddInt last_updatetime 0");
    EXPECT_EQ(calls[8], "UsageSend");
    struct stat st {};
    EXPECT_NE(stat((At("app/Config.INI")).c_str(), &st), 0) << "Config.INI must not be created";
}

TEST_F(UsageReport, ProgramFolderComesBeforeTheProductFolderOfTheRegistry) {
    Install(Library::StandIn);
    // With a copy in both folders, the path in the first recorded line shows which of them was
    // loaded.
    RunProgram({"/bin/cp", Built("paxo/paxo.so"), At("product/operation/cas/paxo.so")});
    Run();
    ASSERT_FALSE(Calls().empty());
    EXPECT_NE(Calls()[0].find(base_ + "app/operation/cas/paxo.so"), std::string::npos) << Calls()[0];

    // Without a copy beside the program, the product folder's is used.
    RunProgram({"/bin/rm", "-f", At("app/operation/cas/paxo.so"), At("calls.txt")});
    // calls.txt was removed along with the program's copy, so the first line read next belongs to
    // this run.
    Run();
    ASSERT_FALSE(Calls().empty());
    EXPECT_NE(Calls()[0].find(base_ + "product/operation/cas/paxo.so"), std::string::npos) << Calls()[0];
    EXPECT_EQ(Calls().back(), "UsageRelease");
}

}  // namespace
