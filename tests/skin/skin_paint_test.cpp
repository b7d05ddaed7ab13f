// Every skin kind painted into an image and checked pixel by pixel.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "skin/gfx/dc.h"
#include "skin/skins/bk_image_pools.h"
#include "skin/skins/bk_skin_registry.h"
#include "skin_fixture.h"

using namespace skin;
using skintest::Hex;
using skintest::Near;

namespace {

class SkinPaint : public skintest::SkinTest {
protected:
    // Looks the skin up by name on every call and paints it on a fresh background. The image may
    // be larger than the rect, which lets tests check that nothing is painted outside. An unknown
    // name is recorded as a failure and leaves the plain background.
    QImage Draw(const std::string& name, Rect rect, int state, int w, int h, QColor bg = Qt::white) {
        QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
        img.fill(bg);
        CBkSkinBase* s = BkSkinRegistry::Instance().Get(name);
        EXPECT_NE(s, nullptr) << name;
        if (s) {
            Dc dc(img);
            s->Draw(dc, rect, state);
        }
        return img;
    }
};

TEST_F(SkinPaint, ButtonGradientAndBorderByState) {
    LoadSkins(R"(<skins><button name="b" bg="ff0000" border="0000ff" bgup="000000" bgdown="c8c8c8"
                        bguphover="00ff00" bgdownhover="00ff00" bguppush="ffff00" bgdownpush="ffff00"/>
                        <button name="plain" useborder="0" bgup="101010" bgdown="101010"/></skins>)");
    // A height of 102 leaves 98 gradient rows, y = 2 to 99, after one row of border and one of
    // fill at each end. Over 0 to 200, row 51 gives 49/98 · 200 = 100 and row 99 gives 97/98 ·
    // 200, about 198.
    QImage normal = Draw("b", {0, 0, 20, 102}, 0, 20, 102);
    EXPECT_EQ(normal.pixel(0, 0), qRgb(0, 0, 255)) << "border";
    EXPECT_EQ(normal.pixel(19, 101), qRgb(0, 0, 255));
    EXPECT_EQ(normal.pixel(1, 1), qRgb(255, 0, 0)) << "fill between border and gradient";
    EXPECT_TRUE(Near(normal.pixel(10, 2), QColor(0, 0, 0), 3)) << Hex(normal.pixel(10, 2));
    EXPECT_TRUE(Near(normal.pixel(10, 51), QColor(100, 100, 100), 4)) << Hex(normal.pixel(10, 51));
    EXPECT_TRUE(Near(normal.pixel(10, 99), QColor(198, 198, 198), 4)) << Hex(normal.pixel(10, 99));

    // Both ends of the hover and push gradients have the same color, so the middle pixel needs no
    // tolerance.
    EXPECT_EQ(Draw("b", {0, 0, 20, 20}, BkStateHover, 20, 20).pixel(10, 10), qRgb(0, 255, 0));
    EXPECT_EQ(Draw("b", {0, 0, 20, 20}, BkStateHover | BkStatePushDown, 20, 20).pixel(10, 10), qRgb(255, 255, 0))
        << "pressed wins over hover";
    // Hover is set as well, to show that the disabled bit overrides it: red is the plain bg, not
    // the green hover gradient.
    QImage disabled = Draw("b", {0, 0, 20, 20}, BkStateDisabled | BkStateHover, 20, 20);
    EXPECT_EQ(disabled.pixel(10, 10), qRgb(255, 0, 0)) << "disabled: fill and border only";
    EXPECT_EQ(disabled.pixel(0, 10), qRgb(0, 0, 255));
    QImage plain = Draw("plain", {0, 0, 10, 10}, 0, 10, 10);
    EXPECT_EQ(plain.pixel(0, 0), qRgb(16, 16, 16)) << "without border the gradient covers all";
}

TEST_F(SkinPaint, PngThreePartStretchAndCut) {
    // Edge columns red and blue, the middle columns 1..8 each its own gray.
    QImage pic(10, 4, QImage::Format_ARGB32);
    // The gray of a middle column is 20 times its x, so a painted pixel tells which source column
    // it came from.
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 4; ++y)
            pic.setPixelColor(x, y, x == 0 ? QColor(255, 0, 0) : x == 9 ? QColor(0, 0, 255) : QColor(x * 20, x * 20, x * 20));
    PutPicture(600, "png", pic);
    LoadSkins(R"(<skins><png name="bar" src="600" margin_left="1" margin_right="1"/></skins>)");

