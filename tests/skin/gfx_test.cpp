// The device context: GDI state with save/restore, fills and frames, lines, gradients,
// picture copies and DrawText with its flags — checked by the pixels they leave.
#include <gtest/gtest.h>

#include "skin/gfx/dc.h"
#include "skin/style/bk_font_pool.h"
#include "skin_fixture.h"

using namespace skin;
using skintest::Hex;
using skintest::Near;

namespace {

// Filled at once because a new QImage has undefined pixels.
QImage Canvas(int w, int h, QColor c = Qt::white) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
    return img;
}

// Bounding box of the pixels that differ from `background`; empty rect when none.
Rect InkBox(const QImage& img, QColor background = Qt::white) {
    // Starts inside out, left and top at the far edges and right and bottom at 0, so the first
    // differing pixel sets all four sides. A single one at (3,4) gives {3,4,4,5}, as right and
    // bottom are exclusive.
    Rect box{img.width(), img.height(), 0, 0};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!Near(img.pixel(x, y), background, 8)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box.IsEmpty() ? Rect{} : box;
}

TEST(Dc, StateSaveRestore) {
    QImage img = Canvas(10, 10);
    Dc dc(img);
    HFont bold = BkFontPool::Instance().Get(4);
    dc.SetTextColor(Rgb(1, 2, 3));
    // The level saved here has text color (1,2,3), the default font and background mode, and no
    // clip; the checks after the restore look for just that.
    int level = dc.SaveDC();
    EXPECT_EQ(dc.SetTextColor(Rgb(9, 9, 9)), Rgb(1, 2, 3));
    dc.SelectFont(bold);
    dc.SetBkMode(TRANSPARENT);
    dc.SelectClipRect({0, 0, 2, 2});
    // A second, nested save whose level is not kept: restoring the outer one must discard it as
    // well.
    dc.SaveDC();
    dc.SetBkColor(Rgb(7, 7, 7));
    dc.RestoreDC(level);  // pops both levels
    EXPECT_EQ(dc.GetTextColor(), Rgb(1, 2, 3));
    EXPECT_NE(dc.CurrentFont(), bold);
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_FALSE(dc.HasClip());
    // Covers the whole image; with the 2 × 2 clip still on, pixel (9,9) would stay white.
    dc.FillSolidRect({0, 0, 10, 10}, Rgb(0, 0, 255));
    EXPECT_EQ(img.pixel(9, 9), qRgb(0, 0, 255)) << "the clip went with the restore";
}

TEST(Dc, FillsFramesAndClip) {
    QImage img = Canvas(20, 20);
    {
        Dc dc(img);
        // Right and bottom are exclusive, so the frame runs through pixels 2 to 11.
        dc.FrameRect({2, 2, 12, 12}, Rgb(255, 0, 0));
        dc.SelectClipRect({0, 0, 15, 20});
        // Asks for columns 14 to 19, but the clip ends before 15, which leaves column 14.
        dc.FillSolidRect({14, 0, 20, 4}, Rgb(0, 255, 0));
    }
    EXPECT_EQ(img.pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(11, 11), qRgb(255, 0, 0)) << "right and bottom edges are inside";
    EXPECT_EQ(img.pixel(12, 12), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(5, 5), qRgb(255, 255, 255)) << "a frame does not fill";
    EXPECT_EQ(img.pixel(14, 0), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(15, 0), qRgb(255, 255, 255)) << "clipped";
}

TEST(Dc, LineLeavesOutItsEndPointAndPenStyles) {
    QImage img = Canvas(20, 5);
    {
        Dc dc(img);
        // From 0 to 10 paints pixels 0 to 9, as a GDI line does.
        dc.DrawLine(0, 1, 10, 1, {PS_SOLID, 1, Rgb(0, 0, 0)});
        dc.DrawLine(0, 3, 20, 3, {PS_DOT, 1, Rgb(0, 0, 0)});
    }
    EXPECT_EQ(img.pixel(0, 1), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(9, 1), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(10, 1), qRgb(255, 255, 255));
    // Counts the white pixels along the dotted line; a solid one would give 0.
    int gaps = 0;
    for (int x = 0; x < 19; ++x) gaps += img.pixel(x, 3) == qRgb(255, 255, 255);
    EXPECT_GT(gaps, 3) << "a dotted pen leaves gaps";
}

