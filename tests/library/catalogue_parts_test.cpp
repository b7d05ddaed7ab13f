// Large catalogues are read a part at a time: the cut between the updates, the texts that
// are read whole instead, and records that do not depend on where the parts end.
#include <gtest/gtest.h>

#include "library/bk_dat_lib_content.h"
#include "library/catalogue_parts.h"
#include "library/catalogue_read.h"
#include "library/nuv_patch_library_logic.h"
#include "platform/text.h"
#include "support/temp_dir.h"

using testsupport::WriteFile;

namespace {

TEST(CataloguePartsTest, CutsBetweenUpdatesOrLeavesTheTextWhole) {
    struct Case {
        const char* name;
        std::string text;
        int parts;  // -1: read whole
    };
    const Case cases[] = {
        {"plain", "<?xml version=\"1.0\"?><lib a=\"x>y\"><Updates n=\"2\"><u/><u><k>1</k></u>text</Updates></lib>", 3},
        {"markup that looks like tags", "<lib><Updates><u><!-- </u> --><![CDATA[</u>]]><?p </u>?></u><u/></Updates></lib>", 2},
        {"the first of two", "<lib><Other/><Updates><u/></Updates><Updates><u/><u/></Updates></lib>", 1},
        {"empty", "<lib><Updates></Updates></lib>", 0},
        {"no updates element", "<lib><Other><u/></Other></lib>", -1},
        {"updates deeper down", "<lib><x><Updates><u/></Updates></x></lib>", -1},
        {"an empty tag", "<lib><Updates/></lib>", -1},
        {"an instruction a reader could take for it", "<lib><?Updates x?><Updates><u/></Updates></lib>", -1},
        {"a document type", "<!DOCTYPE lib [<!ENTITY e \"</u>\">]><lib><Updates><u/></Updates></lib>", -1},
        {"unclosed", "<lib><Updates><u/>", -1},
        {"a tag without its end", "<lib><Updates><u", -1},
    };
    for (const Case& c : cases) {
        const auto cut = library::CutCatalogue(c.text, 1);
        if (c.parts < 0) {
            EXPECT_FALSE(cut) << c.name;
            continue;
        }
        ASSERT_TRUE(cut) << c.name;
        EXPECT_EQ(static_cast<int>(cut->parts.size()), c.parts) << c.name;
        // The parts are the updates element's content, whole and in order.
        std::string joined;
        for (auto [begin, end] : cut->parts) joined += c.text.substr(begin, end - begin);
        EXPECT_EQ(joined, c.text.substr(cut->contentBegin, cut->contentEnd - cut->contentBegin)) << c.name;
        EXPECT_EQ(c.text.compare(cut->updatesTag, 8, "<Updates"), 0) << c.name;
    }
    // Parts gather updates up to their size.
    EXPECT_EQ(library::CutCatalogue("<l><Updates><u>12345</u><u>12345</u><u>12345</u></Updates></l>", 20)->parts.size(), 2u);
}

std::string Entry(const std::string& url, const std::string& os = "win7") {
    return "<s><Condition os=\"" + os + "\"/><CN><DownURL>" + url + "</DownURL><Size>7</Size></CN></s>";
}
std::string Update(const std::string& kbid, const std::string& name, const std::string& subs) {
    return "<u><KBID>" + kbid + "</KBID><Name>" + name + "</Name><Subitems>" + subs + "</Subitems></u>";
}

// Every field a reading gives, one line per record.
std::string Dump(const PatchFileList& records) {
    std::string out;
    for (const auto& r : records)
        out += platform::WideToUtf8(r->DownURL.Wide() + L"|" + r->KB->KBID.Wide() + L"|" + r->KB->Name.Wide() + L"|" +
                                    r->OSName.Wide() + L"|" + r->OffiName.Wide()) +
               "|" + std::to_string(r->Category) + "|" + std::to_string(r->Size) + "\n";
    return out;
}

class CataloguePartsReading : public ::testing::Test {
protected:
    void TearDown() override { library::SetCataloguePartBytes(size_t{8} << 20); }

