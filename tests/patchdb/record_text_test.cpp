// Record text is kept as the database's ANSI bytes; what callers read must be what the
// wide fields gave before.
#include <gtest/gtest.h>

#include "patchdb/patch_record.h"
#include "patchdb/record_text.h"

namespace {

TEST(RecordText, WideTextReadsBackAndIsStoredAsGbk) {
    const AnsiText title(L"Windows \u5b89\u5168\u66f4\u65b0");  // 安全更新
    EXPECT_EQ(title.Wide(), L"Windows \u5b89\u5168\u66f4\u65b0");
    EXPECT_EQ(title.Ansi(), "Windows \xb0\xb2\xc8\xab\xb8\xfc\xd0\xc2");
    EXPECT_EQ(AnsiText::FromAnsi(title.Ansi()), title);
    EXPECT_TRUE(AnsiText().empty());
}

TEST(RecordText, SharedTextsAreOneEntryPerText) {
    const SharedText a(L"Win7,Win2008R2"), b = SharedText::FromAnsi("Win7,Win2008R2");
    EXPECT_EQ(a, b);
    EXPECT_EQ(&a.Wide(), &b.Wide());
    EXPECT_FALSE(a == SharedText(L"Win7"));
    EXPECT_TRUE(SharedText().empty());
    EXPECT_EQ(SharedText::FromAnsi(""), SharedText());
}

TEST(RecordText, FoldKeyIsOneForBytesAndWideTextWithoutRegardToCase) {
    struct Case {
        std::string ansi;
        std::wstring wide;
        bool same;
    };
    const Case cases[] = {
        {"http://Host/KB1-X86.msu", L"HTTP://host/kb1-x86.MSU", true},
        {"http://host/\xb2\xb9\xb6\xa1-A.msu", L"http://host/\u8865\u4e01-a.msu", true},  // 补丁
        {"http://host/a.msu", L"http://host/b.msu", false},
    };
    for (const Case& c : cases) EXPECT_EQ(FoldKey(c.ansi) == FoldKey(c.wide), c.same) << c.ansi;
    // A GBK trail byte in the letter range is part of its character, not a letter: these
    // are two different characters (U+4E04, U+4E64).
    EXPECT_NE(FoldKey(std::string_view("http://host/\x81\x41.msu")), FoldKey(std::string_view("http://host/\x81\x61.msu")));
}

TEST(RecordText, FileNameIsTheUrlAfterItsLastSlash) {
    PatchFileRecord record;
    record.DownURL = L"http://host/a/\u8865\u4e01.msu";
    EXPECT_EQ(record.FileName(), L"\u8865\u4e01.msu");
    EXPECT_EQ(record.FileNameAnsi(), "\xb2\xb9\xb6\xa1.msu");
    record.DownURL = L"no-slash";
    EXPECT_EQ(record.FileName(), L"");
}

}  // namespace
