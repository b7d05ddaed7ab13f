// The "pos" layout: four-value corners, two-value anchors with measured sizes, fallback
// counts, width/height modes, container margins and run-time pos changes.
#include <gtest/gtest.h>

#include "skin/gfx/dc.h"
#include "skin/style/bk_font_pool.h"
#include "skin_fixture.h"

using namespace skin;

namespace {

// Lays out small trees in areas of known size and compares each element's rectangle with numbers
// worked out by hand. Expected text sizes come from TextSize, which measures with the same library
// at run time, so the results do not depend on the fonts installed. Elements are fetched by id
// through ById, and their rectangles are in the root's coordinates, not their parent's.
class PosLayout : public skintest::SkinTest {
protected:
    static CBkWindow* ById(CBkDialog& root, int id) {
        CBkWindow* e = root.FindById(id);
        EXPECT_NE(e, nullptr) << "id " << id;
        return e;
    }
    // DT_CALCRECT makes the call fit the rectangle to the text, so the empty one passed in comes
    // back with the measured width and height.
    static Size TextSize(const wchar_t* text) {
        Rect r{0, 0, 0, 0};
        CalcTextRect(text, BkFontPool::Instance().Get(0), r, DT_SINGLELINE | DT_CALCRECT);
        return {r.Width(), r.Height()};
    }
};

TEST_F(PosLayout, ExamplesInASixHundredByFourHundredArea) {
    auto root = BuildTree(R"(<dlg pos="0,0,-0,-0">
        <dlg id="1" pos="1,50,599,-40"/>
        <text id="2" pos="-42,3">ab</text>
        <text id="3" pos="10,20,30" width="50" height="20">ab</text>
        <text id="4" width="full" height="20">ab</text>
        <text id="5">ab</text>
        <dlg id="6" pos="|-50,10,|50,30"/>
        <text id="7" pos="5,6" width="70" height="9" float="1">ab</text>
        <text id="8" width="-1" height="33">ab</text>
      </dlg>)", 600, 400);
    const Size ab = TextSize(L"ab");
    // A zero width would turn the measured rectangles below into empty ones that prove nothing, so
    // the test stops here.
    ASSERT_GT(ab.cx, 0);
    EXPECT_EQ(root->GetRect(), (Rect{0, 0, 600, 400}));
    // Plain values count from the left or top and negative ones from the far edge: the bottom is
    // 400 - 40 = 360, while 599 is taken as it stands.
    EXPECT_EQ(ById(*root, 1)->GetRect(), (Rect{1, 50, 599, 360}));
    EXPECT_EQ(ById(*root, 2)->GetRect(), (Rect{558, 3, 558 + ab.cx, 3 + ab.cy})) << "left edge at right - 42";
    EXPECT_EQ(ById(*root, 3)->GetRect(), (Rect{10, 20, 60, 40})) << "three values: corner kept, size from attributes";
    // Three values are no usable count, so it is stored as 0 and the size comes from the
    // attributes: 10 + 50 = 60 and 20 + 20 = 40.
    EXPECT_EQ(ById(*root, 3)->Pos().count, 0);
    EXPECT_EQ(ById(*root, 4)->GetRect(), (Rect{0, 0, 600, 20}));
    EXPECT_EQ(ById(*root, 5)->GetRect(), (Rect{0, 0, ab.cx, ab.cy})) << "measured size";
    // A bar counts from the middle of the area: 600 / 2 = 300, so the edges are 300 - 50 and 300 +
    // 50.
    EXPECT_EQ(ById(*root, 6)->GetRect(), (Rect{250, 10, 350, 30})) << "centred, 100 wide";
    EXPECT_EQ(ById(*root, 7)->GetRect(), (Rect{5, 6, 5 + ab.cx, 6 + ab.cy})) << "with pos, width/height are not read";
    EXPECT_FALSE(ById(*root, 7)->IsFloating()) << "nor is float";
    EXPECT_EQ(ById(*root, 8)->GetRect(), (Rect{0, 0, ab.cx, 33})) << "negative width is auto";
}

TEST_F(PosLayout, ContainerMarginsShrinkTheArea) {
    LoadStyles(R"(<style><class name="pad" x-margin="7" y-margin="3"/><class name="both" margin="5"/></style>)");
    auto root = BuildTree(R"(<dlg pos="0,0,-0,-0">
        <dlg id="1" class="pad" pos="10,10,-10,-10"><dlg id="2" pos="0,0,-0,-0"/></dlg>
        <dlg id="3" class="both" pos="0,0,100,100"><dlg id="4" pos="0,0,-0,-0"/></dlg>
      </dlg>)", 300, 200);
    // Margins leave the container's own rectangle alone and shrink only what its children get: 10
    // + 7 = 17 and 290 - 7 = 283 across, 10 + 3 = 13 and 190 - 3 = 187 down.
    EXPECT_EQ(ById(*root, 1)->GetRect(), (Rect{10, 10, 290, 190}));
    EXPECT_EQ(ById(*root, 2)->GetRect(), (Rect{17, 13, 283, 187}));
    EXPECT_EQ(ById(*root, 4)->GetRect(), (Rect{5, 5, 95, 95}));
}

TEST_F(PosLayout, RelayoutAndRunTimePosChange) {
    auto root = BuildTree(R"(<dlg pos="0,0,-0,-0"><dlg id="1" pos="0,-30,-0,-0"><dlg id="2" pos="|-5,0,|5,-0"/></dlg></dlg>)",
                          200, 100);
    // The top is 100 - 30 = 70; -0 means the far edge itself, unlike 0.
    EXPECT_EQ(ById(*root, 1)->GetRect(), (Rect{0, 70, 200, 100}));
    EXPECT_EQ(ById(*root, 2)->GetRect(), (Rect{95, 70, 105, 100}));
    Layout(*root, 400, 300);
    EXPECT_EQ(ById(*root, 1)->GetRect(), (Rect{0, 270, 400, 300}));
    EXPECT_EQ(ById(*root, 2)->GetRect(), (Rect{195, 270, 205, 300}));

    // No Layout call follows, so setting the attribute must itself place the element and its
    // children again. The middle of 10 to 50 is 30, which puts child 2 at 25 to 35.
    ById(*root, 1)->SetAttribute("pos", "10,10,50,50", false);
    EXPECT_EQ(ById(*root, 1)->GetRect(), (Rect{10, 10, 50, 50})) << "the parent placed it again";
    EXPECT_EQ(ById(*root, 2)->GetRect(), (Rect{25, 10, 35, 50})) << "and its children with it";
}

TEST_F(PosLayout, WordBreakTextMeasuresSeveralLines) {
    LoadStyles(R"(<style><class name="wrap" textmode="10"/></style>)");
    auto root = BuildTree(R"(<dlg pos="0,0,-0,-0"><text id="1" class="wrap" pos="0,0">word word word word</text></dlg>)",
                          TextSize(L"word").cx + 6, 300);
    // The area is one word plus 6 pixels wide, too narrow for two, so each of the four words takes
    // a line of its own.
    EXPECT_EQ(ById(*root, 1)->GetRect().Height(), 4 * TextSize(L"word").cy);
}

}  // namespace