TEST(Dc, GradientRunsFromFirstToLastPixel) {
    // With 101 rows, row y has y/101 of the way behind it: row 50 gives 200 × 50/101 ≈ 99 for red,
    // and row 100 gives 198, one step short of the end color.
    QImage img = Canvas(4, 101);
    {
        Dc dc(img);
        dc.GradientFill({0, 0, 4, 101}, Rgb(0, 0, 0), Rgb(200, 100, 0), true);
    }
    EXPECT_TRUE(Near(img.pixel(1, 0), QColor(0, 0, 0), 3)) << Hex(img.pixel(1, 0));
    EXPECT_TRUE(Near(img.pixel(1, 50), QColor(99, 50, 0), 3)) << Hex(img.pixel(1, 50));
    EXPECT_TRUE(Near(img.pixel(1, 100), QColor(198, 99, 0), 4)) << Hex(img.pixel(1, 100));
}

TEST(Dc, PictureCopies) {
    QImage src(4, 1, QImage::Format_ARGB32);
    src.setPixel(0, 0, qRgba(255, 0, 255, 255));  // key color
    src.setPixel(1, 0, qRgba(0, 0, 255, 255));
    src.setPixel(2, 0, qRgba(255, 0, 0, 128));     // half transparent red
    src.setPixel(3, 0, qRgba(0, 255, 0, 255));
    // AlphaBlend is given this premultiplied copy, the other two calls the picture with straight
    // alpha.
    QImage pm = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    QImage img = Canvas(8, 4, Qt::black);
    {
        Dc dc(img);
        // Each copy goes to a row of its own, 0 to 3, so the results do not mix.
        dc.TransparentBlt({0, 0, 2, 1}, src, {0, 0, 2, 1}, Rgb(255, 0, 255));
        dc.AlphaBlend({0, 1, 4, 2}, pm, {0, 0, 4, 1}, 255, true);
        // The constant alpha applies on top of the pixel's own: opaque green at 128 over black
        // gives about 128.
        dc.AlphaBlend({0, 2, 4, 3}, pm, {0, 0, 4, 1}, 128, true);
        // Source pixels 2 and 3 spread over eight columns, four each, so the green one covers
        // columns 4 to 7.
        dc.StretchBlt({0, 3, 8, 4}, src, {2, 0, 4, 1}, false);
    }
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0)) << "key color left out";
    EXPECT_EQ(img.pixel(1, 0), qRgb(0, 0, 255));
    // Red with alpha 128 over black: 255 × 128/255 = 128.
    EXPECT_TRUE(Near(img.pixel(2, 1), QColor(128, 0, 0), 2)) << Hex(img.pixel(2, 1));
    EXPECT_TRUE(Near(img.pixel(3, 2), QColor(0, 128, 0), 2)) << Hex(img.pixel(3, 2));
    EXPECT_TRUE(Near(img.pixel(6, 3), QColor(0, 255, 0), 1)) << "stretched twice as wide";
    EXPECT_TRUE(Near(img.pixel(7, 3), QColor(0, 255, 0), 1));
}

