// The list window under the viewer's host: its scroll bar's thumb dragged with the mouse
// events the window gets, past the list's edges and released outside it.
#include <string>

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "skin/listwnd/bk_control_creator_ex.h"
#include "skin/listwnd/bk_list_wnd.h"
#include "skin/listwnd/bk_scroll_bar_wnd.h"

using namespace skin;
using namespace hosttest;

namespace {

class ListDrag : public HostTest {};

TEST_F(ListDrag, TheThumbFollowsTheHeldMouseAndStopsAtTheRelease) {
    // Eight rows of 40 in a list of 200 × 100: positions 0-220, a thumb of 31 on 100 pixels.
    std::string layer = R"(<layer><body><listwnd id="50" pos="0,0,200,100">)";
    for (int i = 0; i < 8; ++i) layer += R"(<listitem height="40" crbg="FFFFFF"/>)";
    layer += "</listwnd></body></layer>";
    CBkControlCreator creator;
    CBkDialogView view(BkHostOptions::Viewer());
    view.SetControlCreator(&creator);
    view.resize(300, 200);
    ASSERT_TRUE(view.LoadLayer(layer));
    view.show();
    view.ShowTrees();
    auto* list = dynamic_cast<CBkListWnd*>(view.FindElement(50));
    ASSERT_NE(list, nullptr);

    Press(&view, {194, 10});
    Move(&view, {194, 33}, Qt::LeftButton);
    EXPECT_EQ(list->ScrollPosition(), 73);
    Move(&view, {260, 150}, Qt::LeftButton);  // past the list's corner
    EXPECT_EQ(list->ScrollPosition(), 220);
    Move(&view, {260, 40}, Qt::LeftButton);
    EXPECT_EQ(list->ScrollPosition(), 96);
    Release(&view, {260, 40});
    Move(&view, {194, 90});
    EXPECT_EQ(list->ScrollPosition(), 96) << "released outside: the thumb is let go";

    // The thumb is drawn where it went (30-61), in the hover look while the mouse is over the bar.
    const QImage image = view.Render().convertToFormat(QImage::Format_ARGB32);
    const int thumb = qGray(image.pixel(194, 45)), track = qGray(image.pixel(194, 10));
    EXPECT_EQ(track, 255);
    EXPECT_NEAR(thumb, 255 - 100, 4) << "ARGB 100,0,0,0 over white";
    Move(&view, {100, 90});
    EXPECT_NEAR(qGray(view.Render().convertToFormat(QImage::Format_ARGB32).pixel(194, 45)), 255 - 50, 4);
}

}  // namespace
