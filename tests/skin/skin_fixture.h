#pragma once
// Shared set-up of the skin tests: a clean loader and clean tables for each test, helpers
// to load documents, build element trees, render them offscreen and make test pictures.
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <QImage>

#include "skin/element/bk_panel.h"
#include "skin/gfx/gdi_types.h"
#include "support/temp_dir.h"

namespace skintest {

class SkinTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Documents straight into the tables (in priority order).
    static void LoadStyles(const std::string& xml);
    static void LoadSkins(const std::string& xml);

    // A root "dlg" built from `xml` (a <dlg> element) and laid out in (0, 0, w, h).
    static std::unique_ptr<skin::CBkDialog> BuildTree(const std::string& xml, int w, int h);
    static void Layout(skin::CBkDialog& root, int w, int h);
    // Paints the tree into a w × h image cleared to `background`.
    static QImage Render(skin::CBkDialog& root, int w, int h, QColor background = Qt::white);

    // Writes a picture as "<folder>/<id>.<kind>" in the test's first (OEM) folder.
    void PutPicture(int id, const char* kind, const QImage& image) const;

    // Writes a 32-bit bitmap file (alpha in the fourth byte) as "<folder>/<id>.bmp".
    void PutBmp32(int id, const QImage& image) const;

    testsupport::TempDir oem_;
};

// A w × h picture filled with one color.
QImage SolidImage(int w, int h, QColor color, QImage::Format format = QImage::Format_ARGB32);
// A strip of n images of w × h, image i filled with colors[i].
QImage StripImage(int w, int h, std::initializer_list<QColor> colors);
// The pixel's color as "#rrggbb" (alpha dropped) for readable failures.
std::string Hex(QRgb pixel);
// True when every channel differs by at most `tolerance`.
bool Near(QRgb a, QColor b, int tolerance = 2);

}  // namespace skintest
