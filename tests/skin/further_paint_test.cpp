// What the viewer's further kinds draw: a few probe pixels of each, and the shadow of
// "shadowtext" at its own alpha.
#include <gtest/gtest.h>

#include "skin/element/bk_xml.h"
#include "skin/listwnd/bk_control_creator_ex.h"
#include "skin_fixture.h"

using namespace skin;
using skintest::Hex;
using skintest::Near;

namespace {

const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255);

class FurtherPaint : public skintest::SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        // Nine parts of 4-pixel margins: red corners, green edges, a blue middle.
        QImage nine(12, 12, QImage::Format_ARGB32);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool midX = x >= 4 && x < 8, midY = y >= 4 && y < 8;
                nine.setPixelColor(x, y, midX && midY ? kBlue : (midX || midY) ? kGreen : kRed);
            }
        PutPicture(801, "png", nine);
        // Two images of 10 × 20: the first red above green, the second blue.
        QImage strip(20, 20, QImage::Format_ARGB32);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) strip.setPixelColor(x, y, x >= 10 ? kBlue : y < 10 ? kRed : kGreen);
        PutPicture(802, "png", strip);
        LoadSkins(R"(<skins><png name="nine" src="801"/><png name="strip" src="802" subwidth="10"/></skins>)");
        LoadStyles(R"(<style><class name="half" alphabg="128"/><class name="t" font="0004" crtext="ff0000"/></style>)");
    }
    // One element of a further kind in a 40 × 40 root, painted over `background`.
    QImage RenderOne(const std::string& element, QColor background = Qt::white, uint32_t state = 0) {
        auto doc = ParseXmlDocument("<dlg pos=\"0,0,-0,-0\">" + element + "</dlg>");
        EXPECT_TRUE(doc) << element;
        CBkDialog root;
        root.SetControlCreator(&creator_);
        root.LoadFromXml(doc->document_element());
        Layout(root, 40, 40);
        if (state) root.FindById(1)->ChangeState(state, 0);
        return Render(root, 40, 40, background).convertToFormat(QImage::Format_ARGB32);
    }
    CBkControlCreator creator_;
};

TEST_F(FurtherPaint, EachKindDrawsWhereAndHowItShould) {
    struct Probe {
        int x, y;
        QColor color;
        int tolerance;
    };
    struct Case {
        const char* element;
        std::vector<Probe> probes;
    } cases[] = {
        // Corners keep their size, edges and middle stretch.
        {R"(<expendimg pos="0,0,40,40" skin="nine" margin_left="4" margin_top="4" margin_right="4" margin_bottom="4"/>)",
         {{1, 1, kRed, 2}, {38, 38, kRed, 2}, {38, 1, kRed, 2}, {20, 1, kGreen, 2}, {1, 20, kGreen, 2},
          {20, 38, kGreen, 2}, {20, 20, kBlue, 2}, {6, 6, kBlue, 2}}},
        // Without margins the whole picture stretches; "skinalpha" blends it over the white.
        {R"(<expendimg pos="0,0,40,40" skin="nine" skinalpha="128"/>)",
         {{20, 20, QColor(127, 127, 255), 4}, {2, 2, QColor(255, 127, 127), 4}}},
        // The first image from 10 pixels down, cut (not scaled) to the smaller size …
        {R"(<imgex2 pos="0,0,40,40" skin="strip" topdraw="10"/>)",
         {{5, 5, kGreen, 2}, {5, 15, Qt::white, 0}, {15, 5, Qt::white, 0}}},
        {R"(<imgex2 pos="0,0,40,40" skin="strip"/>)", {{5, 5, kRed, 2}, {5, 15, kGreen, 2}, {15, 5, Qt::white, 0}}},
        // … or scaled over the whole element; "sub" picks the image.
        {R"(<imgex2 pos="0,0,40,40" skin="strip" topdraw="10" stretch="1"/>)",
         {{2, 2, kGreen, 2}, {37, 37, kGreen, 2}}},
        {R"(<imgex2 pos="0,0,40,40" skin="strip" sub="1" stretch="1"/>)", {{20, 20, kBlue, 2}}},
        // The diagonal, anti-aliased, in the text color at the style's background alpha.
        {R"(<hrex pos="0,0,40,40" crtext="ff0000"/>)",
         {{20, 20, kRed, 2}, {5, 5, kRed, 2}, {30, 10, Qt::white, 0},
          {10, 30, Qt::white, 0}}},
        {R"(<hrex class="half" pos="0,0,40,40" crtext="ff0000"/>)", {{20, 20, QColor(255, 127, 127), 4}}},
        {R"(<hrex pos="0,0,40,40"/>)", {{20, 20, Qt::white, 0}}},  // no color: nothing
        // Red stems (x 1-2 of each "I") over their shadow one pixel right and down.
        {R"(<shadowtext class="t" pos="0,0,40,40" normalshadow="1" crshaow="0000ff" crshadowalpha="255">IIII</shadowtext>)",
         {{2, 32, kRed, 2}, {3, 32, kBlue, 2}, {2, 37, kBlue, 2}, {20, 32, Qt::white, 0}}},
        {R"(<shadowtext class="t" pos="0,0,40,40" normalshadow="1" crshaow="0000ff" crshadowalpha="128">IIII</shadowtext>)",
         {{2, 32, kRed, 2}, {3, 32, QColor(127, 127, 255), 4}}},
        {R"(<shadowtext class="t" pos="0,0,40,40" crshaow="0000ff" crshadowalpha="255">IIII</shadowtext>)",
         {{2, 32, kRed, 2}, {3, 32, Qt::white, 0}}},
    };
    for (const Case& c : cases) {
        const QImage img = RenderOne(c.element);
        for (const Probe& p : c.probes)
            EXPECT_TRUE(Near(img.pixel(p.x, p.y), p.color, p.tolerance))
                << c.element << " at " << p.x << "," << p.y << ": " << Hex(img.pixel(p.x, p.y));
    }
}

TEST_F(FurtherPaint, ShadowTextDrawsItsShadowAtItsOwnAlpha) {
    struct Case {
        const char* attributes;
        uint32_t state;
        int shadowAlpha;  // 0: no shadow pixel at all
    } cases[] = {
        {R"(normalshadow="1" crshadowalpha="255")", 0, 255},
        {R"(normalshadow="1" crshadowalpha="96")", 0, 96},
        {R"(normalshadow="1")", 0, 0},  // the alpha defaults to 0
        {R"(normalshadow="1" crshadowalpha="400")", 0, 255},
        {R"(hovershadow="1" crshadowalpha="160")", BkStateHover, 160},
        {R"(hovershadow="1" crshadowalpha="160")", 0, 0},
    };
    for (const Case& c : cases) {
        const std::string element = std::string(R"(<shadowtext id="1" class="t" pos="0,0,40,40" crshaow="0000ff" )") +
                                    c.attributes + ">IIII</shadowtext>";
        const QImage img = RenderOne(element, Qt::transparent, c.state);
        // Shadow-only pixels are blue; the most opaque of them is fully covered.
        int maxAlpha = 0, red = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const QRgb p = img.pixel(x, y);
                if (qAlpha(p) > 0 && Near(p, kBlue, 8)) maxAlpha = std::max(maxAlpha, qAlpha(p));
                red += qAlpha(p) == 255 && Near(p, kRed, 2);
            }
        EXPECT_NEAR(maxAlpha, c.shadowAlpha, 2) << element;
        EXPECT_GT(red, 10) << "the text itself stays opaque: " << element;
    }
}

}  // namespace
