// The pictures in resources/ are the art generator's output: drawing them anew gives the
// same pixels, so a picture changed by hand (or a generator changed without redrawing)
// shows up here. Also, the program icons decode with the sizes a desktop asks for.
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <QImage>
#include <QImageReader>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string SourceDir() { return std::getenv("PATCHDESK_SOURCE_DIR"); }

TEST(ArtRegeneration, GeneratorDrawsTheCommittedPictures) {
    testsupport::TempDir out;
    ASSERT_EQ(testsupport::RunProgram({std::getenv("ARTGEN"), out.path()}, out / "artgen.log"), 0)
        << testsupport::ReadFile(out / "artgen.log");
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out.path())) {
        const std::string ext = entry.path().extension();
        if (ext != ".png" && ext != ".ico") continue;
        const std::string relative = fs::relative(entry.path(), out.path());
        const std::string committed = SourceDir() + "/resources/" + relative;
        ASSERT_TRUE(fs::exists(committed)) << relative << " is drawn but not in resources/";
        if (ext == ".ico") {
            EXPECT_EQ(testsupport::ReadFile(committed), testsupport::ReadFile(entry.path())) << relative;
        } else {
            const QImage drawn(QString::fromStdString(entry.path().string()));
            const QImage kept(QString::fromStdString(committed));
            EXPECT_TRUE(!drawn.isNull() && drawn.convertToFormat(QImage::Format_ARGB32) ==
                                               kept.convertToFormat(QImage::Format_ARGB32))
                << relative << " differs from what the generator draws";
        }
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

TEST(ArtRegeneration, ProgramIconsCarryTheSmallAndLargeSizes) {
    for (const char* program : {"patchdesk", "webpane"}) {
        QImageReader reader(QString::fromStdString(SourceDir() + "/resources/" + program + "/128.ico"));
        std::set<int> sizes;
        for (int i = 0; i < reader.imageCount(); ++i) {
            reader.jumpToImage(i);
            const QImage image = reader.read();
            ASSERT_FALSE(image.isNull()) << program << " icon entry " << i;
            sizes.insert(image.width());
        }
        for (int size : {16, 32, 48, 256}) EXPECT_TRUE(sizes.count(size)) << program << " icon lacks " << size;
    }
}

}  // namespace
