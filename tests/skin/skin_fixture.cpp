/*
 * Gives each skin test an empty set of global tables and the steps from XML text to pixels. The
 * tables are process-wide singletons, so they are reset both before and after a test, and tests in
 * one process must not run at the same time. Pictures are written by id into the test's temporary
 * folder, which SetUp makes the loader's first folder, and the skins find them there. A tree is
 * parsed, loaded, placed and then painted into an offscreen image, whose pixels the tests compare.
 */
#include "skin_fixture.h"

#include <cstdio>
#include <cstdlib>


#include "platform/files.h"
#include "skin/element/bk_xml.h"
#include "skin/gfx/dc.h"
#include "skin/resource/bk_resource_loader.h"
#include "skin/skins/bk_image_pools.h"
#include "skin/skins/bk_skin_registry.h"
#include "skin/style/bk_color.h"
#include "skin/style/bk_string.h"
#include "skin/style/bk_style_pool.h"

namespace skintest {

using namespace skin;

// Clears the singletons that tests fill. The default font and the skin pool's program folder are
// not set here, so a test that changes either one puts it back itself.
static void ResetTables() {
    BkResourceLoader::Instance().SetFirstFolder(L"");
    BkResourceLoader::Instance().SetSecondFolder(L"");
    BkResourceLoader::Instance().SetResourceModule(QString());
    // A path starting with ":/" is in Qt's resource system, so the program root does not depend on
    // the working directory.
    BkResourceLoader::Instance().SetProgramRoot(QStringLiteral(":/skinres"));
    BkPngPool::Instance().Clear();
    BkJpgPool::Instance().Clear();
    BkBmpPool::Instance().Clear();
    BkSkinPool::Instance().Clear();
    BkSkinRegistry::Instance().Clear();
    BkStylePool::Instance().Clear();
    BkColorPool::Instance().Clear();
    BkString::Instance().Clear();
}

void SkinTest::SetUp() {
    // The reset comes first because it also empties the first folder; the other way round it would
    // wipe the path set on the next line.
    ResetTables();
    BkResourceLoader::Instance().SetFirstFolder(oem_.wpath());
}

// Resetting again keeps the loader from pointing at this test's temporary folder once the test is
// over.
void SkinTest::TearDown() { ResetTables(); }

void SkinTest::LoadStyles(const std::string& xml) { BkStylePool::Instance().Load({xml}); }
void SkinTest::LoadSkins(const std::string& xml) { BkSkinRegistry::Instance().Load({xml}); }

// A document that does not parse is recorded as a failure, yet an empty, placed root is returned,
// so callers never get null. No host is attached.
std::unique_ptr<CBkDialog> SkinTest::BuildTree(const std::string& xml, int w, int h) {
    auto doc = ParseXmlDocument(xml);
    EXPECT_TRUE(doc) << "test layout does not parse";
    auto root = std::make_unique<CBkDialog>();
    if (doc) root->LoadFromXml(doc->document_element());
    Layout(*root, w, h);
    return root;
}

void SkinTest::Layout(CBkDialog& root, int w, int h) {
    WindowPos wp{0, 0, w, h};
    root.SendPlace(wp);
}

QImage SkinTest::Render(CBkDialog& root, int w, int h, QColor background) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    {
        Dc dc(image);
        // In transparent mode text leaves the pixels between its strokes alone, so the chosen
        // background stays visible there.
        dc.SetBkMode(TRANSPARENT);
        root.PaintIfDirty(dc, nullptr);
    }
    return image;
}

// The kind serves as file extension and picks the encoder; anything but jpg and bmp is written as
// PNG. A failed save ends this helper only, and the calling test runs on.
void SkinTest::PutPicture(int id, const char* kind, const QImage& image) const {
    std::string path = oem_ / (std::to_string(id) + "." + kind);
    const char* format = std::string(kind) == "jpg" ? "JPG" : std::string(kind) == "bmp" ? "BMP" : "PNG";
    ASSERT_TRUE(image.save(QString::fromStdString(path), format, 100)) << path;
}

// Builds the file by hand: a 14-byte file header and a 40-byte info header put the pixels at
// offset 54. A 4 × 2 picture has 32 bytes of pixels and a file of 86. Rows of 4-byte pixels need
// no padding.
void SkinTest::PutBmp32(int id, const QImage& image) const {
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    const uint32_t pixels = static_cast<uint32_t>(img.width() * img.height() * 4);
    std::string b;
    // BMP numbers are little-endian, so the low byte goes first: 54 as 32 bits becomes 36 00 00 00
    // in hex.
    auto u16 = [&b](uint32_t v) { b.push_back(char(v & 0xFF)), b.push_back(char((v >> 8) & 0xFF)); };
    auto u32 = [&u16](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    b += "BM";
    u32(54 + pixels), u32(0), u32(54);
    u32(40), u32(static_cast<uint32_t>(img.width())), u32(static_cast<uint32_t>(img.height())), u16(1), u16(32);
    u32(0), u32(pixels), u32(2835), u32(2835), u32(0), u32(0);
    for (int y = img.height() - 1; y >= 0; --y)  // bottom-up
        for (int x = 0; x < img.width(); ++x) {
            QRgb p = img.pixel(x, y);
            // BMP order is blue, green, red, with alpha last. The colors are stored as they are,
            // not multiplied by alpha.
            b += char(qBlue(p)), b += char(qGreen(p)), b += char(qRed(p)), b += char(qAlpha(p));
        }
    testsupport::WriteFile(oem_ / (std::to_string(id) + ".bmp"), b);
}

QImage SolidImage(int w, int h, QColor color, QImage::Format format) {
    QImage img(w, h, format);
    img.fill(color);
    return img;
}

// Image i covers columns i·w to (i+1)·w - 1: with w = 16, image 1 is columns 16 to 31. The format
// keeps each color's alpha.
QImage StripImage(int w, int h, std::initializer_list<QColor> colors) {
    QImage img(w * static_cast<int>(colors.size()), h, QImage::Format_ARGB32);
    int i = 0;
    for (const QColor& c : colors) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img.setPixelColor(i * w + x, y, c);
        ++i;
    }
    return img;
}

std::string Hex(QRgb p) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", qRed(p), qGreen(p), qBlue(p));
    return buf;
}

// The limit is inclusive and alpha is not compared: with the default of 2, 128 matches 130 but not
// 131.
bool Near(QRgb a, QColor b, int tolerance) {
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

}  // namespace skintest
