// The four tables: style classes, color sets and strings loaded from several documents in
// priority order; first definitions win; bad documents are skipped.
#include <gtest/gtest.h>

#include "skin/skins/bk_skin_registry.h"
#include "skin/style/bk_color.h"
#include "skin/style/bk_font_pool.h"
#include "skin/style/bk_string.h"
#include "skin/style/bk_style_pool.h"
#include "skin_fixture.h"

using namespace skin;

namespace {

class Tables : public skintest::SkinTest {};

TEST_F(Tables, StylesFirstDocumentWinsAndUnknownNamesGetTheDefault) {
    BkStylePool& pool = BkStylePool::Instance();
    // Load succeeds although one of its documents does not parse. The last document repeats
    // cmn_imgbtn with another color, which must be ignored, while its new class is still added.
    EXPECT_TRUE(pool.Load({
        R"(<style><class name="cmn_imgbtn" crtext="ff0000" font="0104" margin="3" cursor="hand" textmode="18025"/>
                  <class crtext="00ff00"/></style>)",
        "<style><class name=\"broken\"",  // does not parse: skipped
        R"(<styles><class name="other_root"/></styles>)",
        R"(<style><class name="cmn_imgbtn" crtext="0000ff"/><class name="second" x-margin="2" cursor="beam"/></style>)",
    }));
    const BkStyle& s = pool.Get("cmn_imgbtn");
    EXPECT_EQ(s.crText, Rgb(0xFF, 0, 0));
    // The font attribute is read as hexadecimal, 0104 giving key 0x104.
    EXPECT_EQ(s.font, BkFontPool::Instance().Get(0x104));
    // One margin value sets both directions.
    EXPECT_EQ(s.xMargin, 3);
    EXPECT_EQ(s.yMargin, 3);
    EXPECT_EQ(s.cursor, IDC_HAND);
    // textmode is hexadecimal too, and only its low 16 bits are kept: 18025 becomes 0x8025.
    EXPECT_EQ(s.textFormat, 0x8025u);
    EXPECT_EQ(pool.Get("second").xMargin, 2);
    EXPECT_EQ(pool.Get("second").cursor, IDC_ARROW) << "a cursor other than hand/arrow is rejected";
    // Compares addresses: names that were not loaded share the one default style.
    EXPECT_EQ(&pool.Get("other_root"), &pool.Get("")) << "another root contributes nothing";
    const BkStyle& unknown = pool.Get("no_such_class");
    EXPECT_EQ(unknown.crText, CLR_INVALID);
    EXPECT_EQ(unknown.textFormat, DT_SINGLELINE | DT_BOTTOM);
    EXPECT_EQ(unknown.crDisabledText, Rgb(0xCC, 0xCC, 0xCC));
    EXPECT_EQ(unknown.alphaText, 254);
    EXPECT_EQ(unknown.lineSpacing, 20);
    // An empty list of documents is reported as false.
    EXPECT_FALSE(pool.Load({}));
}

TEST_F(Tables, ColorSetsByLevelOverrideStyleColors) {
    BkColorPool& colors = BkColorPool::Instance();
    // The last argument picks the level, so the 999999 of level 2 is left out. Within the level
    // the first document wins for title, and the second still adds more.
    colors.Load({R"(<colors><level level="1"><color name="title" crtext="111111" crbg="222222"/></level>
                            <level level="2"><color name="title" crtext="999999"/></level></colors>)",
                 R"(<colors><level level="1"><color name="title" crtext="333333"/><color name="more" crhover="444444"/></level></colors>)"},
                1);
    ASSERT_NE(colors.Lookup("title"), nullptr);
    EXPECT_EQ(colors.Lookup("title")->crText, Rgb(0x11, 0x11, 0x11));
    EXPECT_EQ(colors.Lookup("more")->crHoverText, Rgb(0x44, 0x44, 0x44));
    EXPECT_NE(colors.Lookup(""), nullptr) << "the empty-named set always exists";
    EXPECT_EQ(colors.Lookup("absent"), nullptr);

    // The colors are loaded before the styles here, and the class title meets a color set of the
    // same name.
    LoadStyles(R"(<style><class name="title" crtext="abcdef" crhover="010203" crdisabled="020202"/></style>)");
    const BkStyle& title = BkStylePool::Instance().Get("title");
    EXPECT_EQ(title.crText, Rgb(0x11, 0x11, 0x11));
    EXPECT_EQ(title.crBg, Rgb(0x22, 0x22, 0x22));
    // The set replaces the class's colors even where it has none itself: crhover 010203 is dropped
    // for the invalid color, and crdisabled 020202 for the default gray.
    EXPECT_EQ(title.crHoverText, CLR_INVALID) << "all six colors come from the set";
    EXPECT_EQ(title.crDisabledText, Rgb(0xCC, 0xCC, 0xCC));

    // Loading again with level 2 replaces the earlier sets without a Clear in between.
    colors.Load({R"(<colors><level level="1"><color name="title" crtext="111111"/></level>
                            <level level="2"><color name="title" crtext="999999"/></level></colors>)"},
                2);
    EXPECT_EQ(colors.Lookup("title")->crText, Rgb(0x99, 0x99, 0x99));
}

TEST_F(Tables, StringsFirstIdWinsAndReferencesResolveAtLoad) {
    BkString& table = BkString::Instance();
    // A reference is resolved while its own string is loaded. String 5 finds 1, which stands
    // before it; string 6 names 7 from the later document and gets an empty text that is not
    // filled in afterwards.
    table.Load({R"(<string><s id="1">first</s><s id="5">five:%str1%</s><s id="6">six:%str7%</s></string>)",
                R"(<string><s id="1">ignored</s><s id="7">seven</s><s id="8"><![CDATA[<b>bold</b>]]></s></string>)"});
    EXPECT_EQ(table.Get(1), L"first");
    EXPECT_EQ(table.Get(5), L"five:first");
    EXPECT_EQ(table.Get(6), L"six:") << "string 7 was not loaded yet";
    EXPECT_EQ(table.Get(8), L"<b>bold</b>");
    // String 5 was stored already resolved, so the result contains no further reference.
    EXPECT_EQ(ReplaceStringReferences(L"%str5%"), L"five:first");
    EXPECT_FALSE(table.Get(99));
}

TEST_F(Tables, SkinsFirstDefinitionWinsUnknownKindsSkipped) {
    BkSkinRegistry& skins = BkSkinRegistry::Instance();
    // An unknown kind is skipped without losing the rest of its document, and the gradation g is
    // registered even though its direction is not a known one.
    skins.Load({R"(<skins><button name="a" bg="ff0000"/><weird name="w"/><gradation name="g" direction="diag"/></skins>)",
                R"(<skins><gradation name="a"/><button name="b"/></skins>)"});
    ASSERT_NE(skins.Get("a"), nullptr);
    // The second document defines a as a gradation, so the element name shows which definition was
    // kept.
    EXPECT_STREQ(skins.Get("a")->ElementName(), "button");
    EXPECT_NE(skins.Get("b"), nullptr);
    EXPECT_EQ(skins.Get("w"), nullptr);
    EXPECT_EQ(skins.Get("A"), nullptr) << "names are case-sensitive";
    EXPECT_TRUE(skins.Get("g")->IgnoresState());
    EXPECT_FALSE(skins.Get("a")->IgnoresState());
}

}  // namespace
