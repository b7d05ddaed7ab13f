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
    WheelAccumulator wheel;
    EXPECT_EQ(PosAfterBarWheel(500, 120, wheel, 10000, 300), 405);   // rotated away: up
    EXPECT_EQ(PosAfterBarWheel(500, -240, wheel, 10000, 300), 690);  // towards the user: down
    EXPECT_EQ(PosAfterBarWheel(50, 120, wheel, 10000, 300), 0);
    EXPECT_EQ(PosAfterBarWheel(9690, -120, wheel, 10000, 300), 9700);
}

TEST(ScrollMath, FractionsOfANotchAddUpToANotch) {
    struct Case {
        int delta;  // each event's delta
        int events;
        int pixelsPerNotch;
        int expected;  // pixels after all events
    } cases[] = {
        {12, 10, 60, 60},    // ten tenths of a notch: one notch
        {1, 120, 95, 95},    // the smallest deltas a touchpad sends: none is lost
        {-30, 4, 60, -60},   // the other way
        {40, 1, 60, 20},     // a third of a notch at once
        {7, 17, 60, 59},     // 119/120 of a notch: below a pixel is kept back, not rounded up
    };
    for (const Case& c : cases) {
        WheelAccumulator wheel;
        int pixels = 0;
        for (int i = 0; i < c.events; ++i) pixels += wheel.Pixels(c.delta, c.pixelsPerNotch);
        EXPECT_EQ(pixels, c.expected) << c.delta << " x" << c.events;
    }
    // Turning back drops the part of a pixel left from the other direction.
    WheelAccumulator wheel;
    EXPECT_EQ(wheel.Pixels(1, 60), 0);
    EXPECT_EQ(wheel.Pixels(-2, 60), -1);
}

}  // namespace
