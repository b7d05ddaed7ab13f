// The pictures in resources/ are the art generator's output: drawing them anew gives the
// same pixels, so a picture changed by hand (or a generator changed without redrawing)
// shows up here. Also, the program icons decode with the sizes a desktop asks for.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QImage>
#include <QImageReader>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string SourceDir() { return std::getenv("PATCHDESK_SOURCE_DIR"); }

// The same picture, but for rounding: antialiased edges may differ by one step of a channel
// between processors (the raster engine picks its code by the processor's instruction set).
// Every picture of a file: one for a PNG, one per size for an icon.
std::vector<QImage> Frames(const std::string& path) {
    std::vector<QImage> frames;
    QImageReader reader(QString::fromStdString(path));
    for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
        if (i > 0 && !reader.jumpToNextImage()) break;
        frames.push_back(reader.read());
    }
    return frames;
}

bool SamePicture(const QImage& drawn, const QImage& kept) {
    if (drawn.isNull() || drawn.size() != kept.size()) return false;
    const QImage a = drawn.convertToFormat(QImage::Format_ARGB32);
    const QImage b = kept.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (std::abs(qRed(p[x]) - qRed(q[x])) > 1 || std::abs(qGreen(p[x]) - qGreen(q[x])) > 1 ||
                std::abs(qBlue(p[x]) - qBlue(q[x])) > 1 || std::abs(qAlpha(p[x]) - qAlpha(q[x])) > 1)
                return false;
        }
    }
    return true;
}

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
        const auto drawn = Frames(entry.path().string()), kept = Frames(committed);
        EXPECT_EQ(drawn.size(), kept.size()) << relative;
        for (size_t i = 0; i < std::min(drawn.size(), kept.size()); ++i)
            EXPECT_TRUE(SamePicture(drawn[i], kept[i])) << relative << " (picture " << i << ") differs from what the generator draws";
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