    // Between the one-pixel margins, 38 target columns are filled from 8 source columns. The rect
    // is 10 high while the picture has only 4 rows.
    QImage wide = Draw("bar", {0, 0, 40, 10}, 0, 40, 10);
    EXPECT_EQ(wide.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(wide.pixel(39, 0), qRgb(0, 0, 255));
    EXPECT_EQ(wide.pixel(1, 0), qRgb(20, 20, 20)) << "middle starts with source column 1";
    EXPECT_EQ(wide.pixel(38, 0), qRgb(160, 160, 160)) << "and ends with column 8, stretched";
    EXPECT_EQ(wide.pixel(20, 3), wide.pixel(20, 0));
    EXPECT_EQ(wide.pixel(20, 4), qRgb(255, 255, 255)) << "not stretched vertically beyond the picture";

    // Only 4 columns remain between the margins for 8 source columns. The skin takes the first
    // four, 20 to 80; squeezing would have mixed in later ones.
    QImage narrow = Draw("bar", {0, 0, 6, 4}, 0, 6, 4);
    EXPECT_EQ(narrow.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(narrow.pixel(5, 0), qRgb(0, 0, 255));
    for (int x = 1; x <= 4; ++x)
        EXPECT_EQ(narrow.pixel(x, 0), qRgb(x * 20, x * 20, x * 20)) << "cut, not squeezed, at " << x;
}

TEST_F(SkinPaint, PngStateStripModuloAndFlip) {
    // Four images of 16 × 8 side by side, 64 pixels wide in all.
    PutPicture(601, "png", skintest::StripImage(16, 8, {Qt::red, Qt::green, Qt::blue, Qt::black}));
    LoadSkins(R"(<skins><png name="strip" src="601" subwidth="16"/><png name="flipped" src="601" flip="1"/></skins>)");
    EXPECT_EQ(BkSkinRegistry::Instance().Get("strip")->GetSize(), (Size{16, 8}));
    EXPECT_FALSE(BkSkinRegistry::Instance().Get("strip")->IgnoresState());
    // The state is taken modulo the number of images: 5 mod 4 = 1, the green one. Drawn at (2, 2)
    // it ends before (18, 10), although the rect is much larger.
    QImage s5 = Draw("strip", {2, 2, 100, 100}, 5, 40, 20);
    EXPECT_EQ(s5.pixel(2, 2), qRgb(0, 255, 0)) << "state 5 shows image 1 of 4";
    EXPECT_EQ(s5.pixel(17, 9), qRgb(0, 255, 0));
    EXPECT_EQ(s5.pixel(18, 9), qRgb(255, 255, 255)) << "natural size only";
    // The strip is 64 wide: x = 56 lies in the fourth image, columns 48 to 63, and x = 66 is past
    // the end.
    QImage whole = Draw("strip", {0, 0, 70, 8}, -1, 70, 8);
    EXPECT_EQ(whole.pixel(8, 4), qRgb(255, 0, 0)) << "state -1 draws the whole strip";
    EXPECT_EQ(whole.pixel(56, 4), qRgb(0, 0, 0));
    EXPECT_EQ(whole.pixel(66, 4), qRgb(255, 255, 255));
    QImage hover = Draw("strip", {0, 0, 16, 8}, BkStateHover, 16, 8);
    EXPECT_EQ(hover.pixel(8, 4), qRgb(0, 255, 0)) << "hover is the second slice";
    // This skin has no subwidth, so state 0 paints the whole picture. Mirroring brings the black
    // last image to the left edge.
    QImage flipped = Draw("flipped", {0, 0, 64, 8}, 0, 64, 8);
    EXPECT_EQ(flipped.pixel(0, 0), qRgb(0, 0, 0)) << "mirrored left-right";
    EXPECT_EQ(flipped.pixel(63, 0), qRgb(255, 0, 0));
}

TEST_F(SkinPaint, PngPerPixelAlpha) {
    PutPicture(602, "png", skintest::SolidImage(4, 4, QColor(255, 0, 0, 128)));
    LoadSkins(R"(<skins><png name="half" src="602"/></skins>)");
    // On black, half-transparent red gives 255 · 128/255 = 128.
    QImage img = Draw("half", {0, 0, 4, 4}, 0, 4, 4, Qt::black);
    EXPECT_TRUE(Near(img.pixel(1, 1), QColor(128, 0, 0), 2)) << Hex(img.pixel(1, 1));
}

TEST_F(SkinPaint, ImgFrameMiddlePartAndAll) {
    // 5 × 5 frame picture: corners black, edges blue, centre ignored (1-pixel lines at 2).
    QImage pic(5, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            // Column 2 and row 2 are the stretchable lines between the 2-pixel corners. Pixels off
            // both are corner, pixels on one of them are edge, and only (2, 2) is green, so green
            // in the output would mean the centre was painted.
            bool edgeX = x != 2, edgeY = y != 2;
            pic.setPixelColor(x, y, edgeX && edgeY ? QColor(0, 0, 0) : edgeX || edgeY ? QColor(0, 0, 255) : QColor(0, 255, 0));
        }
    PutPicture(70, "bmp", pic);
    LoadSkins(R"(<skins><imgframe name="mid" src="70" left="2" top="2" part="middle" crbg="ff0000"/>
                        <imgframe name="all" src="70" left="2" top="2"/>
                        <imgframe name="bad" src="70" left="2" top="2" part="diagonal"/></skins>)");
    // With borders two pixels wide, the inside spans columns 2 to 17. Both of these are checked,
    // so a border that is too wide or a fill that is too narrow shows up.
    QImage mid = Draw("mid", {0, 0, 20, 20}, 0, 20, 20);
    EXPECT_EQ(mid.pixel(0, 0), qRgb(0, 0, 255)) << "left border from the top, no corner";
    EXPECT_EQ(mid.pixel(1, 19), qRgb(0, 0, 255));
    EXPECT_EQ(mid.pixel(19, 10), qRgb(0, 0, 255));
    EXPECT_EQ(mid.pixel(10, 0), qRgb(255, 0, 0)) << "no top border; the inside is filled";
    EXPECT_EQ(mid.pixel(2, 10), qRgb(255, 0, 0));
    EXPECT_EQ(mid.pixel(17, 10), qRgb(255, 0, 0));

    // No crbg here, so the background has to show through the middle.
    QImage all = Draw("all", {0, 0, 20, 20}, 0, 20, 20);
    EXPECT_EQ(all.pixel(0, 0), qRgb(0, 0, 0)) << "corner";
    EXPECT_EQ(all.pixel(19, 19), qRgb(0, 0, 0));
    EXPECT_EQ(all.pixel(10, 0), qRgb(0, 0, 255)) << "top border stretched";
    EXPECT_EQ(all.pixel(10, 10), qRgb(255, 255, 255)) << "no fill without crbg";
    QImage bad = Draw("bad", {0, 0, 20, 20}, 0, 20, 20);
    EXPECT_EQ(bad.pixel(10, 19), qRgb(0, 0, 255)) << "an unknown part keeps all borders";
}

TEST_F(SkinPaint, GradationDirectionsAndSize) {
    LoadSkins(R"(<skins><gradation name="v" from="000000" to="c8c8c8" direction="vert" size="0"/>
                        <gradation name="h" from="000000" to="ff0000" size="10"/></skins>)");
    // Size 0 spreads the blend over the whole rect of 101 rows, 10 to 110. The last row is 100/101
    // of the way to 200, about 198. Ten spare rows below the rect show the clipping.
    QImage v = Draw("v", {0, 10, 4, 111}, 0, 4, 121);
    EXPECT_TRUE(Near(v.pixel(1, 10), QColor(0, 0, 0), 3)) << Hex(v.pixel(1, 10));
    EXPECT_TRUE(Near(v.pixel(1, 110), QColor(198, 198, 198), 4)) << "whole height: " << Hex(v.pixel(1, 110));
    EXPECT_EQ(v.pixel(1, 111), qRgb(255, 255, 255)) << "clipped to the rect";
    // No direction is given, and the blend runs from left to right. It ends after size = 10
    // columns, and the rest of the 50 is solid.
    QImage h = Draw("h", {0, 0, 50, 4}, 0, 50, 4);
    EXPECT_TRUE(Near(h.pixel(0, 0), QColor(0, 0, 0), 3));
    EXPECT_EQ(h.pixel(30, 0), qRgb(255, 0, 0)) << "after the first 10 pixels: the end color";
}

TEST_F(SkinPaint, ImageListModesAndHorizontalExtend) {
    // The middle image is magenta, the color that mask mode leaves out, so drawing it as state 1
    // must leave the background untouched.
    QImage strip = skintest::StripImage(4, 4, {Qt::red, QColor(255, 0, 255), Qt::blue});
    PutPicture(80, "bmp", strip.convertToFormat(QImage::Format_RGB32));
    LoadSkins(R"(<skins><imglst name="masked" src="80" subwidth="4" mode="mask"/>
                        <imglst name="alpha" src="80" subwidth="4" mode="alpha" stretch-x="8" stretch-y="8"/>
                        <imglst name="stretched" src="80" subwidth="4" stretch-x="8" stretch-y="8"/>
                        <imglst name="whole" src="80"/>
                        <imglst name="stretchwhole" src="80" stretch-x="6" stretch-y="2"/>
                        <imghorzex name="hz" src="80" subwidth="4" left="1"/></skins>)");
    EXPECT_EQ(Draw("masked", {0, 0, 4, 4}, 1, 4, 4).pixel(1, 1), qRgb(255, 255, 255)) << "mask color left out";
    EXPECT_EQ(Draw("masked", {0, 0, 4, 4}, 2, 4, 4).pixel(1, 1), qRgb(0, 0, 255));
    QImage none = Draw("alpha", {0, 0, 8, 8}, 0, 8, 8);
    EXPECT_EQ(none.pixel(4, 4), qRgb(255, 255, 255)) << "alpha with stretch sizes draws nothing";
    // The slice is stretched to 8 × 8 whatever the rect, so (7, 7) is its last pixel. GetSize
    // reports the stretched size too.
    QImage st = Draw("stretched", {0, 0, 10, 10}, 2, 10, 10);
    EXPECT_EQ(st.pixel(7, 7), qRgb(0, 0, 255));
    EXPECT_EQ(BkSkinRegistry::Instance().Get("stretched")->GetSize(), (Size{8, 8}));
    EXPECT_EQ(Draw("whole", {0, 0, 12, 4}, -1, 12, 4).pixel(9, 1), qRgb(0, 0, 255)) << "state -1: the whole bitmap";
    // Unlike a png skin, an image list without a subwidth paints nothing for state 0; only state
    // -1 shows the whole bitmap.
    EXPECT_EQ(Draw("whole", {0, 0, 12, 4}, 0, 12, 4).pixel(1, 1), qRgb(255, 255, 255))
        << "no strip and a real state: nothing";
    // Twelve columns are squeezed into six, so the last two, 4 and 5, come from the blue image.
    EXPECT_EQ(Draw("stretchwhole", {0, 0, 6, 2}, -1, 6, 2).pixel(5, 1), qRgb(0, 0, 255)) << "whole strip squeezed";
    EXPECT_EQ(Draw("stretchwhole", {0, 0, 6, 2}, 0, 6, 2).pixel(0, 0), qRgb(255, 255, 255))
        << "no slice width: a real state draws nothing";
    // The three checks fall on the left end, the extended middle and the right end, which must all
    // come from the same image.
    QImage hz = Draw("hz", {0, 0, 30, 4}, BkStatePushDown, 30, 4);
    EXPECT_EQ(hz.pixel(0, 0), qRgb(0, 0, 255)) << "pressed → image 2";
    EXPECT_EQ(hz.pixel(15, 0), qRgb(0, 0, 255));
    EXPECT_EQ(hz.pixel(29, 0), qRgb(0, 0, 255));
    // The width is 0 because this kind fills whatever width the rect has; only the height comes
    // from the picture.
    EXPECT_EQ(BkSkinRegistry::Instance().Get("hz")->GetSize(), (Size{0, 4}));
}

TEST_F(SkinPaint, ImageListAlphaBlendsOnly32BitBitmaps) {
    // Image 0 is half transparent and image 1 is opaque, so one file covers blending and plain
    // drawing.
    PutBmp32(81, skintest::StripImage(2, 2, {QColor(255, 0, 0, 128), QColor(0, 0, 255, 255)}));
    PutPicture(82, "bmp", skintest::SolidImage(4, 2, Qt::red, QImage::Format_RGB888));
    LoadSkins(R"(<skins><imglst name="a32" src="81" subwidth="2" mode="alpha"/>
                        <imglst name="a24" src="82" subwidth="2" mode="alpha"/>
                        <imglst name="copy32" src="81" subwidth="2"/></skins>)");
    // Red at alpha 128 over black gives 128; the plain copy below yields the full 255 from the
    // same pixel.
    QImage half = Draw("a32", {0, 0, 2, 2}, 0, 2, 2, Qt::black);
    EXPECT_TRUE(Near(half.pixel(0, 0), QColor(128, 0, 0), 2)) << Hex(half.pixel(0, 0));
    EXPECT_EQ(Draw("a32", {0, 0, 2, 2}, 1, 2, 2, Qt::black).pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(Draw("a24", {0, 0, 2, 2}, 0, 2, 2, Qt::black).pixel(0, 0), qRgb(0, 0, 0))
        << "a bitmap without alpha draws nothing in alpha mode";
    EXPECT_EQ(Draw("copy32", {0, 0, 2, 2}, 0, 2, 2, Qt::black).pixel(0, 0), qRgb(255, 0, 0))
        << "a plain copy shows the colors whatever the alpha byte";
}

TEST_F(SkinPaint, NormalSkinsPreferTheFileAndTakeTheirAlpha) {
    testsupport::TempDir program;
    // Points the skin pool at a folder that lives only as long as this test, hence the call at the
    // end that sets it back to the module folder.
    BkSkinPool::Instance().SetProgramFolder(program.wpath());
    // The file is green and the picture with the same skin's id is red, so the painted color tells
    // which source was used.
    ASSERT_TRUE(skintest::SolidImage(4, 4, Qt::green).save(QString::fromStdString(program / "pic.png")));
    PutPicture(610, "png", skintest::SolidImage(4, 4, Qt::red));
    testsupport::WriteFile(program / "data/skin/skincfg.ini", "");
    platform::MakeSureDirectoryPathExists(program.wpath() + L"data/skin/x");
    testsupport::WriteFile(program / "data/skin/skincfg.ini", "[alpha]\nbg=0\n");
    // Skins may be defined before their pictures exist: 611 to 613 are written after this call and
    // are still found when the skins are drawn.
    LoadSkins(R"(<skins><skinpng name="file" src="610" file="pic.png"/>
                        <skinpng name="res" src="611"/>
                        <skinpng name="keyed" src="612" extern_alpha_key="bg"/>
                        <skinjpg name="jpg" src="613" alpha="255"/></skins>)");
    EXPECT_EQ(Draw("file", {0, 0, 4, 4}, 0, 4, 4).pixel(1, 1), qRgb(0, 255, 0)) << "the file, not the resource";

    PutPicture(611, "png", skintest::SolidImage(4, 4, Qt::red));
    PutPicture(612, "png", skintest::SolidImage(4, 4, Qt::red));
    EXPECT_EQ(Draw("res", {0, 0, 4, 4}, 0, 4, 4).pixel(1, 1), qRgb(255, 0, 0));
    // The key bg selects the line bg=0 in the alpha section, so the red picture is fully
    // transparent and white remains.
    EXPECT_EQ(Draw("keyed", {0, 0, 4, 4}, 0, 4, 4).pixel(1, 1), qRgb(255, 255, 255)) << "alpha 0 from skincfg.ini";
    PutPicture(613, "jpg", skintest::SolidImage(8, 8, Qt::blue, QImage::Format_RGB32));
    // JPEG is lossy, so even a solid color needs some tolerance.
    EXPECT_TRUE(Near(Draw("jpg", {0, 0, 8, 8}, 0, 8, 8).pixel(4, 4), QColor(0, 0, 255), 8));
    BkSkinPool::Instance().SetProgramFolder(platform::ModuleDir());
}

TEST_F(SkinPaint, JpgThreePartsAndMissingPictures) {
    // Blocks of 8 pixels keep JPEG's colour smearing away from the checked pixels.
    QImage pic(24, 8, QImage::Format_RGB32);
    for (int x = 0; x < 24; ++x)
        for (int y = 0; y < 8; ++y) pic.setPixelColor(x, y, x < 8 ? Qt::red : x >= 16 ? Qt::blue : Qt::green);
    PutPicture(620, "jpg", pic);
    LoadSkins(R"(<skins><jpg name="j" src="620" margin_left="8" margin_right="8"/><png name="gone" src="9999"/></skins>)");
    // The margins take columns 0 to 7 and 52 to 59, and the middle stretches over the 44 between.
    // Unlike the png kind, the picture of 8 rows also stretches to the rect's 10, which the check
    // at y = 9 shows.
    QImage img = Draw("j", {0, 0, 60, 10}, 0, 60, 10);
    EXPECT_TRUE(Near(img.pixel(2, 9), QColor(255, 0, 0), 40)) << "as tall as the rect: " << Hex(img.pixel(0, 9));
    EXPECT_TRUE(Near(img.pixel(30, 5), QColor(0, 255, 0), 40)) << Hex(img.pixel(30, 5));
    EXPECT_TRUE(Near(img.pixel(57, 0), QColor(0, 0, 255), 40)) << Hex(img.pixel(57, 0));

    // A skin whose picture cannot be found is still registered: it has size 0 × 0 and paints
    // nothing.
    CBkSkinBase* gone = BkSkinRegistry::Instance().Get("gone");
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->GetSize(), (Size{0, 0}));
    EXPECT_EQ(Draw("gone", {0, 0, 4, 4}, 0, 4, 4).pixel(1, 1), qRgb(255, 255, 255));
    PutPicture(9999, "png", skintest::SolidImage(3, 3, Qt::red));
    // Asks the registry again rather than the old pointer, because the lookup is what picks up a
    // picture that has appeared since.
    EXPECT_EQ(BkSkinRegistry::Instance().Get("gone")->GetSize(), (Size{3, 3})) << "prepared again at the next lookup";
}

TEST_F(SkinPaint, ExtraPictureOperations) {
    // The picture is 4 × 2: columns 0 and 1 red, 2 and 3 blue.
    PutPicture(630, "png", skintest::StripImage(2, 2, {Qt::red, Qt::blue}));
    LoadSkins(R"(<skins><png name="p" src="630"/></skins>)");
    CBkSkinBase* p = BkSkinRegistry::Instance().Get("p");
    QImage img(12, 12, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
        // The five operations paint separate areas of one image, so a wrong result can be traced
        // to one call.
        Dc dc(img);
        // In a 9 × 3 rect two tiles fit across and one down. Column 8 and row 2 stay white, and x
        // = 4 is the red start of the second tile.
        p->DrawTiled(dc, {0, 0, 9, 3});       // two whole tiles of 4 × 2
        // The first rect is the target and the second the part of the picture: here its red half,
        // whose gray is 0.30 · 255, about 76.
        p->DrawPartGray(dc, {0, 4, 2, 6}, {0, 0, 2, 2});
        p->DrawMirrored(dc, {0, 8, 4, 10});
        // The source rect is the blue half: 0.11 · 255 gives 28.
        p->DrawPartWithAttributes(dc, {6, 4, 8, 6}, {2, 0, 4, 2}, {255, true});
        p->DrawPartAlpha(dc, {8, 8, 10, 10}, {0, 0, 2, 2}, 0);
    }
    EXPECT_EQ(img.pixel(4, 0), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(8, 0), qRgb(255, 255, 255)) << "whole tiles only";
    EXPECT_EQ(img.pixel(1, 2), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(0, 4), qRgb(76, 76, 76)) << "gray = 30% of red";
    EXPECT_EQ(img.pixel(0, 8), qRgb(0, 0, 255)) << "mirrored";
    EXPECT_EQ(img.pixel(6, 4), qRgb(28, 28, 28)) << "gray through the attributes: 11% of blue";
    EXPECT_EQ(img.pixel(8, 8), qRgb(255, 255, 255)) << "alpha 0 draws nothing";
}

}  // namespace
