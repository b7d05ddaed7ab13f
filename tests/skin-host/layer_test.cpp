// The layer root: window kinds computed from its attributes, and the three trees laid out
// as header strip, footer strip and the body between them.
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "skin/element/bk_xml.h"
#include "skin/element/bk_handle_map.h"
#include "skin/host/bk_layer.h"

using namespace skin;
using hosttest::HostTest;

namespace {

// One row of the table: the attribute text to put in a `<layer>` tag, the viewer flag handed to
// the reader, and what must come out. Both style words are compared whole, so one extra or missing
// bit fails the row.
struct StyleCase {
    const char* attrs;
    bool viewer;
    uint32_t style;
    uint32_t exStyle;
    bool resizable, holdSize, movable;
};

TEST(LayerStyle, AttributesGiveTheWindowKind) {
    // The rows are best read as differences from the first, which has no attributes. `resize="1"`
    // turns style 0x800A0000 into 0x800F0000, adding 0x00050000. `layered="1"` adds 0x00080000 to
    // the extended style, but only with the viewer flag set and without `child="1"`.
    const StyleCase cases[] = {
        {"", false, 0x800A0000, 0x00010300, false, false, true},
        {R"(resize="1")", false, 0x800F0000, 0x00010300, true, false, true},
        {R"(resize="0" holdsize="1" nomove="1")", false, 0x800A0000, 0x00010300, false, true, false},
        {R"(appwin="2" noborder="1")", false, 0x800A0000, 0x00050088, false, false, true},
        // A child ignores every frame attribute.
        {R"(child="1" resize="1" holdsize="1" nomove="1" noborder="1")", false, 0x46010000, 0x00010000, false, false, true},
        {R"(layered="1")", false, 0x800A0000, 0x00010300, false, false, true},
        {R"(layered="1")", true, 0x800A0000, 0x00090300, false, false, true},
        {R"(layered="1" child="1")", true, 0x46010000, 0x00010000, false, false, true},
        {R"(resize="x")", false, 0x800A0000, 0x00010300, false, false, true},
    };
    for (const StyleCase& c : cases) {
        auto doc = ParseXmlDocument(std::string("<layer ") + c.attrs + "/>");
        // An assertion rather than an expectation, because the document is dereferenced below; a
        // parse failure ends the whole test, not just this row.
        ASSERT_TRUE(doc);
        // A new layer for each row, so no flag set by one row can carry over into the next.
        BkLayer layer;
        ReadLayerAttributes(doc->document_element(), c.viewer, layer);
        SCOPED_TRACE(c.attrs);
        EXPECT_EQ(layer.style, c.style);
        EXPECT_EQ(layer.exStyle, c.exStyle);
        EXPECT_EQ(layer.resizable, c.resizable);
        EXPECT_EQ(layer.holdSize, c.holdSize);
        EXPECT_EQ(layer.movable, c.movable);
    }
}

// One view goes through three layers in turn, and its size carries over between them, so the later
// rectangles depend on the resize in the middle.
TEST_F(HostTest, HeaderFooterAndBodyBands) {
    CBkDialogView view;
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(view.LoadLayer(R"(<layer title="t" frame="none" width="400" height="300" min_width="10">
        <header height="30"><text id="5" pos="0,0,-0,-0">h</text></header>
        <footer height="40"/><body><text id="6" pos="0,0,-0,-0">b</text></body></layer>)"));
    EXPECT_EQ(view.Layer().title, L"t");
    EXPECT_EQ(view.Layer().frameSkin, "none");
    EXPECT_EQ(view.Layer().minWidth, 10);
    EXPECT_TRUE(view.Layer().hasHeader && view.Layer().hasBody && view.Layer().hasFooter);
    EXPECT_EQ(view.Header().GetRect(), (Rect{0, 0, 400, 30}));
    EXPECT_EQ(view.Footer().GetRect(), (Rect{0, 260, 400, 300}));
    // The body gets what the strips leave: from the header's bottom at 30 down to 300 - 40 = 260.
    EXPECT_EQ(view.Body().GetRect(), (Rect{0, 30, 400, 260}));
    // Element rectangles are in window coordinates: `pos="0,0,-0,-0"` fills the body, yet its top
    // is 30, not 0.
    EXPECT_EQ(view.FindElement(6)->GetRect(), (Rect{0, 30, 400, 260}));

    // A zero-high footer leaves everything below the header to the body; resizing re-lays out.
    ASSERT_TRUE(view.LoadLayer(R"(<layer><header height="30"/><footer height="0"/><body/></layer>)"));
    view.resize(500, 200);
    EXPECT_EQ(view.Body().GetRect(), (Rect{0, 30, 500, 200}));
    EXPECT_EQ(view.Footer().GetRect().Height(), 0);

    // Without header and footer the body is the whole window.
    ASSERT_TRUE(view.LoadLayer(R"(<layer><body/></layer>)"));
    // Still 500 × 200 from the resize above; loading a layer does not change the view's size here.
    EXPECT_EQ(view.Body().GetRect(), (Rect{0, 0, 500, 200}));
}

// A good layer is loaded first so that there is something to lose: a refused load also drops the
// previous trees, and element 3 can no longer be found.
TEST_F(HostTest, BadLayersAreRefusedAndLeaveNothing) {
    CBkDialogView view;
    view.resize(200, 100);
    ASSERT_TRUE(view.LoadLayer(R"(<layer><body><text id="3">x</text></body></layer>)"));
    // In order: unclosed tags, a wrong root, empty text, and a root differing only in case.
    for (const char* bad : {"<layer><body>", "<dialog><body/></dialog>", "", "<Layer/>"}) {
        EXPECT_FALSE(view.LoadLayer(bad)) << bad;
        EXPECT_FALSE(view.Layer().loaded);
        EXPECT_EQ(view.FindElement(3), nullptr);
    }
    // Unknown kinds are skipped; the rest of the layer loads.
    ASSERT_TRUE(view.LoadLayer(R"(<layer><body><readwnd id="4"/><text id="3">x</text></body></layer>)"));
    EXPECT_EQ(view.FindElement(4), nullptr);
    EXPECT_NE(view.FindElement(3), nullptr);
}

// The same layer text goes to two hosts, so the host options alone decide how `height="full"` is
// read.
TEST_F(HostTest, ViewerHeaderOfFullHeight) {
    const char* layer = R"(<layer><header height="full"><text id="1" pos="0,0,-0,-0">x</text></header></layer>)";
    CBkDialogView viewer(BkHostOptions::Viewer());
    viewer.resize(300, 200);
    ASSERT_TRUE(viewer.LoadLayer(layer));
    EXPECT_TRUE(viewer.Layer().headerFull);
    EXPECT_EQ(viewer.Header().GetRect(), (Rect{0, 0, 300, 200}));
    // The dialogs' host reads "full" as 0.
    CBkDialogView dialog;
    dialog.resize(300, 200);
    ASSERT_TRUE(dialog.LoadLayer(layer));
    EXPECT_FALSE(dialog.Layer().headerFull);
    EXPECT_EQ(dialog.Header().GetRect().Height(), 0);
}

}  // namespace

namespace {

// The desktop tests click at these points: they must be where the layout puts the elements.
TEST_F(HostTest, DesktopTestPointsLieOnTheirElements) {
    hosttest::RecordingDialog dlg;
    CBkDialogView* v = dlg.Create();
    ASSERT_NE(v, nullptr);
    v->show();
    using namespace hosttest;
    for (const LayerPoint& p : {kCaptionText, kHeaderButton, kCloseButton, kBodyText, kOpenButton, kLinkButton,
                                kTipText, kOkButton}) {
        // The hit test yields a handle, which the handle map turns back into the element.
        CBkWindow* e = BkHandleMap::Instance().Lookup(v->HitTest({p.x, p.y}));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Id(), p.id) << p.x << "," << p.y;
        // Id 0 does not single out one element, so for such points the element's kind is checked
        // as well.
        if (p.id == 0) {
            EXPECT_STREQ(e->ElementName(), "text");
        }
    }
    // A point over no child element hits the body root itself, hence the comparison by address
    // instead of by id.
    CBkWindow* empty = BkHandleMap::Instance().Lookup(v->HitTest({kEmptyBody.x, kEmptyBody.y}));
    EXPECT_EQ(empty, &v->Body());
}

}  // namespace
