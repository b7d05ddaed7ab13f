/*
 * Checks how BkDatLibContent loads a data file and how patch codes are turned into product names.
 * The load tests build a valid file with Encode, damage one field at a time and write the bytes to
 * a temporary folder, since Load takes a path. The name tests run a table of codes through the two
 * functions, which rewrite their argument in place.
 */
#include <gtest/gtest.h>

#include "library/bk_dat_lib_content.h"
#include "library/patch_names.h"
#include "support/temp_dir.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Overwrites four bytes, lowest first. The string does not grow, so offset + 4 must lie within it.
void Put32(std::string& file, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<char>(v >> (8 * i));
}

bool LoadBytes(const TempDir& tmp, const std::string& bytes, BkDatLibContent& content) {
    WriteFile(tmp / "system.dat", bytes);
    return BkDatLibContent::Load(tmp.wpath() + L"system.dat", content);
}

}  // namespace

TEST(BkDatLibContent, DecodesAndChecksTheHeader) {
    TempDir tmp;
    const std::string xml = "<r><Updates/></r>";
    const std::string good = BkDatLibContent::Encode(xml, 0x5A);
    ASSERT_EQ(good.size(), 80 + xml.size());
    EXPECT_NE(good.substr(80), xml);  // stored combined with the key

    BkDatLibContent content;
    ASSERT_TRUE(LoadBytes(tmp, good, content));
    EXPECT_EQ(std::string(content.Body(), content.Length()), xml);
    // A zero follows the body although Length does not count it, so Body can be read as a C
    // string.
    EXPECT_EQ(content.Body()[content.Length()], '\0');

    // The good file has 97 bytes, 80 of header and 17 of body. Each case starts from a copy and
    // alters one thing, so the load fails for that reason alone. In the overflow case 0xFFFFFFF0 +
    // 0x20 wraps to 0x10 in 32 bits, which a check of the plain sum would let through.
    struct Case {
        const char* what;
        std::string bytes;
    } bad[] = {
        {"79 bytes", good.substr(0, 79)},
        {"magic", [&] { auto b = good; b[3] = 'C'; return b; }()},
        {"size field one too large", [&] { auto b = good; Put32(b, 24, static_cast<uint32_t>(good.size() + 1)); return b; }()},
        {"file one byte longer", good + "x"},
        {"body past the end", [&] { auto b = good; Put32(b, 40, static_cast<uint32_t>(xml.size() + 1)); return b; }()},
        {"offset past the end", [&] { auto b = good; Put32(b, 36, static_cast<uint32_t>(good.size() + 1)); return b; }()},
        {"offset + length overflows", [&] { auto b = good; Put32(b, 36, 0xFFFFFFF0u); Put32(b, 40, 0x20); return b; }()},
        {"encoding 2", [&] { auto b = good; Put32(b, 44, 2); return b; }()},
    };
    for (const auto& c : bad) {
        BkDatLibContent failed;
        EXPECT_FALSE(LoadBytes(tmp, c.bytes, failed)) << c.what;
        EXPECT_EQ(failed.Body(), nullptr) << c.what;
    }
    // content still holds the body loaded at the start, so this shows that a failing load clears
    // it.
    EXPECT_FALSE(BkDatLibContent::Load(tmp.wpath() + L"missing.dat", content));
    EXPECT_EQ(content.Body(), nullptr);  // a failed load leaves no body behind
}

TEST(BkDatLibContent, EmptyBodyAndZeroKey) {
    TempDir tmp;
    BkDatLibContent content;
    ASSERT_TRUE(LoadBytes(tmp, BkDatLibContent::Encode("", 0x77), content));
    // An empty body is a success: Body points at the closing zero, where a failed load leaves
    // null.
    EXPECT_EQ(content.Length(), 0u);
    EXPECT_EQ(content.Body()[0], '\0');

    const std::string stored = BkDatLibContent::Encode("<x/>", 0);
    // Key 0 leaves the bytes as they are, so the stored body is the text itself.
    EXPECT_EQ(stored.substr(80), "<x/>");
    ASSERT_TRUE(LoadBytes(tmp, stored, content));
    EXPECT_EQ(std::string(content.Body()), "<x/>");
}

TEST(PatchNames, Normalisation) {
    struct Case {
        bool office;
        const wchar_t* code;
        const wchar_t* name;
    } cases[] = {
        {false, L"win2k8R2sp1", L"Win2008R2"},
        {false, L"wind2k8R2", L"Win2008R2"},
        {false, L"win2k12R2x64", L"Win2012R2"},
        {false, L"win2k12", L"Win2012"},
        {false, L"win8.1x64", L"Win8.1"},
        {false, L"win8", L"Win8"},
        {false, L"win2k3sp2", L"Win2003"},
        {false, L"win2k", L"Win2000"},
        {false, L"win10x64", L"Win10"},
        {false, L"win11", L"Win11"},
        {false, L"WIN7", L"WIN7"},                 // case-sensitive
        {false, L"winfoo x64sp2", L"winfoo "},     // unknown codes only lose their suffixes
        {false, L"sp2abcsp2sp3", L"abcsp3"},
        {true, L"office2010sp1", L"Office2010"},
        {true, L"outlook2002", L"Outlook"},
        {true, L"word2007x64", L"Word2007"},
        {true, L"visio2010", L"visio2010"},
    };
    // Suffixes go wherever they stand, not just at the end: "sp2abcsp2sp3" loses both "sp2" and
    // keeps "sp3". A blank before a suffix stays.
    for (const auto& c : cases) {
        std::wstring text = c.code;
        c.office ? NormaliseOfficeName(text) : NormaliseOsName(text);
        EXPECT_EQ(text, c.name) << c.code;
    }
}
