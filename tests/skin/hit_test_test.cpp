// Hit testing: later siblings win, floating children lie above, transparent and hidden
// children let the click through, "onlydrawchild" containers are hit as one element.
#include <gtest/gtest.h>

#include "skin/element/bk_handle_map.h"
#include "skin_fixture.h"

using namespace skin;

namespace {

// Builds one 200 by 200 tree, asks its root for the element at a list of points and compares ids.
// ElementAtPoint returns a handle, which IdAt resolves through the shared BkHandleMap, so a wrong
// hit appears in the failure as a readable id.
class HitTest : public skintest::SkinTest {
protected:
    // Gives -1 when nothing was hit and -2 when a handle came back that the map cannot resolve, so
    // the ids in the tree must stay positive.
    int IdAt(CBkDialog& root, int x, int y) {
        BkElementHandle h = root.ElementAtPoint(x, y, 0);
        if (!h) return -1;
        CBkWindow* e = BkHandleMap::Instance().Lookup(h);
        return e ? e->Id() : -2;
    }
};

TEST_F(HitTest, OverlapsTransparencyFloatingAndHidden) {
    auto root = BuildTree(R"(<dlg id="100" pos="0,0,-0,-0">
        <dlg id="1" pos="0,0,100,100"/>
        <dlg id="2" pos="50,50,150,150"/>
        <dlg id="3" pos="120,120,200,200" transparent="1"/>
        <text id="4" float="1" width="30" height="30">x</text>
        <dlg id="5" pos="0,0,40,40"/>
        <dlg id="6" pos="160,0,200,40" show="0"/>
        <dlg id="7" pos="0,160,60,200"><dlg id="71" pos="0,0,30,-0"/></dlg>
        <dlg id="8" pos="100,160,160,200" onlydrawchild="1"><dlg id="81" pos="0,0,-0,-0"/></dlg>
      </dlg>)", 200, 200);
    // The points depend on the rectangles and sibling order above: (10, 10) lies in both 4 and the
    // later 5, while (35, 35) is past 4's 30 pixels but within 5's 40.
    const struct {
        int x, y, id;
        const char* why;
    } cases[] = {
        {75, 75, 2, "the later of two overlapping siblings"},
        {25, 75, 1, "only the first lies there"},
        {10, 10, 4, "a floating child lies above a later non-floating one"},
        {35, 35, 5, "outside the floating one"},
        {130, 130, 2, "a transparent child lets the point through to what lies below"},
        {180, 180, 100, "... or to the container"},
        {170, 10, 100, "hidden children are not hit"},
        {10, 170, 71, "nested containers hit their children"},
        {45, 170, 7, "and themselves where no child is"},
        {120, 170, 8, "onlydrawchild: hit as one element"},
        {-1, 10, -1, "outside the root"},
    };
    for (const auto& c : cases) EXPECT_EQ(IdAt(*root, c.x, c.y), c.id) << c.why;
}

}  // namespace
