// The list window: rows from XML, layout beside or under its scroll bar, the wheel, the
// mouse on rows with its list notifications, and painting only the dirty rows.

#include <functional>

#include "fake_host.h"
#include "skin/element/bk_xml.h"
#include "skin/gfx/dc.h"
#include "skin/listwnd/bk_control_creator_ex.h"
#include "skin/listwnd/bk_list_item.h"
#include "skin/listwnd/bk_list_wnd.h"
#include "skin/listwnd/bk_scroll_bar_wnd.h"
#include "skin_fixture.h"

using namespace skin;
using namespace skintest;

namespace {

class ListWndTest : public SkinTest, public IBkListCallback {
protected:
    // A list of `rows` rows of 40 pixels in a 200 × 100 rectangle.
    CBkListWnd& Build(int rows, const std::string& attributes) {
        std::string xml = "<dlg><listwnd id=\"50\" pos=\"0,0,200,100\" " + attributes + ">";
        for (int i = 0; i < rows; ++i) {
            const std::string id = std::to_string(i + 1);
            xml += "<listitem id=\"" + id + "\" height=\"40\" crbg=\"" + (i % 2 ? "00FF00" : "0000FF") +
                   "\"><text id=\"" + id + "1\" pos=\"0,0,50,20\">row</text></listitem>";
        }
        xml += "<img id=\"99\"/></listwnd></dlg>";
        auto doc = ParseXmlDocument(xml);
        root_ = std::make_unique<CBkDialog>();
        root_->SetControlCreator(&creator_);
        root_->AttachHost(&host_);
        root_->LoadFromXml(doc->document_element());
        root_->SendElementMessage(WM_SHOWWINDOW, 1);
        root_->SendPlace({0, 0, 300, 200});
        auto* list = dynamic_cast<CBkListWnd*>(root_->FindById(50));
        EXPECT_NE(list, nullptr);
        list->SetListCallback(this);
        return *list;
    }
    static void Wheel(CBkListWnd& list, int delta) {
        list.SendElementMessage(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16,
                                MakePointParam(10, 10));
    }
    static void Mouse(CBkListWnd& list, unsigned message, int x, int y) {
        list.SendElementMessage(message, 0, MakePointParam(x, y));
    }
    // The left button as the viewer's host delivers it: the pressed look with the press, the
    // moves while it is held (also outside the list), and at the release either the release
    // or, outside the list, a leave.
    static void Press(CBkListWnd& list, int x, int y) {
        list.ChangeState(BkStatePushDown, 0);
        list.SendElementMessage(WM_LBUTTONDOWN, 1, MakePointParam(x, y));
    }
    static void Drag(CBkListWnd& list, int x, int y, WPARAM keys = 1) {
        list.SendElementMessage(WM_MOUSEMOVE, keys, MakePointParam(x, y));
    }
    static void Release(CBkListWnd& list, int x, int y, bool inside = true) {
        list.ChangeState(0, BkStatePushDown);
        list.SendElementMessage(inside ? WM_LBUTTONUP : WM_MOUSELEAVE, 0, MakePointParam(x, y));
    }
    // (event, row, item id) of the list notifications so far.
    std::vector<std::tuple<int, int, int>> ListEvents() const {
        std::vector<std::tuple<int, int, int>> out;
        for (const auto& n : host_.Notes(BkNotifyList)) {
            EXPECT_EQ(n.elementId, 50);
            EXPECT_EQ(n.idFrom, -1);
            out.emplace_back(n.event, n.row, n.itemId);
        }
        return out;
    }

    int OnListScrolling(int, int newPos) override { return newPos == veto_; }
    void OnListScrolled(int, unsigned, int newPos) override { scrolled_.push_back(newPos); }

