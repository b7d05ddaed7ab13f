// Rich text: markup, wrapping per character, links that never split, hover and click
// reports to the host's parent, and the YaHei adjustment.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "fake_host.h"
#include "skin/element/bk_xml.h"
#include "skin/richtext/bk_rich_text.h"
#include "skin/style/bk_font_pool.h"
#include "skin/style/bk_string.h"
#include "skin_fixture.h"

using namespace skin;
using skintest::FakeHost;
using skintest::HostMouse;

namespace {

// Fixture that keeps one fake host per test. Links are placed while painting, not by Layout, so a
// test must Render before it reads Links().
class RichText : public skintest::SkinTest {
protected:
    // Parses the markup, attaches the host before loading, then places the tree in (0, 0, w, h).
    // It does not paint, so a caller still has to Render before checking pixels or links.
    std::unique_ptr<CBkDialog> Build(const std::string& xml, int w = 300, int h = 200) {
        auto doc = ParseXmlDocument(xml);
        EXPECT_TRUE(doc) << xml;
        auto root = std::make_unique<CBkDialog>();
        root->AttachHost(&host);
        root->LoadFromXml(doc->document_element());
        root->SetAttribute("pos", "0,0,-0,-0", true);
        Layout(*root, w, h);
        return root;
    }
    // The cast gives null when the id belongs to an element of another class, and the tests
    // dereference the result at once, so the id must name a richtext.
    static CBkRichText* Rich(CBkDialog& root, int id) { return dynamic_cast<CBkRichText*>(root.FindById(id)); }
    // Width of one Chinese character in font 0. The tests count positions in multiples of it,
    // which relies on Chinese glyphs sharing one advance.
    static int CharWidth() { return QFontMetrics(BkFontPool::Instance().Get(0)->qfont).horizontalAdvance(QChar(0x4E2D)); }
    // Rows (y) that hold a pixel of `color` between x0 and x1.
    static std::vector<int> InkRows(const QImage& img, int x0, int x1, QColor color, int tolerance = 90) {
        std::vector<int> rows;
        for (int y = 0; y < img.height(); ++y)
            for (int x = x0; x < x1; ++x)
                if (skintest::Near(img.pixel(x, y), color, tolerance)) {
                    // The break after the first hit enters a row once, so the list is ascending:
                    // front() is the topmost inked row and back() the lowest. The column x1 itself
                    // is not scanned.
                    rows.push_back(y);
                    break;
                }
        return rows;
    }
    // A fixture member, so it outlives the dialogs, which are locals of the test body and hold a
    // pointer to it.
    FakeHost host;
};

TEST_F(RichText, LongChineseLineWrapsAtTheElementWidthPerCharacter) {
    // With a line spacing of 20, line n starts at y = 20n, which the row checks below depend on.
    LoadStyles(R"(<style><class name="rt" linespacing="20"/></style>)");
    const int cw = CharWidth();
    // Seven characters fit in the width; the text has twenty, no spaces needed.
    const int width = 7 * cw + cw / 2;
    auto root = Build("<dlg><richtext id=\"1\" class=\"rt\" pos=\"0,0," + std::to_string(width) +
                      ",100\">补丁管理工具正在同步补丁库请稍候再试一次吧</richtext></dlg>");
    QImage img = Render(*root, 300, 200);
    std::vector<int> rows = InkRows(img, 0, width, Qt::black);
    // Must be fatal: front() and back() on an empty vector are undefined.
    ASSERT_FALSE(rows.empty());
    EXPECT_LT(rows.front(), 20);
    EXPECT_GE(rows.back(), 40) << "three lines, one line spacing apart";
    EXPECT_LT(rows.back(), 60);
    // The strip right of the element is checked over the height of all three lines. The assertion
    // is fatal so that one overflowing glyph is reported once instead of for hundreds of pixels.
    for (int y = 0; y < 60; ++y)
        for (int x = width; x < 300; ++x)
            ASSERT_TRUE(skintest::Near(img.pixel(x, y), Qt::white)) << "nothing beyond the width at " << x << "," << y;

    // Narrower than one character: one character per line, no endless loop.
    auto narrow = Build(R"(<dlg><richtext id="1" class="rt" pos="0,0,5,200">补丁库</richtext></dlg>)");
    img = Render(*narrow, 300, 200);
    rows = InkRows(img, 0, 5, Qt::black);
    ASSERT_FALSE(rows.empty());
    // At 20 pixels a line the third character starts at y = 40, so ink there shows that all three
    // got a line of their own.
    EXPECT_GE(rows.back(), 40) << "three characters, three lines";
}

TEST_F(RichText, MarkupRunsColorsAndAStringTableText) {
    LoadStyles(R"(<style><class name="rt" crtext="808080" spacing="3"/></style>)");
    // CDATA keeps the c and b tags as plain text inside the string, so they reach SetMarkup
    // instead of being read as child elements of the string table.
    BkString::Instance().Load({R"(<string><s id="9080"><![CDATA[已选择<c color="ff0000"><b>%d</b></c>个补丁]]></s></string>)"});
    auto root = Build(R"(<dlg><richtext id="1" class="rt" pos="0,0,300,30"/></dlg>)");
    std::wstring text = *BkString::Instance().Get(9080);
    std::wstring::size_type at = text.find(L"%d");
    // Replaces exactly the two characters of the placeholder. If find had returned npos, replace
    // would throw, so a string without it cannot pass unnoticed.
    text.replace(at, 2, L"12");
    ASSERT_TRUE(Rich(*root, 1)->SetMarkup(platform::WideToUtf8(text)));
    QImage img = Render(*root, 300, 30);
    const int cw = CharWidth();
    // Gray, then red, then gray, on one line: the runs follow each other with the spacing.
    auto columnsOf = [&](QColor c) {
        std::vector<int> xs;
        for (int x = 0; x < 300; ++x)
            for (int y = 0; y < 30; ++y)
                if (skintest::Near(img.pixel(x, y), c, 40)) {
                    xs.push_back(x);
                    break;
                }
        return xs;
    };
    std::vector<int> red = columnsOf(QColor(255, 0, 0));
    std::vector<int> gray = columnsOf(QColor(0x80, 0x80, 0x80));
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(gray.empty());
    // With a character width of 12, the red number must lie in columns 36 to 62: three characters,
    // one spacing of 3, then two digits counted as at most a full character each.
    EXPECT_GE(red.front(), 3 * cw) << "after 已选择";
    EXPECT_LT(red.back(), 3 * cw + 3 + 2 * cw);
    EXPECT_GT(gray.back(), red.back()) << "个补丁 after the number";
    // Continues the sum with another spacing, three characters and a last spacing: 36 + 3 + 24 + 3
    // + 36 + 3 = 105 for a character width of 12.
    EXPECT_LT(gray.back(), 3 * cw + 3 + 2 * cw + 3 + 3 * cw + 3);

    EXPECT_FALSE(Rich(*root, 1)->SetMarkup("<b>unclosed")) << "markup that does not parse is refused";
}

TEST_F(RichText, LinksMoveWholeToTheNextLineAndReportClicks) {
    LoadStyles(R"(<style><class name="rt" linespacing="20"/><class name="lnk" crtext="0000ff" crhover="ff0000"/></style>)");
    const int cw = CharWidth();
    // The line holds six characters. Four of text plus the four of the first link would need
    // eight, which forces the link down.
    const int width = 6 * cw;
    auto root = Build("<dlg><richtext id=\"1\" class=\"rt\" linkclass=\"lnk\" pos=\"0,0," + std::to_string(width) +
                      ",100\">补丁管理<a id=\"7\">立即下载</a><a id=\"8\" hover_color=\"00ff00\">详情</a></richtext></dlg>");
    auto* rich = Rich(*root, 1);
    // Painting is what fills Links(), so this has to come before the size check.
    QImage img = Render(*root, 200, 100);
    ASSERT_EQ(rich->Links().size(), 2u);
    // A copy, so the link's place stays at hand for the mouse steps after further paints.
    const RichLink first = rich->Links()[0];
    EXPECT_EQ(first.id, 7);
    EXPECT_EQ(first.text, L"立即下载");
    EXPECT_EQ(first.rect.left, 0) << "did not fit after the text: moved whole to the next line";
    EXPECT_EQ(first.rect.top, 20);
    EXPECT_EQ(first.rect.Width(), 4 * cw) << "never split";
    EXPECT_FALSE(InkRows(img, first.rect.left, first.rect.right, Qt::blue).empty()) << "drawn in the link color";

    HostMouse mouse(*root);
    const Rect second = rich->Links()[1].rect;
    mouse.Move(second.left + 2, second.top + 5);
    // The hovered link is an index into Links(), not the id from the markup: 1 stands for the link
    // with id 8.
    EXPECT_EQ(rich->HoveredLink(), 1);
    EXPECT_FALSE(host.Repaints().empty()) << "hovering repaints the link";
    img = Render(*root, 200, 100);
    // The class lnk would give red on hover, so green shows that the link's own hover_color takes
    // precedence.
    EXPECT_FALSE(InkRows(img, second.left, second.right, Qt::green).empty()) << "its own hover color";
    rich->ApplyCursor();
    EXPECT_EQ(host.cursor, IDC_HAND);

    // Press on one link, release on the other: nothing is sent.
    mouse.Press(first.rect.left + 2, first.rect.top + 5);
    // A click counts only when press and release hit the same link, so this pair must leave the
    // parent's list empty. The next check of exactly one note depends on that.
    mouse.Release(second.left + 2, second.top + 5);
    EXPECT_TRUE(host.parentNotes.empty());
    mouse.Click(first.rect.left + 2, first.rect.top + 5);
    ASSERT_EQ(host.parentNotes.size(), 1u);
    EXPECT_EQ(host.parentNotes[0].code, BkNotifyClick);
    EXPECT_EQ(host.parentNotes[0].elementId, 7);
    EXPECT_STREQ(host.parentNotes[0].name, "richtext");
    EXPECT_EQ(host.parentNotes[0].hwndFrom, &host);
    EXPECT_EQ(host.parentIds[0], 1000);
    // y = 90 is still inside the element but below its text, so this leaves the link without
    // leaving the richtext.
    mouse.Move(1, 90);
    rich->ApplyCursor();
    EXPECT_EQ(host.cursor, IDC_ARROW);
    EXPECT_EQ(rich->HoveredLink(), -1);
    img = Render(*root, 200, 100);
    EXPECT_TRUE(InkRows(img, second.left, second.right, Qt::green).empty()) << "leaving restores the color";
    rich->SetAttribute("forcecursor", "1", false);
    // The mouse is still away from both links here, so only the attribute can produce the hand.
    rich->ApplyCursor();
    EXPECT_EQ(host.cursor, IDC_HAND) << "forcecursor: the hand everywhere";

    // Moved: laid out again at the new place.
    rich->SetAttribute("pos", "10,30," + std::to_string(10 + width) + ",130", false);
    // Placing drops the old link rectangles and the list stays empty until the next paint fills it
    // again.
    Layout(*root, 200, 200);
    EXPECT_TRUE(rich->Links().empty());
    Render(*root, 200, 200);
    ASSERT_EQ(rich->Links().size(), 2u);
    EXPECT_EQ(rich->Links()[0].rect.left, 10);
    // New top 30 plus one line spacing of 20.
    EXPECT_EQ(rich->Links()[0].rect.top, 50);
    // A second paint keeps the places of the first.
    Render(*root, 200, 200);
    const Rect again = rich->Links()[1].rect;
    Render(*root, 200, 200);
    EXPECT_EQ(rich->Links()[1].rect, again);
}

TEST_F(RichText, YaHeiAdjustmentLastsUntilTheNextPlacement) {
    // The font pool is shared by all tests and the fixture does not reset it, so the face is saved
    // here and put back at the end.
    BkFontPool& pool = BkFontPool::Instance();
    const std::wstring face = pool.FaceName();
    pool.SetDefaultFont(L"Microsoft YaHei", -12);
    LoadStyles(R"(<style><class name="rt" textmode="0"/></style>)");
    auto root = Build(R"(<dlg><richtext id="1" class="rt" pos="0,40,100,80">补丁</richtext>
                          <richtext id="2" class="rt" autoadjustyahei="0" pos="0,100,100,140">补丁</richtext></dlg>)");
    Render(*root, 200, 200);
    // The whole rectangle moves by 3, 40 to 37 and 80 to 77, so its height stays 40.
    EXPECT_EQ(Rich(*root, 1)->GetRect(), (Rect{0, 37, 100, 77})) << "moved up by 3d + 3 with d = 0";
    EXPECT_TRUE(Rich(*root, 1)->IsAdjusted());
    Render(*root, 200, 200);
    // A shift repeated on each paint would give 34 here.
    EXPECT_EQ(Rich(*root, 1)->GetRect(), (Rect{0, 37, 100, 77})) << "once";
    EXPECT_EQ(Rich(*root, 2)->GetRect(), (Rect{0, 100, 100, 140})) << "autoadjustyahei=0";
    // Placing recomputes the rectangle from pos and clears the adjusted flag, so the shift does
    // not build up over layouts.
    Layout(*root, 200, 200);
    EXPECT_EQ(Rich(*root, 1)->GetRect(), (Rect{0, 40, 100, 80})) << "restored by the placement";
    EXPECT_FALSE(Rich(*root, 1)->IsAdjusted());
    pool.SetDefaultFont(face, -12);
}

}  // namespace
