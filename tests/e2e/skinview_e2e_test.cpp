// skinview on the desktop: a layer of a resource folder as a live window that reports its
// clicks and ends with OK, and the same layer rendered to a PNG without a screen.
#include <gtest/gtest.h>

#include "e2e_fixture.h"

using namespace testsupport;

namespace {

class SkinView : public e2etest::DesktopTest {
protected:
    const std::string res_ = e2etest::SourceDir() + "/tests/e2e/res";
};

TEST_F(SkinView, LayerOpensAsALiveWindowAndOkEndsIt) {
    Launch({e2etest::Program("skinview"), "--resources", res_, "101"});
    auto window = WaitWindow("^预览$");
    ASSERT_NE(window, 0u);
    auto g = desktop_->GetGeometry(window);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, 360);
    EXPECT_EQ(g->height, 220);
    ASSERT_TRUE(desktop_->MoveTo(window, 300, 150));
    ExpectLooksLike(window, "skinview_101.png");
    // The OK text (id 1) lies at (16, 92)-(120, 122) in the layout.
    ASSERT_TRUE(desktop_->Click(window, 60, 105));
    EXPECT_EQ(program_->Wait(std::chrono::seconds(10)), 0);
    const std::string out = ReadFile(output_);
    EXPECT_NE(out.find("notify code=1 id=1 name=text\n"), std::string::npos) << out;
    EXPECT_NE(out.find("closed 1\n"), std::string::npos) << out;
}

TEST_F(SkinView, RendersALayerToPngWithoutAScreen) {
    const std::string png = dir_ / "101.png";
    ToolResult r = RunTool({e2etest::Program("skinview"), "--resources", res_, "--png", png, "101"},
                           {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(MatchesReference(png, e2etest::SourceDir() + "/tests/e2e/reference/skinview_101_offscreen.png"));

    EXPECT_EQ(RunTool({e2etest::Program("skinview"), "--resources", res_, "--png", png, "4242"},
                      {"QT_QPA_PLATFORM=offscreen"}).status, 2);
    EXPECT_EQ(RunTool({e2etest::Program("skinview"), "--png"}).status, 1);
    EXPECT_EQ(RunTool({e2etest::Program("skinview"), "--resources", res_, "--png", "/nonexistent/dir/x.png", "101"},
                      {"QT_QPA_PLATFORM=offscreen"}).status, 3);
}

}  // namespace
