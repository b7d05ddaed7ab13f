// The element tree itself: handles, loading, the factory and the control creator, lookup
// by id, state bits, show/hide walking down to real windows, repaint requests and the
// element notifications.
#include <algorithm>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "skin/element/bk_xml.h"

#include "skin/element/bk_handle_map.h"
#include "skin/style/bk_string.h"
#include "fake_host.h"
#include "skin_fixture.h"

using namespace skin;

namespace {

using skintest::FakeHost;

// Stands for the real-window element until that kind is written: it shows the host's
// child window of its id as the walk says.
class FakeRealWnd : public CBkWindow {
public:
    const char* ElementName() const override { return "realwnd"; }
    // The host is called whichever way the flags stand, so a hidden window leaves a false entry in
    // realShown, not a missing one. The tests compare the whole map and depend on that.
    void ShowWalk(bool show, bool visible) override { Host()->ShowRealWindow(Id(), show && visible); }
};

// Knows a single tag, "realwnd", and keeps a log of the names the loader asks it for.
class Creator : public IBkControlCreator {
public:
    std::unique_ptr<CBkWindow> Create(std::string_view name) override {
        // Logged before the name is checked, so refused tags are in the list too; the loading test
        // counts "unknown" there.
        asked.emplace_back(name);
        if (name == "realwnd") return std::make_unique<FakeRealWnd>();
        // Null refuses the tag. The loading test expects the loader to drop such an element
        // together with its children.
        return nullptr;
    }
    std::vector<std::string> asked;
};

// Host and creator are fixture members, so they outlive the trees that test bodies hold as locals
// and that keep using them.
class ElementTree : public skintest::SkinTest {
protected:
    std::unique_ptr<CBkDialog> Build(const std::string& xml) {
        auto root = std::make_unique<CBkDialog>();
        // Creator and host go in before the load: the creator is asked for tags while the XML is
        // read, and the tests expect nested elements to have the same host.
        root->SetControlCreator(&creator);
        root->AttachHost(&host);
        // The document dies when Build returns, while the tree lives on in the test.
        auto doc = ParseXml(xml);
        root->LoadFromXml(doc->document_element());
        Layout(*root, 400, 300);
        return root;
    }
    // An empty document when the text does not parse.
    static std::unique_ptr<pugi::xml_document> ParseXml(const std::string& xml) {
        auto doc = ParseXmlDocument(xml);
        // Callers use the result without a null check; document_element() of an empty document is
        // a null node. The explicit move is needed because a local named inside a conditional
        // expression is not moved by itself, and a unique_ptr cannot be copied.
        return doc ? std::move(doc) : std::make_unique<pugi::xml_document>();
    }
    FakeHost host;
    Creator creator;
};

TEST(HandleMap, NeverZeroNeverReused) {
    std::set<BkElementHandle> seen;
    std::vector<std::unique_ptr<CBkWindow>> alive;
    // Every round deletes its 2000 elements before the next begins, so a map that recycled freed
    // handles would fail the insert below from the second round on.
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 2000; ++i) alive.push_back(std::make_unique<CBkDialog>());
        for (auto& e : alive) {
            EXPECT_GT(e->Handle(), 0);
            EXPECT_TRUE(seen.insert(e->Handle()).second) << "handle reused";
            EXPECT_EQ(BkHandleMap::Instance().Lookup(e->Handle()), e.get());
        }
        // Read before clear(), which destroys the element that holds it.
        BkElementHandle last = alive.back()->Handle();
        alive.clear();
        EXPECT_EQ(BkHandleMap::Instance().Lookup(last), nullptr) << "deleted elements look up to nothing";
    }
    EXPECT_EQ(seen.size(), 10000u);
}