    CBkControlCreator creator_;
    FakeHost host_;
    std::unique_ptr<CBkDialog> root_;
    std::vector<int> scrolled_;
    int veto_ = -1;
};

TEST_F(ListWndTest, OnlyRowsAreKeptAndShortListsDoNotScroll) {
    CBkListWnd& list = Build(2, "");
    EXPECT_EQ(list.RowCount(), 2u);
    ASSERT_NE(list.ScrollBar(), nullptr);
    EXPECT_FALSE(list.ScrollBar()->IsBarShown());
    Wheel(list, -120);
    Wheel(list, -120);
    EXPECT_EQ(list.ScrollPosition(), 0);
    EXPECT_TRUE(scrolled_.empty());
    EXPECT_EQ(list.RowRect(1).top, 40);
}

TEST_F(ListWndTest, ExternLineDecidesWhetherRowsRunUnderTheBar) {
    struct Case {
        const char* attributes;
        int rowRight;
    } cases[] = {{"externline=\"0\"", 200 - 11}, {"externline=\"1\"", 200}, {"", 200},
                 {"externline=\"0\" scrollclass=\"img\"", 200}};
    for (const auto& c : cases) {
        CBkListWnd& list = Build(4, c.attributes);
        EXPECT_EQ(list.RowRect(0).right, c.rowRight) << c.attributes;
        EXPECT_EQ(list.ViewRect().right, c.rowRight) << c.attributes;
    }
    // A scroll class that is no scroll bar leaves the list without one.
    EXPECT_EQ(Build(4, "scrollclass=\"img\"").ScrollBar(), nullptr);
}

TEST_F(ListWndTest, WheelStepsStopAtTheEndsAndTheCallbackMayVeto) {
    // Four rows of 40 in a view of 100: at most 60 pixels down.
    CBkListWnd& fixed = Build(4, "wheelmove=\"30\"");
    Wheel(fixed, -120);
    EXPECT_EQ(fixed.ScrollPosition(), 30);
    Wheel(fixed, -480);  // the same step whatever the delta
    EXPECT_EQ(fixed.ScrollPosition(), 60);
    EXPECT_EQ(fixed.RowRect(0).top, -60);
    Wheel(fixed, -120);
    EXPECT_EQ(scrolled_, (std::vector<int>{30, 60}));
    veto_ = 30;
    Wheel(fixed, 120);
    EXPECT_EQ(fixed.ScrollPosition(), 60);
    veto_ = -1;
    Wheel(fixed, 120);
    Wheel(fixed, 120);
    Wheel(fixed, 120);
    EXPECT_EQ(fixed.ScrollPosition(), 0);

    CBkListWnd& byDelta = Build(8, "");
    Wheel(byDelta, -120);
    EXPECT_EQ(byDelta.ScrollPosition(), 65);
    Wheel(byDelta, -240);
    EXPECT_EQ(byDelta.ScrollPosition(), 195);
}

TEST_F(ListWndTest, TheThumbDragsTheListAndTheTrackPages) {
    // Eight rows of 40 in a view of 100: positions 0-220; a thumb of 31 travels 69 pixels.
    CBkListWnd& list = Build(8, "");
    const CBkWindowScollBar& bar = *list.ScrollBar();
    ASSERT_EQ(bar.GetRect(), (Rect{189, 0, 200, 100}));
    ASSERT_EQ(bar.ThumbRect(), (Rect{189, 0, 200, 31}));

    Press(list, 194, 10);
    EXPECT_TRUE(bar.State() & BkStateHover) << "the held thumb shows its hover look";
    Drag(list, 194, 33);  // thumb top at 23 of 69
    EXPECT_EQ(list.ScrollPosition(), 73);
    EXPECT_EQ(list.RowRect(0).top, -73);
    EXPECT_EQ(bar.ThumbRect().top, 23);
    Drag(list, 260, 500);  // far below and outside the list: clamped
    EXPECT_EQ(list.ScrollPosition(), 220);
    EXPECT_EQ(bar.ThumbRect().bottom, 100);
    Drag(list, 194, -300);
    EXPECT_EQ(list.ScrollPosition(), 0);
    Drag(list, 194, 40);
    Release(list, 194, 40);
    EXPECT_EQ(list.ScrollPosition(), 96);
    Drag(list, 194, 90);
    EXPECT_EQ(list.ScrollPosition(), 96) << "released: moves no longer scroll";
    EXPECT_EQ(scrolled_, (std::vector<int>{73, 220, 0, 96}));
    EXPECT_TRUE(ListEvents().empty()) << "the rows saw nothing of it";

    // The drag ends with a release outside the list, or with a move without the button (a
    // release the list never saw); a leave with the button still held keeps it.
    struct Case {
        const char* what;
        std::function<void()> between;
        bool stillDragging;
    } cases[] = {
        {"released outside", [&] { Release(list, 300, 40, false); }, false},
        {"moved without the button", [&] { Drag(list, 194, 45, 0); }, false},
        {"left with the button held", [&] { list.SendElementMessage(WM_MOUSELEAVE); }, true},
    };
    for (const Case& c : cases) {
        const int top = bar.ThumbRect().top;
        Press(list, 194, top + 5);
        Drag(list, 194, top + 15);
        const int held = list.ScrollPosition();
        EXPECT_GT(held, 96) << c.what;
        c.between();
        Drag(list, 194, top - 20);
        EXPECT_EQ(list.ScrollPosition() != held, c.stillDragging) << c.what;
        Release(list, 194, 0);
        list.ScrollBar()->SetPosition(96);
    }
    EXPECT_TRUE(bar.State() & BkStateHover) << "released over the bar";
    Drag(list, 100, 20, 0);
    EXPECT_FALSE(bar.State() & BkStateHover);

    // The track pages by the view's height towards the press, clamped; the callback may veto.
    Press(list, 194, 95);
    Release(list, 194, 95);
    EXPECT_EQ(list.ScrollPosition(), 196);
    Press(list, 194, 95);
    EXPECT_EQ(list.ScrollPosition(), 220);
    Release(list, 194, 95);
    Press(list, 194, 2);
    EXPECT_EQ(list.ScrollPosition(), 120);
    Release(list, 194, 2);
    veto_ = 20;
    Press(list, 194, 2);
    EXPECT_EQ(list.ScrollPosition(), 120);
}

TEST_F(ListWndTest, MouseOnRowsAndTheirElementsNotifiesTheHost) {
    CBkListWnd& list = Build(4, "externline=\"0\"");
    // Row 0's text lies at (0, 0, 50, 20) of the row; the rest of the row is the row itself.
    Mouse(list, WM_MOUSEMOVE, 100, 30);
    Mouse(list, WM_LBUTTONDOWN, 100, 30);
    Mouse(list, WM_LBUTTONUP, 100, 30);
    EXPECT_EQ(ListEvents(), (std::vector<std::tuple<int, int, int>>{{5, 0, 1}, {2, 0, 1}, {1, 0, 1}}));
    EXPECT_FALSE(list.Row(0)->State() & BkStatePushDown);

    // Pressed on one row, released on another: no click, the first row is left.
    host_.Clear();
    Mouse(list, WM_LBUTTONDOWN, 100, 30);
    Mouse(list, WM_MOUSEMOVE, 100, 50);
    Mouse(list, WM_LBUTTONUP, 100, 50);
    EXPECT_EQ(ListEvents(), (std::vector<std::tuple<int, int, int>>{{2, 0, 1}, {6, 0, 1}}));
    EXPECT_FALSE(list.Row(0)->State() & (BkStatePushDown | BkStateHover));

    // An element inside a row, after scrolling: row 1's text is at the top now.
    host_.Clear();
    Wheel(list, -40 * 120 / 65);
    ASSERT_EQ(list.ScrollPosition(), 40 * 120 / 65 * 65 / 120);
    const int y = list.RowRect(1).top + 5;
    Mouse(list, WM_MOUSEMOVE, 10, y);
    Mouse(list, WM_LBUTTONDOWN, 10, y);
    Mouse(list, WM_LBUTTONUP, 10, y);
    Mouse(list, WM_RBUTTONDOWN, 10, y);
    Mouse(list, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(ListEvents(),
              (std::vector<std::tuple<int, int, int>>{{21, 1, 21}, {22, 1, 21}, {23, 1, 21}, {24, 1, 21}, {26, 1, 21}}));
}

TEST_F(ListWndTest, PaintsOnlyTheDirtyRowsAtTheirScrolledPlaces) {
    CBkListWnd& list = Build(4, "wheelmove=\"20\"");
    Wheel(list, -120);
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        Dc dc(image);
        root_->PaintIfDirty(dc, nullptr);
    }
    EXPECT_EQ(list.RowsPaintedLastTime(), 3);  // rows 0-2 meet the view; row 3 starts at 100
    // Row 0 (blue) is 20 pixels up, row 1 (green) begins at 20; nothing below the list.
    EXPECT_TRUE(Near(image.pixel(150, 10), QColor(0, 0, 255))) << Hex(image.pixel(150, 10));
    EXPECT_TRUE(Near(image.pixel(150, 30), QColor(0, 255, 0))) << Hex(image.pixel(150, 30));
    EXPECT_TRUE(Near(image.pixel(150, 150), Qt::white)) << Hex(image.pixel(150, 150));

    const QRegion dirty(QRect(0, 25, 100, 10));  // inside row 1 only
    Dc dc(image);
    EXPECT_TRUE(list.PaintIfDirty(dc, &dirty));
    EXPECT_EQ(list.RowsPaintedLastTime(), 1);

    // A row element's own repaint reaches the host in the list's coordinates.
    host_.Clear();
    list.Row(1)->RequestRepaint(Rect{0, 0, 50, 20});
    ASSERT_EQ(host_.Repaints().size(), 1u);
    EXPECT_EQ(host_.Repaints()[0], (Rect{0, 20, 50, 40}));
}

}  // namespace

