/*
 * Exercises the log writer end to end, mostly by starting it on a path in a fresh temporary
 * folder, writing a few messages, stopping it and then reading the bytes on disk. Stopping comes
 * before reading because that is when queued lines are sure to be in the file. Lines and Message
 * take the result apart, so most checks compare plain message text and leave out the time, which
 * differs on each run. Where a check needs another process or a changed environment, a child does
 * that part and reports back through its exit code.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/data_folder.h"
#include "platform/files.h"
#include "platform/named_flag.h"
#include "platform/text.h"
#include "shell/log_writer.h"
#include "support/process.h"
#include "support/temp_dir.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Splits on CR LF and drops the separators. For "a\r\nb\r\n" the matches are at 1 and 4, start
// ends at 6, which is the size, and the result is "a" and "b". An unfinished last line is not
// returned but fails the check, and empty text gives no lines without failing.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2)
        lines.push_back(text.substr(start, pos - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

// Cuts after the first ']', the one that closes the tag, so a later ']' in the message stays.
// Without a ']' find gives npos, adding 1 wraps to 0, and the whole line comes back.
std::string Message(const std::string& line) { return line.substr(line.find(']') + 1); }

}  // namespace

TEST(LogWriter, LineFormatAndAnsiBytes) {
    TempDir tmp;
    LogWriter log;
    log.Write("Early::Write", 1, "before start");  // ignored
    ASSERT_TRUE(log.Start(tmp.wpath() + L"Patchdesk.log"));
    log.Write("wWinMain", 120, "value %d %s", 7, platform::WideToAnsi(L"补丁").c_str());
    ASSERT_TRUE(log.Stop());
    log.Write("Late::Write", 2, "after stop");  // never written
    // A second Stop has nothing left to stop and says so by returning false.
    EXPECT_FALSE(log.Stop());

    auto lines = Lines(ReadFile(tmp / "Patchdesk.log"));
    // One line proves that the writes before Start and after Stop were both dropped.
    ASSERT_EQ(lines.size(), 1u);
    // Year, month and day without leading zeros; two spaces before the tag.
    std::regex format(R"(^\d{4}-[1-9]\d?-[1-9]\d? \d\d:\d\d:\d\d \d{3}  \[wWinMain,120\]value 7 (.*)$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, format)) << lines[0];
    // Two bytes for each of the two characters, as in GBK; UTF-8 would need three for each.
    EXPECT_EQ(m[1].str(), "\xB2\xB9\xB6\xA1");
}

// The limit is inclusive: 1048576 is 1024 * 1024 and rotates, one byte less does not. The size is
// that of the file found by Start, before the first new line is added.
TEST(LogWriter, RotatesAtExactlyOneMebibyteAtStart) {
    struct Case {
        size_t size;
        bool rotated;
    } cases[] = {{1048576, true}, {1048575, false}, {2000000, true}};
    for (const auto& c : cases) {
        TempDir tmp;
        const std::string old(c.size, 'o');
        WriteFile(tmp / "Patchdesk.log", old);
        // An existing backup shows both outcomes: a rotation must replace it, and a start without
        // one must leave it untouched.
        WriteFile(tmp / "Patchdesk.log0", "older backup");
        LogWriter log;
        ASSERT_TRUE(log.Start(tmp.wpath() + L"Patchdesk.log"));
        log.Write("T::T", 1, "first");
        log.Stop();
        const std::string now = ReadFile(tmp / "Patchdesk.log");
        if (c.rotated) {
            EXPECT_EQ(ReadFile(tmp / "Patchdesk.log0"), old) << c.size;
            EXPECT_EQ(Message(Lines(now).at(0)), "first");
        } else {
            EXPECT_EQ(ReadFile(tmp / "Patchdesk.log0"), "older backup") << c.size;
            // The old bytes hold no CR LF, so the first new line is joined to them and Lines could
            // not separate the two; the prefix and the growth are compared instead.
            EXPECT_EQ(now.substr(0, c.size), old);
            EXPECT_EQ(now.size() > c.size, true);
        }
    }
}

TEST(LogWriter, AnotherProcessSilencesAndResumesIt) {
    TempDir tmp;
    LogWriter log;
    ASSERT_TRUE(log.Start(tmp.wpath() + L"Patchdesk.log"));
    // Taken here and captured by the children, since getpid() inside a child would name the
    // child's own switch and not this writer's.
    const std::string name = LogWriter::EnabledSwitchName(getpid());
    log.Write("T::T", 1, "one");
    ASSERT_EQ(testsupport::RunInChild([&] { return platform::ResetNamedFlag(name) ? 0 : 1; }), 0);
    log.Write("T::T", 2, "silenced");
    ASSERT_EQ(testsupport::RunInChild([&] { return platform::SetNamedFlag(name) ? 0 : 1; }), 0);
    log.Write("T::T", 3, "two");
    log.Stop();
    auto lines = Lines(ReadFile(tmp / "Patchdesk.log"));
    // The line written while the flag was reset is lost for good; setting the flag again does not
    // bring it back.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Message(lines[0]), "one");
    EXPECT_EQ(Message(lines[1]), "two");
}

TEST(LogWriter, LogsWithoutItsSwitchWhenThereIsNoPrivateFolder) {
    TempDir tmp;
    // Something else already has the name of the private folder in the temporary folder.
    WriteFile(tmp / ("patchdesk-" + std::to_string(geteuid())), "");
    // The environment is changed in a child so that later tests keep theirs. The outcome travels
    // as the exit code: 1 if Start failed, 0 otherwise, while the log file itself is read by the
    // parent.
    ASSERT_EQ(testsupport::RunInChild([&] {
        unsetenv("XDG_RUNTIME_DIR");
        setenv("TMPDIR", tmp.path().c_str(), 1);
        LogWriter log;
        if (!log.Start(tmp.wpath() + L"Patchdesk.log")) return 1;
        log.Write("T::T", 1, "still logged");
        log.Stop();
        return 0;
    }), 0);
    auto lines = Lines(ReadFile(tmp / "Patchdesk.log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Message(lines[0]), "still logged");
}

TEST(LogWriter, ManyThreadsLoseNothingAndKeepTheirOrder) {
    TempDir tmp;
    LogWriter log;
    ASSERT_TRUE(log.Start(tmp.wpath() + L"Patchdesk.log"));
    constexpr int kThreads = 8, kLines = 10000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&log, t] {
            // The thread number goes in twice, as the tag's line number and in the text, so that a
            // line mixed from two threads' writes can be recognised.
            for (int i = 0; i < kLines; ++i) log.Write("Worker::Run", t, "t%d n%d %s", t, i, "payload-payload-payload");
        });
    for (auto& th : threads) th.join();
    log.Stop();  // everything queued so far reaches the file

    auto lines = Lines(ReadFile(tmp / "Patchdesk.log"));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    // The number expected next from each thread. Threads may interleave freely, but within one
    // thread the numbers must run 0, 1, 2 and so on, so a lost, repeated or swapped line fails at
    // once.
    std::vector<int> next(kThreads, 0);
    std::regex format(R"(^.{23}  \[Worker::Run,(\d)\]t(\d) n(\d+) payload-payload-payload$)");
    for (const auto& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, format)) << line;
        int t = std::stoi(m[2]);
        ASSERT_EQ(std::stoi(m[1]), t);
        ASSERT_EQ(std::stoi(m[3]), next[t]) << "thread " << t << " out of order";
        ++next[t];
    }
}

// Start and Stop still report success with a link at the log path; what counts is that the link's
// target keeps its content.
TEST(LogWriter, ALinkInPlaceOfTheLogIsNeverWrittenThrough) {
    TempDir tmp;
    WriteFile(tmp / "target", "keep");
    ASSERT_EQ(symlink((tmp / "target").c_str(), (tmp / "Patchdesk.log").c_str()), 0);
    LogWriter log;
    ASSERT_TRUE(log.Start(tmp.wpath() + L"Patchdesk.log"));
    log.Write("T::T", 1, "planted");
    EXPECT_TRUE(log.Stop());
    EXPECT_EQ(ReadFile(tmp / "target"), "keep");
}

TEST(LogWriter, ALinkedFolderOnTheWayBelowTheDataFolderIsNeverWrittenInto) {
    // Webpane's "log" folder of the data folder made a link to a folder of the planter's choice.
    TempDir tmp;
    ASSERT_EQ(mkdir((tmp / "data").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tmp / "elsewhere").c_str(), 0755), 0);
    // Only the middle part of the path is a link here; the log file's own name does not exist yet.
    ASSERT_EQ(symlink((tmp / "elsewhere").c_str(), (tmp / "data/log").c_str()), 0);
    platform::SetDataDir(testsupport::Widen(tmp / "data/"));
    LogWriter log;
    ASSERT_TRUE(log.Start(testsupport::Widen(tmp / "data/log/Webpane.log"), LogFormat::Webpane()));
    log.WriteMessage(L"http://planted/\x1b[2J; rm -rf /");
    EXPECT_TRUE(log.Stop());
    // The data folder is set for the whole process, so it is pointed back at the module's folder
    // before the temporary one disappears.
    platform::SetDataDir(platform::ModuleDir());
    EXPECT_FALSE(std::filesystem::exists(tmp / "elsewhere/Webpane.log"));
}

// Each control character becomes a backslash, an x and two hex digits, so LF turns into \x0a and
// one message stays one line. Lines splits only at CR LF and would not notice a bare LF, which is
// why the escaped text is searched for as well.
TEST(LogWriter, ControlCharactersAreWrittenEscaped) {
    TempDir tmp;
    LogWriter log;
    ASSERT_TRUE(log.Start(tmp.wpath() + L"Webpane.log", LogFormat::Webpane()));
    log.WriteMessage(L"page http://a/\n2026-1-1 00:00:00 000  forged\x1b]0;title\x07 end");
    log.Write("T::T", 1, "tab\there\r");
    EXPECT_TRUE(log.Stop());
    const auto lines = Lines(ReadFile(tmp / "Webpane.log"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("http://a/\\x0a2026-1-1 00:00:00 000  forged\\x1b]0;title\\x07 end"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("tab\\x09here\\x0d"), std::string::npos) << lines[1];
}

// With a folder at the log path no line can be stored, yet Start and Stop both return true, so a
// caller does not learn of the loss from them.
TEST(LogWriter, AnUnwritableFileDropsTheLinesQuietly) {
    TempDir tmp;
    LogWriter log;
    ASSERT_EQ(mkdir((tmp / "Patchdesk.log").c_str(), 0755), 0);  // the log path is a folder
    ASSERT_TRUE(log.Start(tmp.wpath() + L"Patchdesk.log"));
    log.Write("T::T", 1, "lost");
    EXPECT_TRUE(log.Stop());
}

// The limit here is 512 * 1024 = 524288 bytes, again inclusive.
TEST(LogWriter, WebpaneFormatHasNoTagCutsAt499AndRotatesAtHalfAMebibyte) {
    for (const auto& [size, rotated] : {std::pair{size_t{524288}, true}, std::pair{size_t{524287}, false}}) {
        TempDir tmp;
        const std::string old(size, 'o');
        WriteFile(tmp / "Webpane.log", old);
        LogWriter log;
        ASSERT_TRUE(log.Start(tmp.wpath() + L"Webpane.log", LogFormat::Webpane()));
        // The bracketed part belongs to the message; this format adds no tag of its own, so the
        // text must come right after the time and two spaces.
        log.WriteMessage(L"[WebpaneDlg::Show]Url: 页面");
        log.WriteMessage(std::wstring(600, L'x'));
        log.Stop();
        EXPECT_EQ(ReadFile(tmp / "Webpane.log0") == old, rotated) << size;
        const std::string text = ReadFile(tmp / "Webpane.log");
        // Without a rotation the new lines follow the old bytes, which are skipped by their known
        // length.
        auto lines = Lines(rotated ? text : text.substr(size));
        ASSERT_EQ(lines.size(), 2u);
        std::regex format(R"(^\d{4}-[1-9]\d?-[1-9]\d? \d\d:\d\d:\d\d \d{3}  (.*)$)");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[0], m, format)) << lines[0];
        EXPECT_EQ(m[1].str(), "[WebpaneDlg::Show]Url: " + platform::WideToAnsi(L"页面"));
        ASSERT_TRUE(std::regex_match(lines[1], m, format));
        // Of the 600 characters 499 remain, and the line still gets its CR LF.
        EXPECT_EQ(m[1].str(), std::string(499, 'x'));
    }
}