TEST(HandleMap, UniqueAcrossThreads) {
    // Host windows may build trees on different threads; the map is their one shared structure.
    std::vector<std::vector<BkElementHandle>> perThread(4);
    std::vector<std::thread> threads;
    for (auto& handles : perThread)
        threads.emplace_back([&handles] {
            // Each thread appends to its own inner vector, and the outer one is not resized while
            // they run, so the captured reference stays valid without a lock. Every element dies
            // at the end of its iteration, which also tempts the map to hand its number out again.
            for (int i = 0; i < 2000; ++i) {
                CBkDialog e;
                handles.push_back(e.Handle());
            }
        });
    for (auto& t : threads) t.join();
    std::set<BkElementHandle> all;
    for (auto& handles : perThread) all.insert(handles.begin(), handles.end());
    // The set drops duplicates, so 4 threads × 2000 handles give 8000 only if no two are equal.
    EXPECT_EQ(all.size(), 8000u);
    EXPECT_EQ(all.count(0), 0u);
}

TEST_F(ElementTree, LoadingFactoryCreatorAndFindById) {
    BkString::Instance().Load({R"(<string><s id="4">下载</s></string>)"});
    auto root = Build(R"(<dlg>
        <text id="1" tip="t%str4%">开始%str4%</text>
        <unknown id="2"><text id="3"/></unknown>
        <Text id="9"/>
        <dlg id="5"><dlg id="6"><realwnd id="7"/></dlg></dlg>
        <text id="6"/>
      </dlg>)");
    CBkWindow* text = root->FindById(1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->InnerText(), L"开始下载");
    EXPECT_EQ(text->TipText(), L"t下载");
    EXPECT_EQ(root->FindById(3), nullptr) << "an unknown tag is skipped with its subtree";
    EXPECT_EQ(root->FindById(9), nullptr) << "tags are case-sensitive";
    EXPECT_EQ(std::count(creator.asked.begin(), creator.asked.end(), "unknown"), 1);
    EXPECT_NE(root->FindById(7), nullptr) << "nested dlgs carry the creator";
    // Id 6 occurs twice: on a dlg inside dlg 5 and, later in the text, on a direct child of the
    // root. A plain depth-first search would meet the dlg first.
    EXPECT_STREQ(root->FindById(6)->ElementName(), "text") << "direct children are searched before subtrees";
    // The host was attached to the root alone, yet it is found three levels down.
    EXPECT_EQ(root->FindById(7)->Host(), &host);
    ASSERT_NE(root->FindById(7)->Parent(), nullptr);
    EXPECT_EQ(root->FindById(7)->Parent()->Id(), 6);

    // Loading children again destroys the old ones first.
    BkElementHandle old = text->Handle();
    // The outer dlg is just a wrapper here; its first child element is what gets loaded. From the
    // next line on `text` dangles, so the check uses the saved handle.
    auto doc = ParseXml("<dlg><text id=\"20\"/></dlg>");
    root->LoadChildElements(FirstElement(doc->document_element()));
    EXPECT_EQ(BkHandleMap::Instance().Lookup(old), nullptr);
    // Ids 1, 5 and 6 were the direct children before; the new text 20 is the sole one now.
    EXPECT_EQ(root->Children().size(), 1u);
}