namespace {

class ChainEnd : public IBkControlCreator {
public:
    std::unique_ptr<CBkWindow> Create(std::string_view name) override {
        asked.emplace_back(name);
        return nullptr;
    }
    std::vector<std::string> asked;
};

}  // namespace

TEST_F(SkinTest, ControlCreatorMakesEveryFurtherKindAndChainsTheRest) {
    ChainEnd next;
    CBkControlCreator creator(&next);
    for (const char* kind : {"listwnd", "listitem", "rundrect", "rundrectpath", "expendimg", "realwndex", "shadowtext",
                             "richtextex", "imgex2", "hrex", "listscrollbar", "dlgbtnEx2", "richtext2"}) {
        auto element = creator.Create(kind);
        ASSERT_NE(element, nullptr) << kind;
        EXPECT_STREQ(element->ElementName(), kind);
    }
    EXPECT_TRUE(next.asked.empty());
    EXPECT_EQ(creator.Create("nosuchkind"), nullptr);
    EXPECT_EQ(next.asked, std::vector<std::string>{"nosuchkind"});
}

TEST_F(SkinTest, RoundRectFillsInsideItsCornersAtTheStyleAlpha) {
    auto doc = ParseXmlDocument(
        R"(<dlg pos="0,0,-0,-0"><rundrect pos="0,0,40,40" rndwidht="10" rndheight="10" crbg="FF0000"/></dlg>)");
    CBkControlCreator creator;
    CBkDialog root;
    root.SetControlCreator(&creator);
    root.LoadFromXml(doc->document_element());
    root.SendPlace({0, 0, 60, 60});
    const QImage image = Render(root, 60, 60);
    EXPECT_TRUE(Near(image.pixel(20, 20), QColor(255, 0, 0))) << Hex(image.pixel(20, 20));
    EXPECT_TRUE(Near(image.pixel(0, 0), Qt::white)) << Hex(image.pixel(0, 0));
    EXPECT_TRUE(Near(image.pixel(50, 50), Qt::white)) << Hex(image.pixel(50, 50));
}

TEST_F(SkinTest, OwningRealWindowsAreDestroyedWithTheirElementsAlsoInsideListRows) {
    auto doc = ParseXmlDocument(R"(<dlg pos="0,0,-0,-0"><realwndex id="7" pos="0,0,10,10"/><realwnd id="8" pos="0,0,10,10"/>
        <listwnd id="50" pos="0,20,100,100"><listitem height="20"><realwndex id="9" pos="0,0,10,10"/></listitem>
        </listwnd></dlg>)");
    CBkControlCreator creator;
    FakeHost host;
    auto root = std::make_unique<CBkDialog>();
    root->SetControlCreator(&creator);
    root->AttachHost(&host);
    root->LoadFromXml(doc->document_element());
    EXPECT_TRUE(host.realDestroyed.empty());
    root.reset();
    // The row's element reaches the real host through the list's message window.
    std::sort(host.realDestroyed.begin(), host.realDestroyed.end());
    EXPECT_EQ(host.realDestroyed, (std::vector<int>{7, 9}));
    EXPECT_FALSE(host.realShown[8]);
}