    std::string Write(const std::string& name, const std::string& prolog) {
        const std::string gbk = platform::WideToAnsi(L"安全更新");
        const std::string updates =
            // KB 7's first update has no file: its text must come from the part it lies in.
            Update("7", "first of seven", "") + "<!-- a comment -->" +
            Update("8", gbk, Entry("http://x/a.msu") + Entry("http://x/A.msu", "win10")) +
            Update("7", "second of seven", Entry("http://x/b.msu")) +
            Update("9", "nine", Entry("http://x/" + gbk + ".msu") + Entry("http://x/c.msu", "win8")) +
            Update("8", "again", Entry("HTTP://X/a.msu", "win2k12"));
        WriteFile(tmp / name, BkDatLibContent::Encode(prolog + "<lib><Updates num=\"5\">" + updates + "</Updates></lib>", 0x21));
        return tmp / name;
    }
    testsupport::TempDir tmp;
};

TEST_F(CataloguePartsReading, RecordsDoNotDependOnWhereThePartsEnd) {
    // Read whole (a document type keeps it from being cut) and in parts of every update.
    const std::string whole = Write("whole.dat", "<!DOCTYPE lib>"), cut = Write("cut.dat", "");
    EXPECT_FALSE(library::ParseCatalogueFile(testsupport::Widen(whole))->inParts);
    EXPECT_TRUE(library::ParseCatalogueFile(testsupport::Widen(cut))->inParts);
    PatchFileList fromWhole, fromParts;
    PatchUrlMap urlsWhole, urlsParts;
    ASSERT_TRUE(NuvPatchLibraryLogic::Instance().ReadCatalogue(testsupport::Widen(whole), fromWhole, urlsWhole));
    library::SetCataloguePartBytes(1);
    ASSERT_TRUE(NuvPatchLibraryLogic::Instance().ReadCatalogue(testsupport::Widen(cut), fromParts, urlsParts));
    EXPECT_EQ(Dump(fromParts), Dump(fromWhole));
    EXPECT_NE(Dump(fromParts).find("http://x/b.msu|KB7|first of seven|Win7"), std::string::npos) << Dump(fromParts);
    EXPECT_EQ(fromParts.size(), 4u);

    // A synchronization's reading against a catalogue that has one of the URLs in another case.
    const std::vector<std::string_view> existing{"http://X/C.msu", "http://x/gone.msu"};
    for (size_t bytes : {size_t{1}, size_t{8} << 20}) {
        library::SetCataloguePartBytes(bytes);
        library::CatalogueRead read(existing);
        ASSERT_TRUE(read.Add(library::ParseCatalogueFile(testsupport::Widen(cut))));
        EXPECT_EQ(read.UrlCount(), 4u);
        EXPECT_EQ(read.Kept(), (std::vector<bool>{true, false}));
        const PatchFileList built = read.TakeNewRecords();
        std::string expected = Dump(fromWhole);
        expected.erase(expected.find("http://x/c.msu"), expected.find('\n', expected.find("http://x/c.msu")) -
                                                             expected.find("http://x/c.msu") + 1);
        EXPECT_EQ(Dump(built), expected) << bytes;
    }
}

TEST_F(CataloguePartsReading, APartThatDoesNotParseMakesTheFileUnreadable) {
    library::SetCataloguePartBytes(1);
    const std::string bad = tmp / "bad.dat";
    // The cut does not match end tags to start tags: the part's parser does.
    WriteFile(bad, BkDatLibContent::Encode("<lib><Updates>" + Update("1", "one", Entry("http://x/1")) +
                                               "<u><KBID>2</KBID><Name>two</Nme></u></Updates></lib>",
                                           1));
    PatchFileList records;
    PatchUrlMap urls;
    EXPECT_FALSE(NuvPatchLibraryLogic::Instance().ReadCatalogue(testsupport::Widen(bad), records, urls));
    // A new data file is checked whole before it is installed.
    EXPECT_FALSE(library::ParseCatalogueData(BkDatLibContent::Encode("<lib><Updates><u>1</u><u><a></b></u></Updates></lib>", 1),
                                             L"data"));
    EXPECT_TRUE(library::ParseCatalogueData(BkDatLibContent::Encode("<lib><Updates><u>1</u><u><a></a></u></Updates></lib>", 1),
                                            L"data"));
}

}  // namespace
