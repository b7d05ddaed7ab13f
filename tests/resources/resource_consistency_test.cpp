// Consistency of one program's resources as compiled into it: every skin, style class,
// string and picture that a layout, a style or the program's code names exists; every
// picture has the size its skin implies; nothing is carried that nobody uses; and the
// skin framework itself loads every skin and string.
#include <string>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "program_profile.h"
#include "resource_set.h"
#include "skin/element/bk_xml.h"
#include "skin/resource/bk_resource_loader.h"
#include "skin/resource/skin_reload.h"
#include "skin/skins/bk_skin_registry.h"
#include "skin/style/bk_string.h"

namespace restest {
namespace {

// Fixture whose tests share one reading of the resources. They see it through a const reference,
// so no test can change what the next one finds, and the tests may run in any order.
class ResourceConsistency : public ::testing::Test {
protected:
    // Reading and parsing happen once per suite, not once per test. The root is a path in Qt's
    // resource system, so the files come out of the test binary itself. Reading asserts nothing:
    // trouble is gathered in problems for the first test to report.
    static void SetUpTestSuite() { set_ = new ResourceSet(ReadResourceSet(":/skinres")); }
    static void TearDownTestSuite() { delete set_; }
    static const ResourceSet& Set() { return *set_; }
    static const ProgramProfile& Want() { return Profile(); }

private:
    // Owned by the suite: created before its first test and deleted after its last, so it is valid
    // only while tests of this fixture run.
    static ResourceSet* set_;
};

ResourceSet* ResourceConsistency::set_ = nullptr;

// The element kinds the element factory and the tab control create; a misspelt tag would
// silently create nothing.
const std::set<std::string> kElementKinds = {
    "dlg", "text", "button", "img", "imgbg", "scrollimg", "progress", "progressex", "imgbtn", "skinbtn",
    "realwnd", "realwnd2", "hr", "check", "icon", "tabctrl", "radio", "customradio", "richtext", "link",
    "memimage", "storageimage", "imgbtnsized", "imggray", "imgex", "imgrotale", "slider", "dlgbtn", "hicon",
    "tab"};

// Reports what the reader noted while parsing, then looks for documents that are absent
// altogether. The second part is needed because the reader skips a missing table without noting a
// problem.
TEST_F(ResourceConsistency, DocumentsParseAndEveryLayoutIsThere) {
    for (const std::string& problem : Set().problems) ADD_FAILURE() << problem;
    for (const char* table : {"60000.xml", "60001.xml", "60002.xml"})
        EXPECT_TRUE(Set().documents.count(table)) << table << " missing";
    for (int id : Want().layouts)
        EXPECT_TRUE(Set().documents.count(std::to_string(id) + ".xml")) << "layout " << id << " missing";
}

// Tags are pooled over all layouts, so a failure names the tag but not its layout. Ids are counted
// per document: the same id may appear in two layouts, but not twice in one.
TEST_F(ResourceConsistency, LayoutsUseKnownElementKindsAndDistinctIds) {
    for (const std::string& tag : Set().tags) EXPECT_TRUE(kElementKinds.count(tag)) << "unknown element <" << tag << ">";
    for (const auto& [name, doc] : Set().documents) {
        // The tables are no layouts; repeated string ids are caught while the string table is
        // read.
        if (name.starts_with("6000")) continue;
        std::map<std::string, int> seen;
        // A lambda cannot name itself, so it gets itself as the first argument in order to
        // recurse. The walk starts at the root, which means ids on the layer and its parts count
        // too.
        auto walk = [&](auto&& self, pugi::xml_node e) -> void {
            if (const char* id = skin::AttributeOf(e, "id")) ++seen[id];
            for (pugi::xml_node c = skin::FirstElement(e); c; c = skin::NextElement(c)) self(self, c);
        };
        walk(walk, doc->document_element());
        for (const auto& [id, count] : seen) EXPECT_EQ(count, 1) << name << ": id " << id << " used " << count << " times";
    }
}

// Joins the names found in the documents with those the profile says the code uses, then looks
// each one up among the definitions. A failure therefore doesn't tell which of the two sides named
// it.
TEST_F(ResourceConsistency, EveryNamedSkinClassAndStringExists) {
    std::set<std::string> skins = Set().namedSkins, classes = Set().namedClasses;
    std::set<int> strings = Set().namedStrings;
    skins.insert(Want().skinsByCode.begin(), Want().skinsByCode.end());
    classes.insert(Want().classesByCode.begin(), Want().classesByCode.end());
    strings.insert(Want().stringsByCode.begin(), Want().stringsByCode.end());
    for (const std::string& s : skins) EXPECT_TRUE(Set().skins.count(s)) << "skin \"" << s << "\" is not defined";
    for (const std::string& c : classes) EXPECT_TRUE(Set().classes.count(c)) << "class \"" << c << "\" is not defined";
    for (int id : strings) EXPECT_TRUE(Set().strings.count(id)) << "string " << id << " is not defined";
    // These must stay undefined, so a name listed both here and in skinsByCode could never pass.
    for (const std::string& s : Want().skinsLeftOut) EXPECT_FALSE(Set().skins.count(s)) << "skin \"" << s << "\" is defined";
    for (const auto& [name, skin] : Set().skins) {
        // Empty for a skin kind that draws without a picture, or for a skin with no src; there is
        // no file to look for then.
        const std::string file = ResourceSet::PictureFile(skin);
        if (!file.empty()) {
            EXPECT_TRUE(Set().files.count(file)) << "skin \"" << name << "\": picture " << file << " missing";
        }
    }
}

// The reverse of the test above: starts from each definition and file and asks who names it. A
// skin named only by a style class, or a string named only by another string, counts as used here.
TEST_F(ResourceConsistency, NothingIsLeftUnused) {
    std::set<std::string> pictures;
    for (const auto& [name, skin] : Set().skins) {
        EXPECT_TRUE(Set().namedSkins.count(name) || Want().skinsByCode.count(name)) << "skin \"" << name << "\" is unused";
        // Skins without a picture add an empty name, which does no harm because it matches no
        // file.
        pictures.insert(ResourceSet::PictureFile(skin));
    }
    for (const auto& [name, attributes] : Set().classes)
        EXPECT_TRUE(Set().namedClasses.count(name) || Want().classesByCode.count(name)) << "class \"" << name << "\" is unused";
    for (const auto& [id, text] : Set().strings)
        EXPECT_TRUE(Set().namedStrings.count(id) || Want().stringsByCode.count(id)) << "string " << id << " is unused";
    for (const auto& [file, bytes] : Set().files) {
        if (file.ends_with(".xml")) {
            // atoi stops at the dot, so "101.xml" gives 101. A name without leading digits gives 0
            // and is reported unless 0 is a layout.
            const int id = std::atoi(file.c_str());
            EXPECT_TRUE(Want().layouts.count(id) || (id >= 60000 && id <= 60002)) << file << " is not a known document";
        } else {
            // A dense copy is used where its picture is.
            const std::string named = ResourceSet::NormalPicture(file);
            EXPECT_TRUE(pictures.count(named) || Want().otherFiles.count(named)) << file << " is named by no skin";
        }
    }
}

// Every picture of a skin comes with a copy at twice its size for dense screens, and every
// dense copy has its picture.
TEST_F(ResourceConsistency, PicturesHaveDenseCopiesOfTwiceTheSize) {
    // First direction, from skin to dense copy: a 60x15 picture needs a 120x30 one. Only PNG
    // pictures are held to this.
    for (const auto& [name, skin] : Set().skins) {
        const std::string file = ResourceSet::PictureFile(skin);
        if (file.empty() || !file.ends_with(".png")) continue;
        const QImage picture = Set().Picture(skin), dense = Set().PictureNamed(ResourceSet::DensePicture(file));
        ASSERT_FALSE(dense.isNull()) << "skin \"" << name << "\": " << ResourceSet::DensePicture(file) << " missing";
        EXPECT_EQ(dense.size(), picture.size() * 2) << ResourceSet::DensePicture(file);
    }
    // Second direction, from dense copy to picture. NormalPicture changes a name only if it
    // carries the dense mark, so a difference picks out the dense copies.
    for (const auto& [file, bytes] : Set().files)
        if (ResourceSet::NormalPicture(file) != file) {
            EXPECT_TRUE(Set().files.count(ResourceSet::NormalPicture(file))) << file << " has no picture of its own";
        }
}

TEST_F(ResourceConsistency, PicturesHaveTheSizesTheirSkinsImply) {
    for (const auto& [name, skin] : Set().skins) {
        if (ResourceSet::PictureFile(skin).empty()) continue;
        const QImage picture = Set().Picture(skin);
        ASSERT_FALSE(picture.isNull()) << "skin \"" << name << "\": picture does not decode";
        const int sub = skin.Int("subwidth");
        // A positive subwidth marks a strip of equal images side by side, four unless the profile
        // says otherwise. For ombra_checkbox, with 2 images of 15, the picture must be 30 wide.
        if (sub > 0) {
            auto count = Want().stateCounts.find(name);
            const int states = count == Want().stateCounts.end() ? 4 : count->second;
            EXPECT_EQ(picture.width(), sub * states) << "skin \"" << name << "\": " << states << " images of " << sub;
        }
        const int ml = skin.Int("margin_left"), mr = skin.Int("margin_right");
        const int mt = skin.Int("margin_top"), mb = skin.Int("margin_bottom");
        // Strictly greater, so at least one pixel is left to stretch between the margins. Absent
        // margins read as 0.
        EXPECT_GT(picture.width(), ml + mr) << "skin \"" << name << "\": no middle between the side margins";
        EXPECT_GT(picture.height(), mt + mb) << "skin \"" << name << "\": no middle between the end margins";

        // From here on the width is that of one image, since that is what a control draws from a
        // strip.
        const int w = sub > 0 ? sub : picture.width(), h = picture.height();
        if (auto fixed = Want().drawnSizes.find(name); fixed != Want().drawnSizes.end()) {
            if (fixed->second.width) {
                EXPECT_EQ(w, fixed->second.width) << "skin \"" << name << "\" width";
            }
            if (fixed->second.height) {
                EXPECT_EQ(h, fixed->second.height) << "skin \"" << name << "\" height";
            }
        }
        for (const SkinUse& use : Set().skinUses) {
            if (use.skin != name) continue;
            const std::string where = use.layout + " " + use.element + " with skin \"" + name + "\"";
            // State images are drawn at their natural size; a horizontal three-part picture is
            // not stretched vertically, a vertical one not horizontally.
            const bool vertical = mt > 0 || mb > 0;
            // An extent of 0 means pos gave no plain one, so nothing is compared. For a skin
            // without subwidth or end margins, a control at "0,0,200,24" may stretch the picture
            // to 200 wide, but the picture must be 24 high.
            if (use.width && (sub > 0 || vertical)) {
                EXPECT_EQ(w, use.width) << where;
            }
            if (use.height && !vertical) {
                EXPECT_EQ(h, use.height) << where;
            }
        }
    }
}

// The same resources through the skin framework, as the program loads them at start.
TEST_F(ResourceConsistency, SkinFrameworkLoadsEverySkinAndString) {
    // Fills the skin registry that the loop below asks; the string table is loaded separately, and
    // the test stops if that fails, since the string checks depend on it.
    skin::ReloadSkin();
    ASSERT_TRUE(skin::LoadStringTable());
    for (const auto& [name, def] : Set().skins) {
        skin::CBkSkinBase* s = skin::BkSkinRegistry::Instance().Get(name);
        ASSERT_NE(s, nullptr) << name;
        if (ResourceSet::PictureFile(def).empty()) continue;
        const QImage picture = Set().Picture(def);
        const int sub = def.Int("subwidth");
        // The framework must report one image of a strip, not the whole picture, matching the
        // width that layouts are checked against.
        EXPECT_EQ(s->GetSize(), (skin::Size{sub > 0 ? sub : picture.width(), picture.height()})) << name;
    }
    // An s element without text is stored as an empty string by the reader and only fails here.
    for (const auto& [id, text] : Set().strings) {
        auto loaded = skin::BkString::Instance().Get(id);
        ASSERT_TRUE(loaded.has_value()) << id;
        EXPECT_FALSE(loaded->empty()) << "string " << id << " is empty";
    }
    for (const auto& [id, formats] : Want().richTextStrings) {
        const std::string text = platform::WideToUtf8(skin::BkString::Instance().Get(id).value_or(L""));
        size_t count = 0;
        // Steps past both characters of each match, so "%d of %d" counts 2. An id that isn't in
        // the table becomes an empty text and counts 0.
        for (size_t at = text.find("%d"); at != std::string::npos; at = text.find("%d", at + 2)) ++count;
        EXPECT_EQ(count, static_cast<size_t>(formats)) << "string " << id;
        // The wrapper gives the text a single root, so a string may hold several elements or bare
        // text and still parse as a document.
        EXPECT_NE(skin::ParseXmlDocument("<richtext>" + text + "</richtext>"), nullptr)
            << "string " << id << " is no rich-text markup: " << text;
    }
}

}  // namespace
}  // namespace restest
