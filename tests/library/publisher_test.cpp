// The publisher's streaming paths make the same files as the whole-text ones.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue_text.h"
#include "publisher.h"
#include "support/temp_dir.h"

namespace {

// Feeds the text in pieces of the given size, the last one possibly shorter, and gathers what the
// converter hands to its sink. The result is complete only after Finish.
std::string ConvertInPieces(const std::string& utf8, size_t piece) {
    std::string out;
    // The comma expression appends the bytes and then returns true, which tells the converter that
    // the sink took them.
    patchlib::AnsiCatalogueConverter converter([&out](std::string_view ansi) { return out.append(ansi), true; });
    for (size_t pos = 0; pos < utf8.size(); pos += piece) EXPECT_TRUE(converter.Add(std::string_view(utf8).substr(pos, piece)));
    EXPECT_TRUE(converter.Finish());
    return out;
}

TEST(Publisher, CataloguesConvertTheSameInAnyPieces) {
    // The text has three traps: the encoding words repeated outside the declaration, a three-byte
    // character cut short after E8 A1, and a stray 80.
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lib><Name>补丁 (KB1)</Name>"
                             "<Note>encoding=\"UTF-8\" stays in the text</Note><Bad>\xE8\xA1 \x80</Bad></lib>\n";
    // Only the declaration changes its encoding name. Every byte that cannot be decoded becomes
    // one question mark, so E8 A1 gives two and 80 gives one.
    const std::string ansi = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<lib><Name>\xB2\xB9\xB6\xA1 (KB1)</Name>"
                             "<Note>encoding=\"UTF-8\" stays in the text</Note><Bad>?? ?</Bad></lib>\n";
    EXPECT_EQ(patchlib::CatalogueToAnsi(utf8), ansi);
    // Every piece size is tried, so cuts fall inside the declaration, inside characters and inside
    // the broken sequence. Size 1 cuts everywhere.
    for (size_t piece = 1; piece <= utf8.size(); ++piece) EXPECT_EQ(ConvertInPieces(utf8, piece), ansi) << piece;

    // Long runs without ASCII and a declaration in single quotes.
    std::string chinese;
    for (int i = 0; i < 50000; ++i) chinese += "安全更新";
    const std::string long_ = "<?xml version='1.0' encoding='utf-8'?><a>" + chinese + "</a>";
    const std::string whole = patchlib::CatalogueToAnsi(long_);
    EXPECT_EQ(whole.substr(0, 36), "<?xml version='1.0' encoding=\"GBK\"?>");
    // The quoted name shrinks from seven characters to five, which is the 2. The 600000 bytes of
    // Chinese text lose a third, 200000.
    EXPECT_EQ(whole.size(), long_.size() - 2 - chinese.size() / 3);  // three bytes become two
    // The last size exceeds the whole text, so it arrives in one piece. Comparing inside
    // EXPECT_TRUE keeps a failure from printing hundreds of kilobytes.
    for (size_t piece : {1000u, 4096u, 65537u, 1u << 20}) EXPECT_TRUE(ConvertInPieces(long_, piece) == whole) << piece;
}

// One catalogue is given as UTF-8 and as GBK on disk, and twice as converted text in memory. Both
// ways must give equal trees, so reading in pieces, converting and skipping the conversion are all
// covered.
TEST(Publisher, CataloguesOnDiskPublishAsInMemory) {
    std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lib><Updates>";
    for (int i = 0; i < 30000; ++i) utf8 += "<u><KBID>" + std::to_string(i) + "</KBID><Name>补丁</Name></u>\n";
    utf8 += "</Updates></lib>\n";
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "system.xml", utf8);
    testsupport::WriteFile(dir / "office.xml", patchlib::CatalogueToAnsi(utf8));  // GBK already

    std::string error;
    // The flag says whether the file is GBK already and must not be converted again; the last
    // value is the key byte.
    const std::vector<patchlib::CatalogueOnDisk> onDisk = {{"system.dat", dir / "system.xml", false, 0x5A},
                                                           {"office.dat", dir / "office.xml", true, 0x21}};
    const std::vector<patchlib::CatalogueFile> inMemory = {{"system.dat", patchlib::CatalogueToAnsi(utf8), 0x5A},
                                                           {"office.dat", patchlib::CatalogueToAnsi(utf8), 0x21}};
    ASSERT_TRUE(patchlib::WriteDataFile(onDisk[0], dir / "system.dat", error)) << error;
    EXPECT_TRUE(testsupport::ReadFile(dir / "system.dat") == patchlib::BuildDataFile(inMemory[0].catalogueXml, 0x5A));

    ASSERT_TRUE(patchlib::Publish(onDisk, {}, dir / "disk", error)) << error;
    ASSERT_TRUE(patchlib::Publish(inMemory, {}, dir.wpath() + L"memory", error)) << error;
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "disk")) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const auto relative = std::filesystem::relative(entry.path(), dir / "disk").string();
        // The same relative path is read in the other tree, so the files must agree in place as
        // well as in content.
        EXPECT_TRUE(testsupport::ReadFile(entry.path()) == testsupport::ReadFile(dir / ("memory/" + relative))) << relative;
    }
    EXPECT_EQ(files, 4u);  // the index, the list, two data files: nothing made on the way is left

    // A catalogue that cannot be read fails the publication before anything is written.
    const std::vector<patchlib::CatalogueOnDisk> missing = {{"system.dat", dir / "system.xml"},
                                                            {"office.dat", dir / "missing.xml"}};
    EXPECT_FALSE(patchlib::Publish(missing, {}, dir / "failed", error));
    EXPECT_EQ(error, "cannot read " + (dir / "missing.xml"));
    EXPECT_FALSE(std::filesystem::exists(dir / "failed"));
    // A data file name that climbs out with ../ is refused before the output folder is made.
    EXPECT_FALSE(patchlib::Publish({{"../up.dat", dir / "system.xml"}}, {}, dir / "refused", error));
    EXPECT_FALSE(std::filesystem::exists(dir / "up.dat"));
    EXPECT_FALSE(std::filesystem::exists(dir / "refused"));
}

}  // namespace
