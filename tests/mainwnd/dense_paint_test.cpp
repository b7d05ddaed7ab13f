// Pictures on dense screens: a skin draws its "@2x" copy into a target of two device pixels
// to a pixel and its own picture elsewhere, so buttons are as sharp as the text at 200 %.
#include <gtest/gtest.h>
#include <QImage>

#include "skin/gfx/dc.h"
#include "skin/skins/bk_skin_base.h"
#include "skin/skins/bk_skin_registry.h"

namespace {

// The first state (80 × 30 pixels) of the main buttons' picture, drawn at `ratio`.
QImage DrawnButton(qreal ratio) {
    QImage target(QSize(80, 30) * ratio, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    target.setDevicePixelRatio(ratio);
    skin::CBkSkinBase* button = skin::BkSkinRegistry::Instance().Get("cmn_common_btn");
    EXPECT_NE(button, nullptr);
    if (button) {
        skin::Dc dc(target);
        button->Draw(dc, {0, 0, 80, 30}, 0);
    }
    target.setDevicePixelRatio(1);
    return target;
}

QImage Resource(const char* name, int width, int height) {
    return QImage(QString(":/skinres/") + name).copy(0, 0, width, height).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(DensePaint, SkinsDrawTheirDenseCopyOnDenseTargetsOnly) {
    EXPECT_EQ(DrawnButton(2), Resource("220@2x.png", 160, 60));
    EXPECT_EQ(DrawnButton(1), Resource("220.png", 80, 30));
}

}  // namespace
