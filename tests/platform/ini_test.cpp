/*
 * Checks reading and writing of INI settings on real files. Each test works in its own temporary
 * folder, and most prepare a file as raw bytes before calling the profile functions with its wide
 * path. Read tests compare the returned wide text or number, so they cover decoding as well as
 * lookup. Write tests compare the whole file byte for byte, which catches a lost comment, a
 * changed line end or a moved key.
 */
#include <gtest/gtest.h>

#include "platform/ini.h"
#include "platform/text.h"
#include "support/temp_dir.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {
// The write test finds "save = 0" and the blank line before [Leaks] by searching this text, and
// two tests append to it. Both anchors and the final line end must stay.
const std::string kSample =
    "; \xD6\xD0\xCE\xC4 comment\r\n"   // a GBK comment line that must survive writes
    "[Patch]\r\n"
    "save = 0\r\n"
    "empty=\r\n"
    "Quoted=\"  spaced value  \"\r\n"
    "key with spaces = v s\r\n"
    "name=\xB2\xB9\xB6\xA1\r\n"
    "\r\n"
    "[Leaks]\r\n"
    "URL=http://a/b\r\n";
}  // namespace

TEST(Ini, ReadsWithThePlatformRules) {
    TempDir tmp;
    WriteFile(tmp / "c.ini", kSample);
    const std::wstring f = tmp.wpath() + L"c.ini";
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* expected;
    } cases[] = {
        {L"Patch", L"save", L"0"},
        {L"PATCH", L"SAVE", L"0"},                   // case-insensitive
        {L"Patch", L"empty", L""},                   // present but empty: not the default
        {L"Patch", L"quoted", L"  spaced value  "},   // one pair of quotes removed
        {L"Patch", L"key with spaces", L"v s"},
        {L"Patch", L"name", L"补丁"},                  // GBK text
        {L"Patch", L"missing", L"dflt"},
        {L"Nope", L"save", L"dflt"},
        {L"Leaks", L"url", L"http://a/b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetProfileString(c.section, c.key, L"dflt", 260, f), c.expected) << c.section << "/" << c.key;
    // A missing file reads like a missing key: the caller gets the default, not an error.
    EXPECT_EQ(GetProfileString(L"Patch", L"save", L"dflt", 260, tmp.wpath() + L"missing.ini"), L"dflt");
}

TEST(Ini, ValuesAreCutToTheCallersBuffer) {
    TempDir tmp;
    const std::wstring f = tmp.wpath() + L"c.ini";
    WriteFile(tmp / "c.ini", "[s]\r\nk=" + std::string(300, 'x') + "\r\n");
    // The size counts a terminator, so 260 leaves room for 259 of the 300 characters.
    EXPECT_EQ(GetProfileString(L"s", L"k", L"", 260, f), std::wstring(259, L'x'));
    // A size of 1 has room for the terminator alone.
    EXPECT_EQ(GetProfileString(L"s", L"k", L"", 1, f), L"");
    // The default is cut by the same rule: 4 leaves three characters of "abcdef".
    EXPECT_EQ(GetProfileString(L"s", L"missing", L"abcdef", 4, f), L"abc");
}

TEST(Ini, IntegersFollowThePlatformConversion) {
    TempDir tmp;
    const std::wstring f = tmp.wpath() + L"c.ini";
    WriteFile(tmp / "c.ini", "[s]\r\na=12abc\r\nb=abc\r\nc=-5\r\nd=\r\ne= 7 \r\n");
    EXPECT_EQ(GetProfileInt(L"s", L"a", 9, f), 12);
    // Text without leading digits counts as 0. The default of 9 is kept for an absent or empty
    // value, as "d" shows below.
    EXPECT_EQ(GetProfileInt(L"s", L"b", 9, f), 0);
    EXPECT_EQ(GetProfileInt(L"s", L"c", 9, f), -5);
    EXPECT_EQ(GetProfileInt(L"s", L"d", 9, f), 9);
    EXPECT_EQ(GetProfileInt(L"s", L"e", 9, f), 7);
    EXPECT_EQ(GetProfileInt(L"s", L"missing", 9, f), 9);
    EXPECT_EQ(GetProfileInt(L"s", L"a", 9, tmp.wpath() + L"none.ini"), 9);
}

TEST(Ini, WritesKeepEveryOtherLine) {
    TempDir tmp;
    WriteFile(tmp / "c.ini", kSample);
    const std::wstring f = tmp.wpath() + L"c.ini";
    ASSERT_TRUE(WriteProfileString(L"patch", L"SAVE", L"1", f));          // replaced, file's spelling kept
    ASSERT_TRUE(WriteProfileString(L"Patch", L"syndate", L"2026-12-14 10:00:00", f));  // new key in section
    ASSERT_TRUE(WriteProfileString(L"XOLT", L"t", L"中", f));              // new section at the end
    std::string expected = kSample;
    // The 8 is the length of "save = 0". A replaced line loses the spaces around its equals sign.
    expected.replace(expected.find("save = 0"), 8, "save=1");
    // The +2 steps over the line end of the "name" line, so the new key belongs directly after the
    // section's last key and before the blank line, not after it.
    expected.insert(expected.find("\r\n\r\n[Leaks]") + 2, "syndate=2026-12-14 10:00:00\r\n");
    expected += "[XOLT]\r\nt=\xD6\xD0\r\n";
    EXPECT_EQ(ReadFile(tmp / "c.ini"), expected);
}

TEST(Ini, WriteCreatesTheFileAndHandlesAMissingLastLineEnd) {
    TempDir tmp;
    const std::wstring f = tmp.wpath() + L"new.ini";
    ASSERT_TRUE(WriteProfileString(L"Patch", L"save", L"0", f));
    EXPECT_EQ(ReadFile(tmp / "new.ini"), "[Patch]\r\nsave=0\r\n");

    WriteFile(tmp / "open.ini", "[a]\r\nx=1");
    ASSERT_TRUE(WriteProfileString(L"a", L"y", L"2", tmp.wpath() + L"open.ini"));
    // The unfinished last line is closed first; otherwise the new key would run into it as
    // "x=1y=2".
    EXPECT_EQ(ReadFile(tmp / "open.ini"), "[a]\r\nx=1\r\ny=2\r\n");
}

TEST(Ini, Utf16FilesAreReadAndWrittenAsUtf16) {
    TempDir tmp;
    const std::wstring f = tmp.wpath() + L"u.ini";
    // The byte order mark is added by hand because WideToUtf16Le converts only the text. It must
    // still be there after the write.
    WriteFile(tmp / "u.ini", "\xFF\xFE" + WideToUtf16Le(L"[Patch]\r\nenbale=0\r\nname=补丁\r\n"));
    EXPECT_EQ(GetProfileInt(L"Patch", L"enbale", 1, f), 0);
    EXPECT_EQ(GetProfileString(L"Patch", L"name", L"", 260, f), L"补丁");
    ASSERT_TRUE(WriteProfileString(L"Patch", L"enbale", L"1", f));
    EXPECT_EQ(ReadFile(tmp / "u.ini"), "\xFF\xFE" + WideToUtf16Le(L"[Patch]\r\nenbale=1\r\nname=补丁\r\n"));
}

TEST(Ini, SectionNamesInFileOrder) {
    TempDir tmp;
    // "[patch]" repeats the first section in another case, so it is not listed again. "[Other]"
    // has no keys but still counts.
    WriteFile(tmp / "c.ini", kSample + "[patch]\r\n[Other]\r\n");
    std::vector<std::wstring> expected = {L"Patch", L"Leaks", L"Other"};
    EXPECT_EQ(GetProfileSectionNames(tmp.wpath() + L"c.ini"), expected);
}
