// Painting element trees: backgrounds from colors and skins, text colors resolved from
// the element, its style, its state and its containers; the YaHei adjustment; shadow and
// GDI+ text; and the paint context restoring exactly what it changed.
#include <gtest/gtest.h>

#include "skin/gfx/dc.h"
#include "skin/style/bk_font_pool.h"
#include "skin/style/element_paint.h"
#include "skin_fixture.h"

using namespace skin;
using skintest::Hex;
using skintest::Near;

namespace {

// The helpers measure text by its ink, as exact glyph shapes depend on the fonts installed. The
// default font belongs to a shared pool, so the fixture saves it before each test and puts it back
// afterwards; otherwise a test that changes it would affect those that follow.
class ElementPaint : public skintest::SkinTest {
protected:
    // Counts pixels of exactly the color in the rect.
    static int Count(const QImage& img, const Rect& r, QColor c, int tolerance = 0) {
        // With tolerance 0 only pixels at the full color count, which leaves out the blended edges
        // of smoothed glyphs.
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += Near(img.pixel(x, y), c, tolerance);
        return n;
    }
    // Rows that hold ink (pixels not white) in the rect.
    static std::pair<int, int> InkRows(const QImage& img, const Rect& r) {
        // Both rows are inclusive, and the result is {-1, -1} when there is no ink. Bottom is
        // simply overwritten by each later inked row. The tolerance of 40 ignores faint smoothing
        // at the edges of glyphs.
        int top = -1, bottom = -1;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (!Near(img.pixel(x, y), Qt::white, 40)) {
                    if (top < 0) top = y;
                    bottom = y;
                }
        return {top, bottom};
    }
    void SetUp() override {
        SkinTest::SetUp();
        face_ = BkFontPool::Instance().FaceName();
        height_ = BkFontPool::Instance().BaseHeight();
    }
    void TearDown() override {
        // Restored before the base class takes its environment down.
        BkFontPool::Instance().SetDefaultFont(face_, height_);
        SkinTest::TearDown();
    }
    std::wstring face_;
    int height_ = -12;
};

// Text 2 has a style without a color and must take blue from its container. Text 5 has a red of
// its own but sits in a disabled container, which overrides it.
TEST_F(ElementPaint, DisabledAndInheritedTextColors) {
    LoadStyles(R"(<style><class name="box" crtext="0000ff" font="0004"/><class name="plain" font="0004"/>
                         <class name="red" crtext="ff0000" crhover="00ff00" font="0004"/></style>)");
    auto root = BuildTree(R"(<dlg pos="0,0,-0,-0">
        <dlg id="1" class="box" pos="0,0,100,-0"><text id="2" class="plain" pos="0,0,-0,30">HHHH</text></dlg>
        <text id="3" class="red" pos="100,0,200,30">HHHH</text>
        <dlg id="4" pos="200,0,300,-0"><text id="5" class="red" pos="0,0,-0,30">HHHH</text></dlg>
      </dlg>)", 300, 30);
    // Both bits are set together to show which one wins. Later only the disabled bit is cleared,
    // so the hover color appears without hover being set again.
    root->FindById(3)->ChangeState(BkStateDisabled | BkStateHover, 0);
    root->FindById(4)->ChangeState(BkStateDisabled, 0);
    QImage img = Render(*root, 300, 30);
    EXPECT_GT(Count(img, {0, 0, 100, 30}, QColor(0, 0, 255)), 10) << "the container's color is inherited";
    EXPECT_GT(Count(img, {100, 0, 200, 30}, QColor(0xCC, 0xCC, 0xCC)), 10) << "disabled color, hover ignored";
    // The wide tolerance makes this a stricter check: even a green that is somewhat off would be
    // found.
    EXPECT_EQ(Count(img, {100, 0, 200, 30}, QColor(0, 255, 0), 40), 0);
    EXPECT_GT(Count(img, {200, 0, 300, 30}, QColor(0xCC, 0xCC, 0xCC)), 10) << "disabled through its container";

    root->FindById(3)->ChangeState(0, BkStateDisabled);
    QImage hover = Render(*root, 300, 30);
    EXPECT_GT(Count(hover, {100, 0, 200, 30}, QColor(0, 255, 0)), 10) << "hover color";
}

// The choice of background goes from the style's skin over the element's own color to the style's
// color. A skin that is named but not found still counts as the choice, so nothing is drawn in its
// place.
TEST_F(ElementPaint, BackgroundsFromColorsAndSkins) {
    // The up and down colors are equal in each state, so the face is flat and a single pixel is
    // enough to check it.
    LoadSkins(R"(<skins><button name="btn" bg="ff0000" border="0000ff" useborder="1" bgup="00ff00" bgdown="00ff00"
                           bguphover="ffff00" bgdownhover="ffff00"/></skins>)");
    LoadStyles(R"(<style><class name="bg" crbg="123456" crbghover="654321"/><class name="skinned" skin="btn" crbg="ffffff"/>
                         <class name="missing" skin="nope" crbg="ff00ff"/><class name="half" crbg="ff0000" bggdiplus="1" alphabg="128"/></style>)");
    auto root = BuildTree(R"(<dlg pos="0,0,-0,-0">
        <dlg id="1" class="bg" pos="0,0,20,20"/>
        <dlg id="2" class="bg" crbg="000080" pos="20,0,40,20"/>
        <dlg id="3" class="skinned" pos="40,0,60,20"/>
        <dlg id="4" class="missing" pos="60,0,80,20"/>
        <dlg id="5" class="half" pos="80,0,100,20"/>
      </dlg>)", 100, 20);
    // Rendered on black so that blending can be read directly: red at alpha 128 gives 255 × 128 /
    // 255 = 128 in the red channel, with a tolerance of 2 for rounding.
    QImage img = Render(*root, 100, 20, Qt::black);
    EXPECT_EQ(img.pixel(10, 10), qRgb(0x12, 0x34, 0x56));
    EXPECT_EQ(img.pixel(30, 10), qRgb(0, 0, 0x80)) << "the element's own color first";
    EXPECT_EQ(img.pixel(50, 10), qRgb(0, 255, 0)) << "a style skin instead of the color";
    EXPECT_EQ(img.pixel(40, 0), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(70, 10), qRgb(0, 0, 0)) << "a missing skin paints nothing at all";
    EXPECT_TRUE(Near(img.pixel(90, 10), QColor(128, 0, 0), 2)) << Hex(img.pixel(90, 10));

    // Only these two change state; the elements tell through RepaintsOnStateChange whether a
    // change can alter their look. Element 1 has a hover color and element 3 a skin, while element
    // 4 has neither a hover color nor a skin that exists.
    root->FindById(1)->ChangeState(BkStateHover, 0);
    root->FindById(3)->ChangeState(BkStateHover, 0);
    QImage hover = Render(*root, 100, 20, Qt::black);
    EXPECT_EQ(hover.pixel(10, 10), qRgb(0x65, 0x43, 0x21));
    EXPECT_EQ(hover.pixel(50, 10), qRgb(255, 255, 0)) << "the skin drawn in the element's state";
    EXPECT_TRUE(root->FindById(3)->RepaintsOnStateChange());
    EXPECT_TRUE(root->FindById(1)->RepaintsOnStateChange());
    EXPECT_FALSE(root->FindById(4)->RepaintsOnStateChange());
}

// The third child has the same rect as the first and comes later in order, so it would cover the
// red if hidden elements were drawn.
TEST_F(ElementPaint, OnlyElementsMeetingTheRegionAndVisibleArePainted) {
    LoadStyles(R"(<style><class name="a" crbg="ff0000"/><class name="b" crbg="00ff00"/></style>)");
    auto root = BuildTree(R"(<dlg pos="0,0,-0,-0"><dlg class="a" pos="0,0,10,10"/><dlg class="b" pos="20,0,30,10"/>
                              <dlg class="b" pos="0,0,10,10" show="0"/></dlg>)", 30, 10);
    QImage img(30, 10, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
        Dc dc(img);
        // The region covers x 20 to 24 and y 0 to 4, yet the probe at (25, 5) is expected to be
        // green: the region only selects elements, and a selected one is painted whole, without
        // clipping to it.
        QRegion region(QRect(20, 0, 5, 5));
        root->PaintIfDirty(dc, &region);
    }
    EXPECT_EQ(img.pixel(5, 5), qRgb(255, 255, 255)) << "outside the region: not painted";
    EXPECT_EQ(img.pixel(25, 5), qRgb(0, 255, 0));
    QImage all = Render(*root, 30, 10);
    EXPECT_EQ(all.pixel(5, 5), qRgb(255, 0, 0)) << "the hidden sibling is not drawn over it";
}

// Three texts share font and format. The first gets the adjustment, the second switches it off and
// serves as the reference, and the third leaves the adjustment on but forbids enlarging its
// 4-pixel rect.
TEST_F(ElementPaint, YaHeiAdjustmentMovesBottomAlignedTextUp) {
    LoadStyles(R"(<style><class name="t" textmode="8028" font="0100" crtext="000000"/>
                         <class name="off" textmode="8028" font="0100" crtext="000000" yhresizedisable="1"/></style>)");
    auto build = [&] {
        return BuildTree(R"(<dlg pos="0,0,-0,-0"><text class="t" pos="0,0,100,40">HHHH</text>
                                                 <text class="off" pos="100,0,200,40">HHHH</text>
                                                 <text class="t" autofixtextrect="0" pos="200,30,300,34">HHHH</text></dlg>)",
                         300, 60);
    };
    // Set before the tree is built and painted, so all three texts see the YaHei name. The base
    // height of 12 also enters the minimum rect height used below.
    BkFontPool::Instance().SetDefaultFont(L"Microsoft YaHei", -12);
    auto root = build();
    QImage img = Render(*root, 300, 60);
    auto adjusted = InkRows(img, {0, 0, 100, 60});
    auto plain = InkRows(img, {100, 0, 200, 60});
    // Without ink the row would be -1 and the difference below would mean nothing.
    ASSERT_GE(adjusted.second, 0);
    // Compared with the reference text instead of a fixed row, so the result does not depend on
    // the metrics of the face that is really used.
    EXPECT_EQ(plain.second - adjusted.second, 4) << "moved up by 2 × 1 + 2";
    // Without the fix the 4-pixel rect moved up clips all but a sliver; with it the rect grows
    // to at least 12 + 3 + 4 pixels.
    auto unfixed = InkRows(img, {200, 0, 300, 60});
    // The difference is between inclusive rows, so at most six rows may hold ink. A text clipped
    // away completely gives 0 and passes too.
    EXPECT_LT(unfixed.second - unfixed.first, 6);
}