TEST(Dc, DrawTextPlacementFlags) {
    struct Case {
        uint32_t format;
        const char* what;
        bool right, bottom, centerX, centerY;
    };
    const Case cases[] = {
        {DT_SINGLELINE, "top left", false, false, false, false},
        {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, "bottom right", true, true, false, false},
        {DT_SINGLELINE | DT_CENTER | DT_VCENTER, "centred", false, false, true, true},
    };
    // Each case gets a fresh canvas, so the ink box measures that case's text alone.
    for (const Case& c : cases) {
        QImage img = Canvas(200, 60);
        {
            Dc dc(img);
            dc.SelectFont(BkFontPool::Instance().Get(0));
            dc.SetBkMode(TRANSPARENT);
            Rect r{0, 0, 200, 60};
            dc.DrawText(L"WWWW", r, c.format);
        }
        Rect ink = InkBox(img);
        ASSERT_FALSE(ink.IsEmpty()) << c.what;
        // Comparing two booleans checks both ways: ink must touch the left edge when neither right
        // nor centred is asked for, and must stay off it otherwise.
        EXPECT_EQ(ink.left < 10, !c.right && !c.centerX) << c.what;
        EXPECT_EQ(ink.right > 190, c.right) << c.what;
        EXPECT_EQ(ink.bottom > 50, c.bottom) << c.what;
        if (c.centerX) {
            EXPECT_NEAR((ink.left + ink.right) / 2, 100, 4) << c.what;
        }
        if (c.centerY) {
            EXPECT_NEAR((ink.top + ink.bottom) / 2, 30, 6) << c.what;
        }
    }
}

