// The desktop harness itself: a missing tool is a failure, never a quiet skip; pictures
// compare within the tolerance and not beyond it.
#include <cstdlib>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/desktop.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

TEST(DesktopHarness, MissingToolFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(RequireTools({"no-such-tool-for-patchdesk"}), "required tool missing: no-such-tool-for-patchdesk");
    EXPECT_TRUE(RequireTools({"sh"}));
    EXPECT_EQ(RunTool({"no-such-tool-for-patchdesk"}).status, -1);
}

TEST(DesktopHarness, PicturesCompareWithinTheTolerance) {
    // Compared, not rewritten, also in a run that updates the reference pictures.
    const char* update = std::getenv("PATCHDESK_UPDATE_REFERENCES");
    const std::string saved = update ? update : "";
    unsetenv("PATCHDESK_UPDATE_REFERENCES");
    TempDir dir;
    auto make = [&](const std::string& name, const std::string& draw) {
        ASSERT_EQ(RunTool({"convert", "-size", "100x100", "xc:white", "-fill", "black", "-draw", draw, dir / name}).status, 0);
    };
    make("a.png", "rectangle 0,0 9,9");        // 100 black pixels
    make("b.png", "rectangle 0,0 9,10");       // 10 more
    make("c.png", "rectangle 0,0 49,49");
    EXPECT_EQ(Desktop::DifferingPixels(dir / "a.png", dir / "a.png"), 0);
    EXPECT_EQ(Desktop::DifferingPixels(dir / "a.png", dir / "b.png"), 10);
    EXPECT_TRUE(MatchesReference(dir / "b.png", dir / "a.png", 0.01));
    EXPECT_NONFATAL_FAILURE(MatchesReference(dir / "c.png", dir / "a.png", 0.01), "differs from");
    EXPECT_NONFATAL_FAILURE(MatchesReference(dir / "a.png", dir / "missing.png", 0.01), "no reference picture");
    if (update) setenv("PATCHDESK_UPDATE_REFERENCES", saved.c_str(), 1);
}

}  // namespace