TEST_F(ElementPaint, ShadowAndGdiplusText) {
    LoadStyles(R"(<style><class name="sh" shadow="1" crtext="ff0000" font="0004" textmode="20"/>
                         <class name="gp" gdiplus="1" crtext="000000" font="0004" textmode="20"/></style>)");
    auto root = BuildTree(R"(<dlg pos="0,0,-0,-0"><text class="sh" pos="0,0,100,30">IIII</text>
                              <text class="gp" alphatxt="255" pos="100,0,200,30">IIII</text></dlg>)", 200, 30);
    QImage img = Render(*root, 200, 30);
    EXPECT_GT(Count(img, {0, 0, 100, 30}, QColor(1, 1, 1), 10), 5) << "shadow in 0x010101";
    EXPECT_GT(Count(img, {0, 0, 100, 30}, QColor(255, 0, 0), 10), 5);

    // Repeated on a transparent image, because on the opaque white one every pixel has alpha 255
    // and the text's own alpha cannot be read back.
    QImage clear(200, 30, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    {
        Dc dc(clear);
        root->PaintIfDirty(dc, nullptr);
    }
    int maxAlpha = 0;
    // The scan starts at x 100 to leave out the shadowed text in the left half.
    for (int y = 0; y < 30; ++y)
        for (int x = 100; x < 200; ++x) maxAlpha = std::max(maxAlpha, qAlpha(clear.pixel(x, y)));
    EXPECT_EQ(maxAlpha, 254) << "alphatxt 255 is drawn with 254";
}

// The first text takes its alignment from textmodeex although its textmode is 0; the second has no
// textmodeex, so its alignment comes from textmode.
TEST_F(ElementPaint, GdiplusTextFollowsTheExtendedFormat) {
    LoadStyles(R"(<style><class name="right" gdiplus="1" crtext="000000" textmode="0" textmodeex="0a"/>
                         <class name="centre" gdiplus="1" crtext="000000" textmode="25"/></style>)");
    auto root = BuildTree(R"(<dlg pos="0,0,-0,-0"><text class="right" pos="0,0,200,40">MM</text>
                              <text class="centre" pos="0,40,200,80">MM</text></dlg>)", 200, 80);
    QImage img = Render(*root, 200, 80);
    auto cols = [&](int top, int bottom) {
        // Starts with an empty span, l 200 and r -1, which any inked column narrows to its own
        // position.
        int l = 200, r = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 200; ++x)
                if (!Near(img.pixel(x, y), Qt::white, 40)) l = std::min(l, x), r = std::max(r, x);
        return std::pair{l, r};
    };
    auto [rl, rr] = cols(0, 40);
    EXPECT_GT(rl, 150) << "far (right) alignment";
    // This also catches missing text, since InkRows then returns -1; the column check before it
    // would accept the initial 200.
    EXPECT_GT(InkRows(img, {0, 0, 200, 40}).second, 30) << "far (bottom) alignment";
    auto [cl, cr] = cols(40, 80);
    // The centre of the 200-pixel width is 100; the margin of 4 covers the uneven space beside the
    // glyphs.
    EXPECT_NEAR((cl + cr) / 2, 100, 4) << "DT_CENTER centres GDI+ text";
    auto rows = InkRows(img, {0, 40, 200, 80});
    // The element spans rows 40 to 80, so its middle is 60. The margin is larger here because
    // capitals have no descenders and their ink sits off the middle of the text line.
    EXPECT_NEAR((rows.first + rows.second) / 2, 60, 6) << "DT_VCENTER centres it vertically";
}

