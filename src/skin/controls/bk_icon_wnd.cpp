/*
 * Loads an icon either from the widget style's predefined set or from an icon resource, and paints
 * it over the element. LoadIcon chooses the source and keeps the result in icon_, together with
 * the src_ it was loaded for, so that painting can tell when a reload is due. DecodeIcon picks the
 * best of the images held in one icon file and scales it to a square.
 */
#include "skin/controls/bk_icon_wnd.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QStyle>

#include "skin/gfx/dc.h"
#include "skin/resource/bk_resource_loader.h"

namespace skin {

namespace {

// The predefined icons by IDI_ number, as the widget style draws them; none without a
// widget application.
QImage PredefinedIcon(int id, int size) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // The cast gives null when the application object is not a QApplication, and without one there
    // is no widget style to ask.
    if (!app || !QApplication::style()) return {};
    QStyle::StandardPixmap which;
    switch (id) {
        case 32513: which = QStyle::SP_MessageBoxCritical; break;
        case 32514: which = QStyle::SP_MessageBoxQuestion; break;
        case 32515: which = QStyle::SP_MessageBoxWarning; break;
        case 32516: which = QStyle::SP_MessageBoxInformation; break;
        case 32518: which = QStyle::SP_VistaShield; break;
        default: which = QStyle::SP_DesktopIcon; break;
    }
    return QApplication::style()->standardIcon(which).pixmap(size, size).toImage();
}

}  // namespace

QImage DecodeIcon(const std::string& bytes, int size) {
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage best;
    do {
        QImage image = reader.read();
        if (image.isNull()) break;
        // An image that fits beats one that does not; among fitting ones the narrowest wins, among
        // the others the widest. For size 32 and widths 16, 48, 32 the choice moves from 16 to 48
        // and then to 32.
        const bool fits = image.width() >= size, bestFits = !best.isNull() && best.width() >= size;
        if (best.isNull() || (fits && (!bestFits || image.width() < best.width())) ||
            (!fits && !bestFits && image.width() > best.width()))
            best = image;
    } while (reader.jumpToNextImage());
    if (best.isNull()) return best;
    // Scaling premultiplied pixels keeps the colour of transparent ones from bleeding into the
    // edges. The aspect ratio is ignored, so the result is always size × size.
    return best.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

const BkAttrBinder<CBkIconWnd>& CBkIconWnd::Attributes() {
    static const BkAttrBinder<CBkIconWnd> table = [] {
        BkAttrBinder<CBkIconWnd> t;
        t.Int("src", &CBkIconWnd::src_).Int("oem", &CBkIconWnd::oem_).Int("size", &CBkIconWnd::size_);
        return t;
    }();
    return table;
}

AttrResult CBkIconWnd::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    return ChainAttribute<CBkWindow>(*this, Attributes(), n, v, loading);
}

void CBkIconWnd::LoadIcon() {
    // Set before the attempt, so that an icon that cannot be loaded is not tried again on every
    // paint. Clearing icon_ below likewise keeps a failed load from leaving the previous picture.
    loaded_ = true;
    loadedSrc_ = src_;
    icon_ = QImage();
    if (src_ < 0 || size_ <= 0) return;
    if (oem_) {
        icon_ = PredefinedIcon(src_, size_);
        return;
    }
    if (auto bytes = BkResourceLoader::Instance().LoadResource(src_, "ico", false)) icon_ = DecodeIcon(*bytes, size_);
}

void CBkIconWnd::OnNcCalcSize(bool areaOffered, Size& size) {
    if (Pos().count == 4) return CBkWindow::OnNcCalcSize(areaOffered, size);
    size = {size_, size_};
}

void CBkIconWnd::OnPaint(Dc& dc) {
    // Catches a src_ changed since the last load, and an element that has not loaded yet.
    if (!loaded_ || src_ != loadedSrc_) LoadIcon();
    dc.DrawIcon(GetRect(), icon_);
}

}  // namespace skin