TEST_F(ElementTree, AttributesStatesAndDeepTests) {
    LoadStyles(R"(<style><class name="hand" cursor="hand"/></style>)");
    auto root = Build(R"(<dlg><dlg id="1"><text id="2" class="hand" valign="middle" align="right"/></dlg></dlg>)");
    CBkWindow* outer = root->FindById(1);
    CBkWindow* text = root->FindById(2);
    EXPECT_EQ(text->VAlign(), BkAlignMiddle);
    EXPECT_EQ(text->HAlign(), BkAlignRight);
    EXPECT_EQ(text->SetAttribute("valign", "centre", false), AttrResult::Unknown);
    EXPECT_EQ(text->VAlign(), BkAlignMiddle) << "unchanged by a bad value";
    EXPECT_EQ(text->SetAttribute("id", "3", false), AttrResult::Changed);
    EXPECT_EQ(text->SetAttribute("class", "hand", false), AttrResult::Ok);
    EXPECT_EQ(text->SetAttribute("nonsense", "1", false), AttrResult::Unknown);

    // ChangeState takes the bits to add, then the bits to remove, and returns the state from
    // before the call. Here: 0, then Hover|Checked; adding PushDown and removing Hover leaves
    // PushDown|Checked.
    EXPECT_EQ(text->ChangeState(BkStateHover | BkStateChecked, 0), 0u);
    EXPECT_EQ(text->ChangeState(BkStatePushDown, BkStateHover), BkStateHover | BkStateChecked);
    EXPECT_EQ(text->State(), BkStatePushDown | BkStateChecked);

    EXPECT_TRUE(text->IsShownDeep());
    // The bits are set on the parent alone; the text's answers change because the deep tests look
    // at its ancestors as well.
    outer->ChangeState(BkStateInvisible | BkStateDisabled, 0);
    EXPECT_FALSE(text->IsShownDeep());
    EXPECT_TRUE(text->IsDisabledDeep());
    outer->ChangeState(0, BkStateInvisible | BkStateDisabled);
    EXPECT_TRUE(text->IsShownDeep());
    EXPECT_FALSE(text->IsDisabledDeep());

    text->ApplyCursor();
    EXPECT_EQ(host.cursor, IDC_HAND);

    // A tip changed at run time reaches the host's tooltip; an empty one clears it.
    text->SetAttribute("tip", "new", false);
    EXPECT_EQ(host.tips[text->Handle()], L"new");
    text->SetAttribute("tip", "", false);
    // count() is used because operator[] would insert an empty tip and hide whether the entry was
    // erased.
    EXPECT_EQ(host.tips.count(text->Handle()), 0u);
}

// A kind's own attributes through the shared binder, each syntax once.
TEST(AttrBinder, BindsEachSyntaxAndLeavesUnknownsAlone) {
    // The defaults differ from the values expected below; 7 is not in the enum table either, so a
    // field the binder failed to write would show.
    struct Kind {
        int n = 0;
        COLORREF color = CLR_INVALID;
        std::string skin;
        std::wstring caption;
        uint32_t side = 7;
    };
    BkAttrBinder<Kind> t;
    // Pairs an attribute name with the member it fills. For "side" the table also lists the
    // accepted words and the number stored for each.
    t.Int("n", &Kind::n).Color("c", &Kind::color).Narrow("skin", &Kind::skin).Text("caption", &Kind::caption)
        .Enum("side", &Kind::side, {{"top", 0}, {"left", 1}});
    Kind k;
    // Number parsing stops at the first character that does not fit: "-12x" stores -12 and still
    // counts as a change.
    EXPECT_EQ(t.Set(k, "n", "-12x", true), AttrResult::Changed);
    EXPECT_EQ(t.Set(k, "c", "ff0010", true), AttrResult::Changed);
    t.Set(k, "skin", "btn_ok", true);
    t.Set(k, "caption", "确定", true);
    EXPECT_EQ(t.Set(k, "side", "left", true), AttrResult::Ok);
    // A word outside the table is refused and leaves the field alone, so side is still 1, from
    // "left", at the end.
    EXPECT_EQ(t.Set(k, "side", "right", true), AttrResult::Unknown);
    EXPECT_EQ(t.Set(k, "other", "1", true), AttrResult::Unknown);
    EXPECT_EQ(k.n, -12);
    EXPECT_EQ(k.color, Rgb(0xff, 0, 0x10));
    EXPECT_EQ(k.skin, "btn_ok");
    EXPECT_EQ(k.caption, L"确定");
    EXPECT_EQ(k.side, 1u);
}

