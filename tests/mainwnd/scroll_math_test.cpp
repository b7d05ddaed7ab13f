// The thumb and offset arithmetic of the list's scroll bar.
#include <gtest/gtest.h>

#include "mainwnd/scroll_math.h"

using namespace mainwnd;

namespace {

TEST(ScrollMath, OffsetRange) {
    EXPECT_EQ(MaxScrollOffset(640, 300), 340);
    EXPECT_EQ(MaxScrollOffset(200, 300), 0);
    EXPECT_EQ(ClampScrollOffset(-5, 640, 300), 0);
    EXPECT_EQ(ClampScrollOffset(400, 640, 300), 340);
}

TEST(ScrollMath, ThumbSizeAndPlace) {
    // Track 300 for 600 shown 300 at a time: half the track, at the top, then at the bottom.
    EXPECT_EQ(ThumbFor(300, 600, 300, 0).height, 150);
    EXPECT_EQ(ThumbFor(300, 600, 300, 0).top, 0);
    EXPECT_EQ(ThumbFor(300, 600, 300, 300).top, 150);
    // A huge list keeps a thumb that can be grabbed.
    EXPECT_EQ(ThumbFor(300, 3'200'000, 300, 0).height, 20);
    EXPECT_EQ(ThumbFor(300, 3'200'000, 300, 3'200'000).top, 280);
    // Nothing to scroll: the thumb fills the track.
    EXPECT_EQ(ThumbFor(300, 200, 300, 0).height, 300);
}

TEST(ScrollMath, ThumbDragMapsBackToOffsets) {
    for (int pos : {0, 1, 77, 150, 299, 300}) {
        const Thumb t = ThumbFor(300, 600, 300, pos);
        EXPECT_NEAR(PosForThumbTop(300, 600, 300, t.top), pos, 1) << pos;
    }
    EXPECT_EQ(PosForThumbTop(300, 600, 300, -40), 0);
    EXPECT_EQ(PosForThumbTop(300, 600, 300, 1000), 300);
}

TEST(ScrollMath, BarWheelMoves95PixelsAgainstTheRotation) {
    EXPECT_EQ(PosAfterBarWheel(500, 1, 10000, 300), 405);   // rotated away: up
    EXPECT_EQ(PosAfterBarWheel(500, -2, 10000, 300), 690);  // towards the user: down
    EXPECT_EQ(PosAfterBarWheel(50, 1, 10000, 300), 0);
    EXPECT_EQ(PosAfterBarWheel(9690, -1, 10000, 300), 9700);
}

}  // namespace
