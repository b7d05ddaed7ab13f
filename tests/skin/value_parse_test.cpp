// The value syntaxes of the XML attributes: pos, colors, font codes, text formats,
// integers and string references.
#include <gtest/gtest.h>

#include "skin/element/bk_pos.h"
#include "skin/style/bk_font_pool.h"
#include "skin/style/bk_string.h"
#include "skin/style/bk_value_parse.h"
#include "skin_fixture.h"

using namespace skin;

namespace {

// The number of items listed is independent of count: "10,20,30" expects a count of 0 and still
// has three filled items to compare.
struct PosCase {
    const char* text;
    int count;
    // centre, far, offset for the first items written
    std::vector<std::tuple<bool, bool, int>> items;
};

TEST(PosParse, CountsPrefixesAndOffsets) {
    // The cases show the order of reading. In "|-50" the bar sets center, the minus sets farEdge
    // and the offset is kept without its sign, as 50. In "-|3" the minus comes first, so the bar
    // is no longer a prefix and the number ends before it starts, giving offset 0. A fifth value
    // is ignored.
    const PosCase cases[] = {
        {"5", 0, {{false, false, 5}}},
        {"-42,3", 2, {{false, true, 42}, {false, false, 3}}},
        {"10,20,30", 0, {{false, false, 10}, {false, false, 20}, {false, false, 30}}},
        {"0,0,-0,-0", 4, {{false, false, 0}, {false, false, 0}, {false, true, 0}, {false, true, 0}}},
        {"|-50,5,|50,-40", 4, {{true, true, 50}, {false, false, 5}, {true, false, 50}, {false, true, 40}}},
        {"1,2,3,4,5", 4, {{false, false, 1}, {false, false, 2}, {false, false, 3}, {false, false, 4}}},
        {"-,x", 2, {{false, true, 0}, {false, false, 0}}},
        {"-|3,4", 2, {{false, true, 0}, {false, false, 4}}},  // the bar only counts first
    };
    for (const PosCase& c : cases) {
        // A new BkPos for every case, because items left from an earlier text could hide a value
        // that was not written.
        BkPos pos;
        EXPECT_TRUE(ParsePos(c.text, pos)) << c.text;
        EXPECT_EQ(pos.count, c.count) << c.text;
        // Runs over the expected items and not up to pos.count, which is 0 for one or three values
        // and would skip their checks.
        for (size_t i = 0; i < c.items.size(); ++i) {
            auto [center, farEdge, offset] = c.items[i];
            EXPECT_EQ(pos.items[i].center, center) << c.text << " item " << i;
            EXPECT_EQ(pos.items[i].farEdge, farEdge) << c.text << " item " << i;
            EXPECT_EQ(pos.items[i].offset, offset) << c.text << " item " << i;
        }
    }
}

TEST(PosParse, EmptyValueChangesNothing) {
    BkPos pos;
    ParsePos("1,2", pos);
    EXPECT_FALSE(ParsePos("", pos));
    EXPECT_EQ(pos.count, 2);
    EXPECT_EQ(pos.items[1].offset, 2);
}

// A near item adds its offset to the start of the span and a far item subtracts it from the end. A
// centred item works from the middle, (100 + 300) / 2 = 200, and farEdge then picks the direction:
// 210 or 190. This is why "-0" must keep its flag: it resolves to 300, where "0" would give 100.
TEST(PosParse, ResolveAgainstSpan) {
    EXPECT_EQ(ResolvePosItem({false, false, 10}, 100, 300), 110);
    EXPECT_EQ(ResolvePosItem({false, true, 10}, 100, 300), 290);
    EXPECT_EQ(ResolvePosItem({false, true, 0}, 100, 300), 300);
    EXPECT_EQ(ResolvePosItem({true, false, 10}, 100, 300), 210);
    EXPECT_EQ(ResolvePosItem({true, true, 10}, 100, 300), 190);
}

TEST(ColorParse, HexComponentsRedFirst) {
    // Digits are read in pairs, and a pair that is incomplete or not hex gives 0 for its own
    // component only. "abc" is AB, then a lone "c" that counts as 0. "#050505" splits into "#0",
    // "50", "50", and the last "5" is unused.
    const std::pair<const char*, COLORREF> cases[] = {
        {"f1f1f1", Rgb(0xF1, 0xF1, 0xF1)},
        {"3c6794", Rgb(0x3C, 0x67, 0x94)},
        {"3C6794", Rgb(0x3C, 0x67, 0x94)},
        {"#050505", Rgb(0x00, 0x50, 0x50)},  // "#0" is not two hex digits
        {"ff00", Rgb(0xFF, 0x00, 0x00)},
        {"abc", Rgb(0xAB, 0x00, 0x00)},
        {"", Rgb(0, 0, 0)},
        {"zz8000", Rgb(0x00, 0x80, 0x00)},
    };
    for (auto [text, want] : cases) EXPECT_EQ(ParseColor(text), want) << text;
}

TEST(FontCodeParse, HexWithNonHexMeaningZero) {
    // Unlike a color, a font code is judged as a whole: the "g" in "01g4" makes the result 0, not
    // 0x0100.
    const std::pair<const char*, uint32_t> cases[] = {
        {"0000", 0}, {"0004", 4}, {"0002", 2}, {"0104", 0x104}, {"0400", 0x400},
        {"FF00", 0xFF00}, {"ff04", 0xFF04}, {"01g4", 0}, {" 004", 0}, {"", 0},
    };
    for (auto [text, want] : cases) EXPECT_EQ(ParseFontCode(text), want) << text;
}

// The high byte is a signed step subtracted from the base height: 0x01 gives base - 1, and 0xFF
// counts as -1, giving base + 1. In the low byte 4 is bold, 2 underline and 1 italic.
TEST(FontCodeParse, SizeStepsAndTraits) {
    BkFontPool& pool = BkFontPool::Instance();
    const int base = pool.BaseHeight();
    EXPECT_EQ(pool.Get(0x0000)->height, base);
    EXPECT_EQ(pool.Get(0x0104)->height, base - 1);
    EXPECT_EQ(pool.Get(0x0104)->weight, 700);
    EXPECT_EQ(pool.Get(0x0400)->height, base - 4);
    EXPECT_EQ(pool.Get(0xFF00)->height, base + 1);  // one step smaller
    EXPECT_TRUE(pool.Get(0x0002)->underline);
    EXPECT_TRUE(pool.Get(0x0001)->italic);
    EXPECT_EQ(pool.Get(0x0104), pool.Get(0x0104)) << "fonts are cached per code";
}

TEST(TextFormatParse, DropsModifyString) {
    EXPECT_EQ(ParseTextFormat("25"), 0x25u);
    EXPECT_EQ(ParseTextFormat("8028"), 0x8028u);
    // The text is read as hex and bit 0x10000 is cleared, so 18028 and 8028 end as the same
    // format.
    EXPECT_EQ(ParseTextFormat("18028"), 0x8028u);
    EXPECT_EQ(ParseCursor("hand"), IDC_HAND);
    EXPECT_EQ(ParseCursor("arrow"), IDC_ARROW);
    EXPECT_FALSE(ParseCursor("Hand"));
}

TEST(IntParse, LikeThePlatformCall) {
    // Reading stops at the first character that is no digit, and too large a number stops at the
    // int maximum. A result of 0 does not tell "0" from text without a number.
    const std::pair<const char*, int> cases[] = {
        {"12", 12}, {"-7", -7}, {"+3", 3}, {"12px", 12}, {"px", 0}, {"", 0}, {"99999999999", 2147483647},
    };
    for (auto [text, want] : cases) EXPECT_EQ(ParseInt(text), want) << text;
}

class StringRefs : public skintest::SkinTest {};

TEST_F(StringRefs, ReplacementTable) {
    // The table must be loaded first: ReplaceStringReferences takes only the text and looks the
    // ids up in this shared instance. Entry 2 refers to entry 1, which stands before it.
    BkString::Instance().Load({R"(<string><s id="1">one</s><s id="2">%str1%-two</s><s id="12">x%</s></string>)"});
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"a%str1%b", L"aoneb"},
        {L"%str2%", L"one-two"},           // resolved when the table was loaded
        {L"%str12%%str1%", L"x%one"},      // inserted text is not scanned again
        {L"[%str99%]", L"[]"},             // a missing id inserts nothing
        {L"a%str1%b%str2", L"aoneb%str2"}, // unclosed: left as it is from there
        {L"%str%x%str1%", L"%str%x%str1%"},// no number: scanning stops
        {L"%str0%", L"%str0%"},            // not a positive number
        {L"plain", L"plain"},
    };
    for (auto [in, want] : cases) EXPECT_EQ(ReplaceStringReferences(in), want);
}

}  // namespace
