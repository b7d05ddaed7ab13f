#include <gtest/gtest.h>

#include "platform/text.h"

using namespace platform;

TEST(Text, GbkRoundTripAndReplacement) {
    // "中文补丁" in code page 936.
    const std::string gbk = "\xD6\xD0\xCE\xC4\xB2\xB9\xB6\xA1";
    EXPECT_EQ(WideToAnsi(L"中文补丁"), gbk);
    EXPECT_EQ(AnsiToWide(gbk), L"中文补丁");
    EXPECT_EQ(AnsiToWide("KB123 " + gbk), L"KB123 中文补丁");
    EXPECT_EQ(AnsiToUtf8(gbk), "中文补丁");
    EXPECT_EQ(Utf8ToAnsi("中文补丁"), gbk);
    // Characters outside GBK become "?" and the rest still converts.
    EXPECT_EQ(WideToAnsi(L"a\U0001F600b"), "a?b");
    // A damaged byte does not stop the conversion.
    EXPECT_EQ(AnsiToWide("a\xFF" "b"), L"a\uFFFDb");
    EXPECT_EQ(AnsiToWide(std::string("x\xD6", 2)), L"x\uFFFD");  // truncated lead byte at the end
    EXPECT_EQ(WideToAnsi(L""), "");
}

TEST(Text, Utf16AndUtf8) {
    const std::wstring text = L"补丁 \U0001F600 é";
    EXPECT_EQ(Utf16LeToWide(WideToUtf16Le(text)), text);
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
    EXPECT_EQ(WideToUtf16Le(L"A"), std::string("A\0", 2));
}

TEST(Text, CaseAndTrim) {
    EXPECT_EQ(ToLower(std::wstring(L"HTTP://Ex.COM/补丁")), L"http://ex.com/补丁");
    EXPECT_TRUE(EqualsNoCase(L"Patch", L"pATCH"));
    EXPECT_FALSE(EqualsNoCase(L"Patch", L"Patches"));
    EXPECT_EQ(Trim(std::wstring(L" \t a b \r\n")), L"a b");
    EXPECT_EQ(Trim(std::string("   ")), "");
}