TEST_F(ElementTree, HidingAContainerHidesTheRealWindowsBelowIt) {
    auto root = Build(R"(<dlg>
        <dlg id="10"><realwnd id="11"/><dlg id="12" show="0"><realwnd id="13"/></dlg>
                     <realwnd id="14" show="0"/></dlg>
        <realwnd id="20"/>
      </dlg>)");
    CBkWindow* panel = root->FindById(10);
    // Goes through the message rather than ChangeState, since the message both sets the state bit
    // and walks down to the real windows.
    panel->SendElementMessage(WM_SHOWWINDOW, 0);
    EXPECT_TRUE(panel->State() & BkStateInvisible);
    // Comparing the whole map also proves that window 20, outside the panel, was not touched.
    EXPECT_EQ(host.realShown, (std::map<int, bool>{{11, false}, {13, false}, {14, false}}));
    host.realShown.clear();
    panel->SendElementMessage(WM_SHOWWINDOW, 1);
    // 13 stays hidden because of its parent 12, 14 because of its own show="0".
    EXPECT_EQ(host.realShown, (std::map<int, bool>{{11, true}, {13, false}, {14, false}}))
        << "only those whose ancestors are all visible come back";
    EXPECT_TRUE(root->FindById(12)->State() & BkStateInvisible) << "the walk leaves inner states alone";
}

TEST_F(ElementTree, RepaintRequestsAndMouseNotifications) {
    auto root = Build(R"(<dlg><dlg id="1" pos="10,20,110,70"><text id="2" notify="3" pos="0,0,5,5"/>
                               <text id="3" pos="0,0,5,5"/></dlg></dlg>)");
    CBkWindow* panel = root->FindById(1);
    panel->RequestRepaint();
    ASSERT_EQ(host.notes.size(), 1u);
    EXPECT_EQ(host.notes[0].code, BkNotifyInvalidateRect);
    EXPECT_EQ(host.notes[0].hwndFrom, nullptr);
    // A repaint request names the element itself (idFrom 1, no hwndFrom), whereas the mouse
    // notifications below come from the host: idFrom 1000 and the host as sender.
    EXPECT_EQ(host.notes[0].idFrom, 1);
    EXPECT_EQ(host.ids[0], 1);
    EXPECT_EQ(host.notes[0].handle, panel->Handle());
    EXPECT_EQ(host.notes[0].rect, (Rect{10, 20, 110, 70}));

    host.notes.clear();
    // The panel is hidden, not text 2, so the request is dropped because of an ancestor. The bit
    // is cleared again before the next check, which leaves the dead host as its one cause.
    panel->ChangeState(BkStateInvisible, 0);
    root->FindById(2)->RequestRepaint();
    panel->ChangeState(0, BkStateInvisible);
    host.alive = false;
    panel->RequestRepaint();
    host.alive = true;
    EXPECT_TRUE(host.notes.empty()) << "hidden elements and a dead host ask for nothing";

    CBkWindow* noisy = root->FindById(2);
    noisy->SendElementMessage(WM_MOUSEMOVE, 0, MakePointParam(12, 22));
    EXPECT_TRUE(noisy->IsHandled());
    noisy->SendElementMessage(WM_MOUSELEAVE);
    // Text 3 has no notify attribute and so adds nothing: three messages, two notifications.
    root->FindById(3)->SendElementMessage(WM_MOUSEMOVE, 0, MakePointParam(12, 22));
    ASSERT_EQ(host.notes.size(), 2u);
    EXPECT_EQ(host.notes[0].code, BkNotifyElementMouse);
    EXPECT_EQ(host.notes[0].idFrom, 1000);
    EXPECT_EQ(host.notes[0].hwndFrom, &host);
    EXPECT_EQ(host.notes[0].elementId, 2);
    EXPECT_STREQ(host.notes[0].name, "wnd");
    EXPECT_EQ(host.notes[0].event, BkElementMouseMove);
    EXPECT_EQ(host.notes[1].event, BkElementMouseLeave);
    EXPECT_EQ(noisy->SendElementMessage(WM_CREATE), 1);
    // Coordinates left of or above the origin must keep their sign; read back as an unsigned
    // 16-bit half, -3 would be 65533.
    EXPECT_EQ(PointFromParam(MakePointParam(-3, 7)), (Point{-3, 7}));
}

}  // namespace
