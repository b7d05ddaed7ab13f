// The control kinds against a fake host: what each builds from XML, draws in its states,
// how it reacts to the mouse and what it tells the host.
#include <gtest/gtest.h>

#include "fake_host.h"
#include "skin/controls/bk_box_button.h"
#include "skin/controls/bk_picture_handles.h"
#include "skin/controls/bk_progress.h"
#include "skin/controls/bk_slider.h"
#include "skin/controls/bk_tab_ctrl.h"
#include "skin/element/bk_xml.h"
#include "skin/gfx/dc.h"
#include "skin_fixture.h"

using namespace skin;
using skintest::FakeHost;
using skintest::HostMouse;

namespace {

// Any two of these differ by 255 in at least one channel, so a comparison with a small tolerance
// cannot take one for another.
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kYellow(255, 255, 0);

// Each test builds its trees with Build and reads the results either from rendered pixels or from
// what the shared host recorded. The host keeps collecting over all trees and clicks of a test, so
// tests that count notes or repaints clear it first or count from the start.
class Controls : public skintest::SkinTest {
protected:
    // The base SetUp runs first, because the pictures and skins are put into the environment it
    // prepares.
    void SetUp() override {
        SkinTest::SetUp();
        // The order of the strip is what the tests rely on: image 0 normal (red), 1 hover (green),
        // 2 pressed, checked or selected (blue), 3 disabled (yellow). Picture 702 stops after the
        // third, so tab3 has no disabled image.
        PutPicture(701, "png", skintest::StripImage(20, 10, {kRed, kGreen, kBlue, kYellow}));
        PutPicture(702, "png", skintest::StripImage(40, 20, {kRed, kGreen, kBlue}));
        // The subwidth cuts the strips: four images of 20 × 10 for btn4 and three of 40 × 20 for
        // tab3. Measured sizes and sample points further down depend on these numbers.
        LoadSkins(R"(<skins><png name="btn4" src="701" subwidth="20"/><png name="tab3" src="702" subwidth="40"/></skins>)");
    }
    // Builds a laid-out tree from XML whose outer tag becomes the root. The host is attached
    // before loading and layout, so whatever elements report while they are being placed already
    // reaches it; RealWindowFollowsItsElement reads such reports right after Build returns. The
    // caller owns the tree.
    std::unique_ptr<CBkDialog> Build(const std::string& xml, int w = 200, int h = 100) {
        auto doc = ParseXmlDocument(xml);
        EXPECT_TRUE(doc) << xml;
        auto root = std::make_unique<CBkDialog>();
        root->AttachHost(&host);
        root->LoadFromXml(doc->document_element());
        // Set after loading, so it overrides a pos given on the outer tag. An end coordinate of -0
        // means the far edge of the container.
        root->SetAttribute("pos", "0,0,-0,-0", true);  // a root fills the host, as the host places it
        Layout(*root, w, h);
        return root;
    }
    // Gives null both for an id that is not in the tree and for an element of another kind, so a
    // successful lookup also confirms the class that was built.
    template <class T>
    T* Find(CBkDialog& root, int id) {
        return dynamic_cast<T*>(root.FindById(id));
    }
    // Pixels darker than mid-gray inside the rect.
    static int DarkPixels(const QImage& img, const Rect& r) {
        // Right and bottom are exclusive. The rect is in image pixels, which equal logical
        // coordinates only at device pixel ratio 1; DrawsAtDevicePixelRatioTwo passes doubled
        // values.
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += qGray(img.pixel(x, y)) < 128;
        return n;
    }
    // Trees keep a pointer to this object. They are locals of the test body and so are destroyed
    // before it, which must stay so if a tree is ever moved into the fixture.
    FakeHost host;
};

// Checks the mapping from tag to class and the size each kind reports on its own. Kinds that take
// their size from a skin show the size of one image of the strip, not of the whole strip: 20 × 10
// for btn4.
TEST_F(Controls, EveryTagBuildsItsKindWithItsDefaults) {
    struct Case {
        const char* xml;
        const char* name;
        // Box kinds add the gap before the text even when there is none: a check is 13 + 4 = 17
        // wide, a radio 13 + 2 = 15, and the customradio with a box of 9 and spacing 1 is 10 wide
        // and 9 high.
        Size size;  // measured without text: the kind's own defaults show here
    } cases[] = {
        {"<text/>", "text", {0, 0}},
        {"<button/>", "button", {0, 0}},
        {"<link/>", "link", {0, 0}},
        {"<img skin=\"btn4\"/>", "img", {20, 10}},
        {"<imgbtn skin=\"btn4\"/>", "imgbtn", {20, 10}},
        {"<imgbg cx=\"7\" cy=\"9\"/>", "imgbg", {7, 9}},
        {"<scrollimg cx=\"5\" cy=\"6\"/>", "scrollimg", {5, 6}},
        {"<progress posskin=\"btn4\"/>", "progress", {0, 10}},
        {"<progressex/>", "progressex", {0, 0}},
        {"<skinbtn skin=\"btn4\"/>", "skinbtn", {20, 10}},
        {"<realwnd/>", "realwnd", {0, 0}},
        {"<realwnd2/>", "realwnd2", {0, 0}},
        {"<hr/>", "hr", {0, 0}},
        {"<check/>", "check", {13 + 4, 13}},
        {"<radio/>", "radio", {13 + 2, 13}},
        {"<customradio radiobox_size=\"9\" text_spacing=\"1\"/>", "customradio", {10, 9}},
        {"<icon/>", "icon", {16, 16}},
        {"<icon size=\"32\"/>", "icon", {32, 32}},
        {"<tabctrl/>", "tabctrl", {0, 0}},
        {"<richtext/>", "richtext", {0, 0}},
        {"<memimage/>", "memimage", {0, 0}},
        {"<storageimage/>", "storageimage", {0, 0}},
        {"<imgbtnsized skin=\"btn4\"/>", "imgbtnsized", {20, 10}},
        {"<imggray skin=\"tab3\"/>", "imggray", {40, 20}},
        {"<imgex skin=\"tab3\"/>", "imgex", {40, 20}},
        {"<imgrotale skin=\"tab3\"/>", "imgrotale", {40, 20}},
        {"<slider/>", "slider", {0, 0}},
        {"<dlgbtn/>", "dlgbtn", {0, 0}},
        {"<hicon/>", "hicon", {0, 0}},
    };
    for (const Case& c : cases) {
        auto root = Build(std::string("<dlg>") + c.xml + "</dlg>");
        // Stops the test here on a tag that built nothing, since the next line indexes the first
        // child.
        ASSERT_EQ(root->Children().size(), 1u) << c.xml;
        CBkWindow* e = root->Children()[0].get();
        EXPECT_STREQ(e->ElementName(), c.name) << c.xml;
        EXPECT_EQ(e->SendMeasure(false, {}), c.size) << c.xml;
    }
    auto root = Build(R"(<dlg><slider id="1" pos="0,0,100,10"/><dlgbtn id="2"><text id="3">x</text></dlgbtn></dlg>)");
    EXPECT_EQ(Find<BkSlider>(*root, 1)->Thumb().Width(), 10) << "a thumb without skin is 10 wide";
    EXPECT_EQ(Find<BkSlider>(*root, 1)->Position(), 0);
    EXPECT_TRUE(Find<CBkPanel>(*root, 2)->OnlyDrawChild()) << "dlgbtn is hit as one element";
}

// Drives the states directly instead of through the mouse, so that the disabled state and the
// combination of hover and press can be tested in the same way.
TEST_F(Controls, SkinnedButtonShowsItsFourStates) {
    auto root = Build(R"(<dlg><skinbtn id="1" skin="btn4" pos="0,0"/><imgbtnsized id="2" skin="btn4" pos="30,0"/></dlg>)");
    CBkWindow* btn = root->FindById(1);
    CBkWindow* sized = root->FindById(2);
    EXPECT_TRUE(btn->RepaintsOnStateChange());
    struct {
        // A pressed button is also hovered, and the pressed image has to win over the hover one.
        // For the disabled row, the kind without a disabled image is expected to fall back to its
        // normal one.
        uint32_t state;
        QColor skinbtn, imgbtnsized;
    } cases[] = {{0, kRed, kRed},
                 {BkStateHover, kGreen, kGreen},
                 {BkStateHover | BkStatePushDown, kBlue, kBlue},
                 {BkStateDisabled, kYellow, kRed}};  // imgbtnsized has no disabled image
    for (const auto& c : cases) {
        // The first argument sets bits and the second clears them, so passing the complement
        // leaves exactly c.state. Without it, hover and press from the previous row would still be
        // set in the disabled row.
        btn->ChangeState(c.state, ~c.state);
        sized->ChangeState(c.state, ~c.state);
        QImage img = Render(*root, 60, 20);
        // The probes are the centres of the two images: x 0 to 20 for the first button and 30 to
        // 50 for the second.
        EXPECT_TRUE(skintest::Near(img.pixel(10, 5), c.skinbtn)) << c.state << " " << skintest::Hex(img.pixel(10, 5));
        EXPECT_TRUE(skintest::Near(img.pixel(40, 5), c.imgbtnsized)) << c.state;
    }
}

TEST_F(Controls, TickBoxTogglesOnlyOnAReleaseInsideIt) {
    auto root = Build(R"(<dlg><check id="1" pos="0,0,80,20">开启</check></dlg>)");
    auto* box = Find<CBkBoxButton>(*root, 1);
    // The 13-pixel box is centred vertically in the 20-pixel element: (20 - 13) / 2 = 3 by integer
    // division, so it covers rows 3 to 15.
    const Rect boxRect{0, 3, 13, 16};
    // Taken as a baseline because the frame of the empty box may itself contain dark pixels; the
    // tick is then recognized by the increase.
    int unticked = DarkPixels(Render(*root, 80, 20), boxRect);
    HostMouse mouse(*root);
    mouse.Click(5, 5);
    EXPECT_TRUE(box->IsChecked());
    int ticked = DarkPixels(Render(*root, 80, 20), boxRect);
    EXPECT_GT(ticked, unticked + 5) << "the tick shows";
    EXPECT_GT(DarkPixels(Render(*root, 80, 20), {20, 0, 80, 20}), 10) << "the text is drawn beside the box";

    // Pressing inside and letting go at x 150, beyond the element's right edge at 80, is the usual
    // way to back out of a click, and must leave the tick as it was.
    mouse.Press(5, 5);
    mouse.Release(150, 5);
    EXPECT_TRUE(box->IsChecked()) << "released outside: no toggle";
    // Sent straight to the element, past the routing of HostMouse, so the element's own check of
    // the point is what decides here.
    box->SendElementMessage(WM_LBUTTONUP, 0, MakePointParam(120, 5));
    EXPECT_TRUE(box->IsChecked()) << "a release routed to it but outside its rect changes nothing";
    mouse.Click(5, 5);
    EXPECT_FALSE(box->IsChecked());
}

// Two grouping rules are compared. Radio boxes can only be switched over to another member, while
// a checked image button in a group can be clicked off again, leaving the group with none checked.
TEST_F(Controls, RadioBoxesAndImageButtonGroups) {
    auto root = Build(R"(<dlg><radio id="1" pos="0,0,40,20"/><radio id="2" pos="50,0,90,20"/>
                               <radio id="3" group="other" pos="100,0,140,20"/>
                               <imgbtn id="4" group="g" skin="btn4" pos="0,30"/><imgbtn id="5" group="g" skin="btn4" pos="30,30"/></dlg>)");
    HostMouse mouse(*root);
    mouse.Click(5, 5);
    // Sets the bit without a click, so no group logic runs. It gives the other group a checked
    // member that must survive the switch from radio 1 to radio 2, which both use the default
    // group.
    root->FindById(3)->ChangeState(BkStateChecked, 0);
    EXPECT_TRUE(root->FindById(1)->State() & BkStateChecked);
    // Any release the host routes to a radio box checks it, wherever it is.
    root->FindById(2)->SendElementMessage(WM_LBUTTONUP, 0, MakePointParam(500, 500));
    EXPECT_FALSE(root->FindById(1)->State() & BkStateChecked) << "the first of the group is unchecked";
    EXPECT_TRUE(root->FindById(2)->State() & BkStateChecked);
    EXPECT_TRUE(root->FindById(3)->State() & BkStateChecked) << "another group is left alone";

    CBkWindow* a = root->FindById(4);
    CBkWindow* b = root->FindById(5);
    mouse.Click(5, 35);
    EXPECT_TRUE(a->State() & BkStateChecked);
    mouse.Click(35, 35);
    EXPECT_FALSE(a->State() & BkStateChecked);
    EXPECT_TRUE(b->State() & BkStateChecked);
    mouse.Click(35, 35);
    EXPECT_FALSE(b->State() & BkStateChecked) << "clicking the checked member unchecks it";
    // Takes the pointer to a spot without elements, so no hover image takes part in the following
    // renders.
    mouse.Move(150, 90);
    QImage img = Render(*root, 200, 100);
    EXPECT_TRUE(skintest::Near(img.pixel(5, 35), kRed)) << "none checked: normal image";
    a->ChangeState(BkStateChecked, 0);
    img = Render(*root, 200, 100);
    EXPECT_TRUE(skintest::Near(img.pixel(5, 35), kBlue)) << "checked member shows the pressed image";
}

// Each row gives the limits and value as attribute text and compares both the computed ratio and
// the drawn bar.
TEST_F(Controls, ProgressBarValuesAndPercent) {
    auto root = Build(R"(<dlg><progress id="1" pos="0,0,100,20" max="100" showpercent="1"/></dlg>)");
    auto* bar = Find<CBkProgress>(*root, 1);
    const QColor fill(0x42, 0x61, 0x90);
    // Ratio examples: with limits 10 and 0 the pair is swapped to 0 and 10, so 5 gives 5 / 10 =
    // 0.5. With equal limits the ratio is 0 instead of a division by zero. The value -1 wraps to a
    // huge unsigned number and is then clamped to the maximum.
    struct {
        const char* min;
        const char* max;
        const char* value;
        double ratio;
        bool leftFilled, rightFilled;
    } cases[] = {
        {"0", "100", "0", 0, false, false},
        {"0", "100", "50", 0.5, true, false},
        {"0", "100", "150", 1, true, true},
        {"0", "100", "-1", 1, true, true},  // unsigned: -1 is above any maximum
        {"10", "0", "5", 0.5, true, false},  // max below min: swapped
        {"0", "0", "5", 0, false, false},
    };
    // One bar serves all rows, and Ratio may write a clamped value back into it, so every row sets
    // all three attributes again.
    for (const auto& c : cases) {
        bar->SetAttribute("min", c.min, false);
        bar->SetAttribute("max", c.max, false);
        bar->SetAttribute("value", c.value, false);
        QImage img = Render(*root, 100, 20);
        EXPECT_DOUBLE_EQ(bar->Ratio(), c.ratio) << c.value;
        // The probes lie 4 pixels in from each end, clear of the bar's edge. At one half the fill
        // ends near x 50, so only the left one hits it.
        EXPECT_EQ(skintest::Near(img.pixel(4, 10), fill, 8), c.leftFilled) << c.value;
        EXPECT_EQ(skintest::Near(img.pixel(95, 10), fill, 8), c.rightFilled) << c.value;
    }
    // The minimum is still 0 from the last row, so only the maximum and the value need to be set.
    bar->SetAttribute("max", "100", false);
    bar->SetAttribute("value", "150", false);
    // Called for its side effect: computing the ratio clamps the stored 150 to 100, which Value
    // then shows.
    bar->Ratio();
    EXPECT_EQ(bar->Value(), 100) << "the clamped value is stored back";

    // Fifty percent: the text is white over the filled half and dark over the rest.
    bar->SetAttribute("value", "50", false);
    QImage img = Render(*root, 100, 20);
    int white = 0, dark = 0;
    for (int y = 3; y < 17; ++y)
        for (int x = 30; x < 70; ++x) {
            // The split at x 50 matters, because the fill color has a gray value of 93 and would
            // itself count as dark if pixels left of the boundary were included in the second
            // count.
            if (x < 50 && skintest::Near(img.pixel(x, y), Qt::white, 40)) ++white;
            if (x >= 50 && qGray(img.pixel(x, y)) < 100) ++dark;
        }
    EXPECT_GT(white, 5) << "inverted text over the bar";
    EXPECT_GT(dark, 5) << "plain text beyond it";
}

// Follows one tab row through hover, a refused switch, a click on the current tab and an accepted
// switch. With tabs 40 wide and 20 high, the three tabs start at x 0, 40 and 80, and the probes
// sit 3 pixels inside a corner to stay clear of the titles.
TEST_F(Controls, TabRowSelectsHoversAndHonoursACancel) {
    auto root = Build(R"(<dlg><tabctrl id="10" pos="0,0,200,100" tabskin="tab3" tabwidth="40" tabheight="20">
        <tab title="一"><text id="11" pos="0,0">a</text></tab><tab title="二"><realwnd id="12" pos="0,0,10,10"/></tab>
        <tab title="三"/></tabctrl></dlg>)");
    auto* tabs = Find<CBkTabCtrl>(*root, 10);
    ASSERT_EQ(tabs->PageCount(), 3u);
    EXPECT_EQ(tabs->CurrentPage(), 0);
    EXPECT_EQ(tabs->PageArea(), (Rect{0, 20, 200, 100}));
    EXPECT_EQ(root->FindById(11)->GetRect().top, 20) << "pages fill the area below the strip";
    QImage img = Render(*root, 200, 100);
    EXPECT_TRUE(skintest::Near(img.pixel(3, 3), kBlue)) << "the selected tab";
    EXPECT_TRUE(skintest::Near(img.pixel(43, 3), kRed));

    HostMouse mouse(*root);
    // x 45 falls into the second tab, index 45 / 40 = 1. The previous hover index is -1 because
    // the pointer was over no tab before.
    mouse.Move(45, 5);
    EXPECT_EQ(tabs->HoverTab(), 1);
    ASSERT_EQ(host.Notes(BkNotifyTabHover).size(), 1u);
    EXPECT_EQ(host.Notes(BkNotifyTabHover)[0].oldIndex, -1);
    EXPECT_EQ(host.Notes(BkNotifyTabHover)[0].newIndex, 1);
    img = Render(*root, 200, 100);
    EXPECT_TRUE(skintest::Near(img.pixel(43, 3), kGreen)) << "the hovered tab";

    // Moves onto the third tab before the records are cleared, so the hover change and its repaint
    // are out of the way and the click alone must account for everything recorded afterwards.
    mouse.Move(85, 5);
    host.Clear();
    // The host refuses by writing to the note it was handed, so the control has to look at cancel
    // after the call returns and before it changes any page.
    host.answer = [](BkNotify& nm) {
        if (nm.code == BkNotifyTabChanging) nm.cancel = 1;
    };
    mouse.Click(85, 5);
    EXPECT_EQ(tabs->CurrentPage(), 0) << "refused";
    EXPECT_TRUE(host.Repaints().empty()) << "a refused switch repaints nothing";
    ASSERT_EQ(host.Notes(BkNotifyTabChanging).size(), 1u);
    EXPECT_EQ(host.Notes(BkNotifyTabChanging)[0].newIndex, 2);
    EXPECT_EQ(host.Notes(BkNotifyTabChanging)[0].oldIndex, 0);

    host.answer = nullptr;
    host.Clear();
    mouse.Click(3, 5);
    EXPECT_TRUE(host.Notes(BkNotifyTabChanging).empty()) << "clicking the current tab does nothing";
    mouse.Click(45, 5);
    EXPECT_EQ(tabs->CurrentPage(), 1);
    EXPECT_TRUE(tabs->Page(0)->State() & BkStateInvisible);
    EXPECT_FALSE(tabs->Page(1)->State() & BkStateInvisible);
    EXPECT_EQ(host.realShown[12], true) << "the new page's real window is shown";
    // The element's pos is relative to its page, and the page starts below the 20-pixel strip, so
    // 0,0,10,10 becomes rows 20 to 30.
    EXPECT_EQ(root->FindById(12)->GetRect(), (Rect{0, 20, 10, 30}));
    img = Render(*root, 200, 100);
    // The pointer still rests on this tab, so this also shows that the selected image wins over
    // the hover image.
    EXPECT_TRUE(skintest::Near(img.pixel(43, 3), kBlue));
    EXPECT_TRUE(skintest::Near(img.pixel(3, 3), kRed));
    mouse.Leave();

    // Hidden tabs keep their index: the first visible one is page 1, not page 0.
    auto hidden = Build(R"(<dlg><tabctrl id="1" pos="0,0,200,100"><tab hide="1"/><tab/></tabctrl></dlg>)");
    EXPECT_EQ(Find<CBkTabCtrl>(*hidden, 1)->CurrentPage(), 1) << "a first tab with hide=1 is skipped";
}

// Position is a percentage of the thumb's travel, which is the slider's width less the thumb's.
// Here that is 110 - 10 = 100 pixels, so position and left edge happen to be equal, and the
// sliderpos of 150 is clamped to 100.
TEST_F(Controls, SliderThumbDragAndNotifications) {
    auto root = Build(R"(<dlg><slider id="1" pos="0,0,110,10" sliderpos="150"/></dlg>)");
    auto* slider = Find<BkSlider>(*root, 1);
    EXPECT_EQ(slider->Position(), 100);
    EXPECT_EQ(slider->Thumb(), (Rect{100, 0, 110, 10})) << "clamped to the right edge";

    HostMouse mouse(*root);
    // Grabs the thumb, which covers 100 to 110, at its middle. Moving to x 1 would put its left
    // edge at 1 - 5 = -4, which is clamped to 0; moving to 109 would give 104, clamped to 100.
    mouse.Press(105, 5);
    mouse.Move(1, 5);
    EXPECT_EQ(slider->Thumb().left, 0) << "kept inside on the left";
    EXPECT_EQ(slider->Position(), 0);
    mouse.Move(109, 5);
    EXPECT_EQ(slider->Thumb().left, 100) << "and on the right";
    mouse.Release(109, 5);
    // Two moves give two notes; pressing on the thumb and releasing it add none. In the first,
    // oldIndex is still 100, the position before the change.
    auto changing = host.Notes(BkNotifySliderChanging);
    ASSERT_EQ(changing.size(), 2u);
    EXPECT_EQ(changing[0].newIndex, 0);
    EXPECT_EQ(changing[0].oldIndex, 100);
    auto released = host.Notes(BkNotifySliderReleased);
    ASSERT_EQ(released.size(), 1u);
    // By the release the last move has already been accepted, so the old and new positions are the
    // same.
    EXPECT_EQ(released[0].newIndex, 100);
    EXPECT_EQ(released[0].oldIndex, 100);

    // A refused change puts the thumb back.
    host.answer = [](BkNotify& nm) {
        if (nm.code == BkNotifySliderChanging) nm.cancel = 1;
    };
    // x 20 is on the track, away from the thumb at 100. Both the number and the thumb's rect are
    // checked, because a refusal has to undo the two together.
    mouse.Click(20, 5);
    EXPECT_EQ(slider->Position(), 100);
    EXPECT_EQ(slider->Thumb().left, 100);

    // Thumb pixels: the skin in the dragging state while pressed.
    host.answer = nullptr;
    // Assigning the new tree destroys the old one, so the slider pointer is looked up again and a
    // new HostMouse is made for the new root.
    root = Build(R"(<dlg><slider id="1" pos="0,0,100,10" skin="btn4" sliderpos="50"/></dlg>)");
    slider = Find<BkSlider>(*root, 1);
    // With a skin the thumb is one image wide: the travel is 100 - 20 = 80, and 50 percent of it
    // puts the left edge at 40.
    EXPECT_EQ(slider->Thumb(), (Rect{40, 0, 60, 10}));
    QImage img = Render(*root, 100, 10);
    EXPECT_TRUE(skintest::Near(img.pixel(50, 5), kRed));
    HostMouse drag(*root);
    drag.Press(50, 5);
    img = Render(*root, 100, 10);
    EXPECT_TRUE(skintest::Near(img.pixel(50, 5), kBlue)) << "dragging";
    drag.Release(50, 5);
}

// A real window is shown only when its element and all containers are visible. Window 31 starts
// inside a hidden dialog and window 32 directly under the root, so both sides of the rule are
// covered.
TEST_F(Controls, RealWindowFollowsItsElement) {
    auto root = Build(R"(<dlg><dlg id="1" show="0"><realwnd id="31" pos="10,10,50,30"/></dlg>
                          <realwnd id="32" pos="60,10,90,30"/></dlg>)");
    EXPECT_EQ(host.realRect[32], (Rect{60, 10, 90, 30})) << "moved and sized with the element";
    auto resized = host.Notes(BkNotifyRealWndResized);
    ASSERT_FALSE(resized.empty());
    EXPECT_EQ(resized.back().elementId, 32);
    EXPECT_EQ(resized.back().rect, (Rect{60, 10, 90, 30}));

    // Shows the element itself while its parent is still hidden; the wish must be remembered,
    // because showing the parent alone then brings the window up.
    root->FindById(31)->SendElementMessage(WM_SHOWWINDOW, 1);
    EXPECT_FALSE(host.IsRealWindowVisible(31)) << "stays hidden while an ancestor is hidden";
    root->FindById(1)->SendElementMessage(WM_SHOWWINDOW, 1);
    EXPECT_TRUE(host.IsRealWindowVisible(31));
    root->FindById(32)->SendElementMessage(WM_SHOWWINDOW, 0);
    EXPECT_FALSE(host.IsRealWindowVisible(32));
    EXPECT_FALSE(root->FindById(32)->RepaintsOnStateChange());
}

TEST_F(Controls, LinesAndPictures) {
    PutPicture(703, "png", skintest::SolidImage(10, 10, kGreen));
    LoadSkins(R"(<skins><png name="green" src="703"/></skins>)");
    // Both rules have equal top and bottom, so the line is one pixel thick and does not depend on
    // the element having a height. The clipparam 0,0,5,,10 reads as 0,0,5,10 once the empty item
    // is dropped, so on the element at x 40 only 40 to 45 is drawn.
    auto root = Build(R"(<dlg><hr pos="0,59,-0,59" crbg="ff0000"/><hr pos="0,70,-0,70" crbg="0000ff" style="wavy"/>
                          <imggray id="1" skin="green" gray="1" pos="0,0,10,10"/><imgex skin="green" alpha="255" pos="20,0,30,10"/>
                          <img skin="green" cliptype="2" clipparam="0,0,5,,10" pos="40,0,50,10"/></dlg>)");
    QImage img = Render(*root, 100, 100);
    EXPECT_EQ(img.pixel(50, 59), qRgb(255, 0, 0)) << "an hr across its container";
    EXPECT_EQ(img.pixel(50, 58), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(50, 60), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(50, 70), qRgb(0, 0, 255)) << "an unknown pen style leaves solid";
    QRgb gray = img.pixel(5, 5);
    // Compares the channels with each other instead of with a fixed value, so the test does not
    // depend on the weights used for the gray conversion.
    EXPECT_TRUE(qRed(gray) == qGreen(gray) && qGreen(gray) == qBlue(gray)) << skintest::Hex(gray);
    EXPECT_TRUE(skintest::Near(img.pixel(25, 5), kGreen));
    EXPECT_TRUE(skintest::Near(img.pixel(42, 5), kGreen)) << "inside the clip (empty item skipped)";
    EXPECT_TRUE(skintest::Near(img.pixel(47, 5), Qt::white)) << "outside the clip";
}

// Pictures come from four sources here: numbers registered by program code, an icon owned by its
// element, a file path and an icon resource. The second half checks who destroys them.
TEST_F(Controls, PicturesOfProgramCodeFilesAndIcons) {
    // Saved at 32 × 32 so that the 16 × 16 icon element has to scale it. A failed save ends the
    // test at once, since the later color checks would then point at the wrong cause.
    ASSERT_TRUE(skintest::SolidImage(32, 32, kBlue).save(QString::fromStdString(oem_ / "801.ico"), "ICO"));
    const std::string file = oem_ / "strip.png";
    ASSERT_TRUE(skintest::StripImage(10, 10, {kRed, kGreen, kBlue}).save(QString::fromStdString(file)));
    BkPictureHandles& handles = BkPictureHandles::Instance();
    // Add returns a number, which is written into the XML as decimal text and looked up again by
    // the element.
    const int64_t picture = handles.Add(skintest::SolidImage(4, 4, kGreen));
    const int64_t icon = handles.Add(skintest::SolidImage(4, 4, kYellow));
    auto root = Build("<dlg><memimage id=\"1\" mempointer=\"" + std::to_string(picture) +
                      "\" pos=\"0,0,10,10\"/><hicon id=\"2\" autodel=\"1\" handle=\"" + std::to_string(icon) +
                      "\" pos=\"20,0,30,10\"/><storageimage id=\"3\" filepath=\"" + file +
                      "\" subwidth=\"10\" sub=\"4\" pos=\"40,0,60,10\"/><icon id=\"4\" src=\"801\" pos=\"70,0\"/>"
                      "<memimage id=\"5\" mempointer=\"987654321\" pos=\"100,0,110,10\"/></dlg>");
    QImage img = Render(*root, 200, 100);
    EXPECT_TRUE(skintest::Near(img.pixel(5, 5), kGreen)) << "a picture of program code, stretched";
    EXPECT_TRUE(skintest::Near(img.pixel(25, 5), kYellow)) << "an icon of program code";
    // Sub-image 4 of a strip of three is 4 mod 3 = 1, the green one. The probe at x 50 lies 10
    // pixels into an element 20 wide, so the image must also have been stretched from its own
    // width of 10.
    EXPECT_TRUE(skintest::Near(img.pixel(50, 5), kGreen)) << "image 4 mod 3 of the file's strip";
    EXPECT_TRUE(skintest::Near(img.pixel(78, 8), kBlue)) << "the icon resource at 16 x 16";
    EXPECT_EQ(root->FindById(4)->GetRect(), (Rect{70, 0, 86, 16}));
    EXPECT_TRUE(skintest::Near(img.pixel(105, 5), Qt::white)) << "an unknown number draws nothing";

    root->FindById(2)->SetAttribute("handle", "0", false);
    EXPECT_TRUE(handles.Get(icon).isNull()) << "autodel destroys the replaced icon";
    root.reset();
    EXPECT_FALSE(handles.Get(picture).isNull()) << "the program's picture stays the program's";
    // The registry is a single shared instance that outlives the test, so the picture has to be
    // taken out by hand.
    handles.Remove(picture);
}

TEST_F(Controls, ScrolledTiledRotatedAndCaptionedPictures) {
    // A 40 × 40 picture: red top half, blue bottom half; the top of its left quarter green.
    QImage pic(40, 40, QImage::Format_ARGB32);
    // The later fills overwrite the earlier ones, giving three areas that tell a shifted or turned
    // copy apart by single pixels.
    pic.fill(kRed);
    for (int y = 20; y < 40; ++y)
        for (int x = 0; x < 40; ++x) pic.setPixelColor(x, y, kBlue);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x) pic.setPixelColor(x, y, kGreen);
    PutPicture(704, "png", pic);
    PutPicture(705, "png", skintest::SolidImage(8, 8, kYellow));
    LoadSkins(R"(<skins><png name="pic" src="704"/><png name="dot" src="705"/><png name="btn4" src="701" subwidth="20"/></skins>)");
    auto root = Build(R"(<dlg>
        <scrollimg skin="pic" hscroll="1" hpos="10" pos="0,0,10,10"/>
        <scrollimg skin="pic" vscroll="1" vpos="0" pos="20,0,30,10"/>
        <scrollimg skin="pic" pos="40,0,50,10"/>
        <imgbg skin="dot" fill="1" pos="60,0,80,12"/>
        <imgrotale skin="pic" angle="180" pos="100,0,140,40"/>
        <imgbtn skin="btn4" ico="dot" caption="补丁" caption_top="20" pos="150,0,190,30"/></dlg>)");
    QImage img = Render(*root, 200, 100);
    // The window starts at source column 10, so the probe reads (15, 5), which is red; without the
    // offset it would read (5, 5), which is green.
    EXPECT_TRUE(skintest::Near(img.pixel(5, 5), kRed)) << "horizontal window from hpos";
    // With vpos 0 the window covers the last ten source rows, 30 to 39, so the probe reads blue;
    // counting from the top would give green.
    EXPECT_TRUE(skintest::Near(img.pixel(25, 5), kBlue)) << "vertical window at the bottom";
    EXPECT_TRUE(skintest::Near(img.pixel(45, 5), Qt::white)) << "no scroll direction: nothing";
    EXPECT_TRUE(skintest::Near(img.pixel(63, 3), kYellow)) << "tiled";
    // The 8 × 8 picture fits twice across 20 pixels and once down 12, so rows 8 to 11 stay empty
    // instead of receiving a cut tile.
    EXPECT_TRUE(skintest::Near(img.pixel(63, 10), Qt::white)) << "whole tiles only";
    // Half a turn swaps opposite corners: (35, 35) inside the element comes from about (4, 4) in
    // the picture, which is green, and (5, 5) from the blue lower right.
    EXPECT_TRUE(skintest::Near(img.pixel(135, 35), kGreen)) << "rotated half a turn about the centre";
    EXPECT_TRUE(skintest::Near(img.pixel(105, 5), kBlue));
    // The icon is 8 wide in a button 40 wide, so it starts at 150 + (40 - 8) / 2 = 166 and ends at
    // 174.
    EXPECT_TRUE(skintest::Near(img.pixel(170, 14), kYellow)) << "the icon centred";
    EXPECT_TRUE(skintest::Near(img.pixel(155, 5), kRed)) << "the button's skin under it";
    EXPECT_GT(DarkPixels(img, {150, 20, 190, 38}), 10) << "the caption under it";
}