TEST(Dc, DrawTextCalcRectWordBreakAndEllipsis) {
    HFont font = BkFontPool::Instance().Get(0);
    // An empty rectangle away from the origin: its size afterwards can come only from the
    // measuring, and its left side must not move.
    Rect one{10, 10, 10, 10};
    // h, the height of one line, is the unit for the line counts below.
    int h = CalcTextRect(L"Hello", font, one, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_GT(one.Width(), 10);
    EXPECT_EQ(one.Height(), h);
    EXPECT_EQ(one.left, 10);

    // Wide enough for one word and 4 pixels more, so a second "Hello" does not fit and three words
    // need three lines.
    Rect wrapped{0, 0, one.Width() + 4, 0};
    CalcTextRect(L"Hello Hello Hello", font, wrapped, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(wrapped.Height(), 3 * h) << "three lines";
    Rect lines{0, 0, 1000, 0};
    // "\r\n" counts as one break and a lone "\n" as another, which makes three lines.
    CalcTextRect(L"a\r\nb\nc", font, lines, DT_CALCRECT);
    EXPECT_EQ(lines.Height(), 3 * h);
    Rect single{0, 0, 1000, 0};
    // The same text with DT_SINGLELINE: the breaks no longer start new lines.
    CalcTextRect(L"a\r\nb\nc", font, single, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(single.Height(), h);

    // Ellipses keep the text inside the rectangle; without them it runs over (and is clipped).
    Rect narrow{0, 0, 60, 0};
    CalcTextRect(L"A rather long line of text", font, narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_LE(narrow.Width(), 60);
    Rect path{0, 0, 90, 0};
    CalcTextRect(L"C:\\folder\\another\\file.txt", font, path, DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_CALCRECT);
    EXPECT_LE(path.Width(), 90);
    Rect over{0, 0, 60, 0};
    // The counterpart to the ellipsis case: same text, same 60 pixels, but the measured width
    // grows past them.
    CalcTextRect(L"A rather long line of text", font, over, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_GT(over.Width(), 60);

    // Eight ampersands collapse to four when prefixes are handled and stay eight with DT_NOPREFIX,
    // hence the factor of 2.
    Rect prefix{0, 0, 1000, 0}, noPrefix{0, 0, 1000, 0};
    CalcTextRect(L"&&&&&&&&", font, prefix, DT_SINGLELINE | DT_CALCRECT);
    CalcTextRect(L"&&&&&&&&", font, noPrefix, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    EXPECT_NEAR(prefix.Width() * 2, noPrefix.Width(), 2) << "&& shows one &";
}

TEST(Dc, ShadowTextAndOpaqueBackground) {
    QImage img = Canvas(100, 30);
    {
        Dc dc(img);
        dc.SelectFont(BkFontPool::Instance().Get(4));
        Rect r{0, 0, 100, 30};
        // Red text over a blue shadow moved by 2 pixels each way; finding both colors shows that
        // neither hides the other entirely.
        dc.DrawShadowText(L"IIII", r, DT_SINGLELINE, Rgb(255, 0, 0), Rgb(0, 0, 255), 2, 2);
    }
    bool red = false, blue = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
            red = red || Near(img.pixel(x, y), QColor(255, 0, 0), 10);
            blue = blue || Near(img.pixel(x, y), QColor(0, 0, 255), 10);
        }
    EXPECT_TRUE(red && blue) << "text over its shadow";

    QImage op = Canvas(100, 30);
    {
        Dc dc(op);
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(Rgb(0, 255, 0));
        Rect r{0, 0, 100, 30};
        // One letter's cell starts at the corner and ends well before x = 90, so the first probe
        // must be green and the second still white.
        dc.DrawText(L"x", r, DT_SINGLELINE);
    }
    EXPECT_EQ(op.pixel(0, 0), qRgb(0, 255, 0)) << "opaque mode fills the text cell";
    EXPECT_EQ(op.pixel(90, 0), qRgb(255, 255, 255));
}

TEST(Dc, GdiplusStringAlignmentLineLimitAndAlpha) {
    HFont font = BkFontPool::Instance().Get(0);
    // Starts transparent, so the alpha left in a pixel is the alpha the text was drawn with.
    QImage img(120, 60, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        Dc dc(img);
        StringFormat sf;
        sf.align = StringAlign::Far;
        sf.lineAlign = StringAlign::Far;
        // 254 rather than 255: a drawing that ignored the color's alpha would leave 255 and be
        // noticed.
        dc.DrawString(L"MM", font, QRectF(0, 0, 120, 60), sf, QColor(0, 0, 0, 254));
    }
    // The same inside-out start as InkBox, but ink is judged here by alpha, as there is no
    // background color to compare with.
    Rect ink{120, 60, 0, 0};
    int maxAlpha = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x) {
            int a = qAlpha(img.pixel(x, y));
            maxAlpha = std::max(maxAlpha, a);
            if (a > 0) ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1), std::max(ink.bottom, y + 1)};
        }
    EXPECT_GT(ink.left, 80);
    EXPECT_GT(ink.bottom, 45);
    EXPECT_EQ(maxAlpha, 254);

    // Line limit: a box one and a half lines high shows one line of a two-line text.
    QSizeF line = Dc::MeasureString(L"MM", font, QSizeF(0, 0), StringFormat{});
    StringFormat limited;
    limited.lineLimit = true;
    QImage two = Canvas(120, 60);
    {
        Dc dc(two);
        // The box has room for one and a half lines. Without the limit the upper half of the
        // second line could show; with it the ink must end within the first.
        dc.DrawString(L"MM\nMM", font, QRectF(0, 0, 120, line.height() * 1.5), limited, Qt::black);
    }
    EXPECT_LT(InkBox(two).bottom, line.height() + 1);
}

TEST(Dc, ClipPathAndRotation) {
    QImage img = Canvas(40, 40);
    {
        Dc dc(img);
        QPainterPath circle;
        circle.addEllipse(QRectF(0, 0, 40, 40));
        // The circle has its center at (20,20) and radius 20. Pixel (1,1) is about 26 away from
        // the center and so stays white although the fill covers the whole square.
        dc.SetClipPath(circle);
        dc.FillSolidRect({0, 0, 40, 40}, Rgb(0, 0, 0));
    }
    EXPECT_EQ(img.pixel(20, 20), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(1, 1), qRgb(255, 255, 255));

    QImage rot = Canvas(40, 40);
    {
        Dc dc(rot);
        // A quarter turn clockwise about the center takes (x,y) to (40-y,x), so rows 0 to 10 land
        // on columns 30 to 40: (35,20) is black, and (20,5), inside the unturned band, is white.
        dc.RotateAt(90, QPointF(20, 20));
        dc.FillSolidRect({0, 0, 40, 10}, Rgb(0, 0, 0));  // top band turns into the right band
        dc.ResetTransform();
    }
    EXPECT_EQ(rot.pixel(35, 20), qRgb(0, 0, 0));
    EXPECT_EQ(rot.pixel(20, 5), qRgb(255, 255, 255));
}

}  // namespace
