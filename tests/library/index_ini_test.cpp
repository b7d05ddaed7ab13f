#include <gtest/gtest.h>

#include "index_writer.h"
#include "library/index_ini.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace {

using library::IndexIni;
using library::ParseIndexIni;

TEST(IndexIni, ReadsSectionsKeysAndValues) {
    // Text before the first "[" is ignored; CR alone ends a line as well as CR LF.
    std::string text = "garbage line\r\n[ Zeta ]\r\n  FN = b.dat \r\nc=2\r\n\r\n[alpha]\rSFN=x=y\rNote=" +
                       platform::WideToAnsi(L"补丁库") + "\n[ZETA]\nC=3\n";
    IndexIni ini;
    ASSERT_TRUE(ParseIndexIni(text, ini));
    ASSERT_EQ(ini.size(), 2u);
    EXPECT_EQ(ini.begin()->first, L"alpha");  // ascending lower-cased names
    EXPECT_EQ(ini[L"alpha"][L"sfn"], L"x=y");
    EXPECT_EQ(ini[L"alpha"][L"note"], L"补丁库");
    EXPECT_EQ(ini[L"zeta"][L"fn"], L"b.dat");
    EXPECT_EQ(ini[L"zeta"][L"c"], L"3");  // the same section again: the later value
}

TEST(IndexIni, RefusesMalformedText) {
    const std::pair<const char*, std::string> cases[] = {
        {"two bytes", "[]"},
        {"empty section name", "[ ]\r\na=b\r\n"},
        {"line without =", "[s]\r\nFN\r\n"},
        {"empty key", "[s]\r\n = v\r\n"},
        {"unclosed section", "[s\r\na=b\r\n"},
    };
    for (const auto& [what, text] : cases) {
        IndexIni ini;
        EXPECT_FALSE(ParseIndexIni(text, ini)) << what;
    }
    IndexIni ini;
    EXPECT_TRUE(ParseIndexIni("no sections at all", ini));
    EXPECT_TRUE(ini.empty());
    EXPECT_FALSE(library::ReadIndexIni(L"/nonexistent/index.txt", ini));
}

TEST(IndexIni, ReadsWhatThePublisherWrites) {
    std::vector<patchlib::ListEntry> entries = {{"b", "fenu2.dat", 4000000000u, "fenu2.z", ""},
                                                {"a", "fenu1.dat", 17, "fenu1.z", "v2/"}};
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "index.txt", patchlib::FormatFileList(entries));
    IndexIni ini;
    ASSERT_TRUE(library::ReadIndexIni(dir.wpath() + L"index.txt", ini));
    EXPECT_EQ(ini[L"a"][L"rp"], L"v2/");
    EXPECT_EQ(ini[L"b"][L"c"], L"4000000000");
    EXPECT_EQ(ini[L"b"].count(L"rp"), 0u);

    // The decoded index ends with a zero byte and is read with the profile functions.
    testsupport::WriteFile(dir / "indexfenu.txt", patchlib::FormatIndexInfo("a/b/", "list.z") + std::string(1, '\0'));
    std::wstring path = dir.wpath() + L"indexfenu.txt";
    EXPECT_EQ(platform::GetProfileString(L"info", L"p0", L"", 260, path), L"a/b/");
    EXPECT_EQ(platform::GetProfileString(L"info", L"m0", L"", 260, path), L"list.z");

    // Without a final line end the zero byte follows the last value: it ends the text
    // for both readers, and nothing after it counts.
    testsupport::WriteFile(dir / "indexfenu.txt", std::string("[info]\r\nm0=list.z\r\np0=v/2026/\0[x]\r\nk=v\r\n", 40));
    EXPECT_EQ(platform::GetProfileString(L"info", L"p0", L"", 260, path), L"v/2026/");
    EXPECT_EQ(platform::GetProfileString(L"x", L"k", L"dflt", 260, path), L"dflt");
    ASSERT_TRUE(library::ParseIndexIni(std::string("[a]\r\nFN=system.dat\0garbage without equals", 41), ini));
    EXPECT_EQ(ini[L"a"][L"fn"], L"system.dat");
}

}  // namespace