// The back buffer follows the screen's device pixel ratio: logical pixels stay logical.
TEST_F(Controls, DrawsAtDevicePixelRatioTwo) {
    auto root = Build(R"(<dlg><skinbtn skin="btn4" pos="5,5"/><text pos="0,20,100,40">补丁 Patch</text></dlg>)");
    // The image is allocated in device pixels, twice the logical 100 × 40. The ratio is set before
    // the Dc is created, so that drawing takes place in logical coordinates from the start.
    QImage img(100 * 2, 40 * 2, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2);
    img.fill(Qt::white);
    {
        // The block ends the Dc before any pixel is read from the image.
        Dc dc(img);
        dc.SetBkMode(TRANSPARENT);
        root->PaintIfDirty(dc, nullptr);
    }
    EXPECT_TRUE(skintest::Near(img.pixel(10, 10), kRed)) << "logical (5, 5) is device (10, 10)";
    // The button covers logical 5 to 25 by 5 to 15, which is device 10 to 50 by 10 to 30. This is
    // its last pixel, and the next probe is just past the corner.
    EXPECT_TRUE(skintest::Near(img.pixel(49, 29), kRed)) << "logical (24, 14)";
    EXPECT_TRUE(skintest::Near(img.pixel(51, 31), Qt::white)) << "logical (25.5, 15.5) is outside";
    EXPECT_GT(DarkPixels(img, {0, 40, 200, 80}), 100) << "text drawn at full resolution";
}

}  // namespace