// BeginTextPaint notes in the context what it changed and EndTextPaint puts back only that, so
// calls must come in pairs on the same Dc and context.
TEST_F(ElementPaint, PaintContextRestoresExactlyWhatChanged) {
    LoadStyles(R"(<style><class name="s" crtext="ff0000" skin="x"/></style>)");
    auto root = BuildTree(R"(<dlg pos="0,0,-0,-0"><text id="1" class="s" pos="0,0,10,10">a</text>
                              <text id="2" pos="0,0,10,10">a</text></dlg>)", 10, 10);
    QImage img(10, 10, QImage::Format_ARGB32_Premultiplied);
    Dc dc(img);
    // Unusual values on purpose, so that a restored setting can be told from a default one.
    dc.SetTextColor(Rgb(1, 1, 1));
    dc.SetBkColor(Rgb(2, 2, 2));
    dc.SetBkMode(OPAQUE);
    HFont before = dc.CurrentFont();
    BkPaintContext ctx;
    BeginTextPaint(dc, *root->FindById(1), ctx);
    EXPECT_EQ(dc.GetTextColor(), Rgb(255, 0, 0));
    // Naming a skin in the style is enough for this; the test itself loads no skin called x.
    EXPECT_EQ(dc.GetBkMode(), TRANSPARENT) << "a skinned style draws text transparently";
    EXPECT_EQ(dc.CurrentFont(), BkFontPool::Instance().Get(0));
    EndTextPaint(dc, ctx);
    EXPECT_EQ(dc.GetTextColor(), Rgb(1, 1, 1));
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(dc.CurrentFont(), before);

    // The same context is used again, so BeginTextPaint has to reset the flags left by the first
    // pair.
    BeginTextPaint(dc, *root->FindById(2), ctx);
    EXPECT_FALSE(ctx.textColorChanged) << "no color of its own: the inherited one stays";
    EXPECT_FALSE(ctx.bkColorChanged);
    // Changed between the two calls by someone else. A blind restore would bring back (1, 1, 1)
    // here.
    dc.SetTextColor(Rgb(3, 3, 3));
    EndTextPaint(dc, ctx);
    EXPECT_EQ(dc.GetTextColor(), Rgb(3, 3, 3)) << "nothing restored that was not changed";
}

}  // namespace
