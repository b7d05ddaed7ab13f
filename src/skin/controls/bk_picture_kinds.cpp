/*
 * Resolves each element's picture at paint time. Two of the elements keep only a number and look
 * it up in BkPictureHandles, so a picture removed in the meantime is just not drawn. The third
 * loads its file and can cut one image out of a horizontal strip.
 */
#include "skin/controls/bk_picture_kinds.h"

#include <charconv>

#include <QImage>
#include <QString>

#include "skin/controls/bk_picture_handles.h"
#include "skin/gfx/dc.h"

namespace skin {

int64_t ParseHandle(const std::string& text) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: "12x" stops early and gives 0, as do negative numbers and
    // values too large for 64 bits.
    return ec == std::errc() && end == text.data() + text.size() && value > 0 ? value : 0;
}

namespace {

void DrawWhole(Dc& dc, const Rect& rect, const QImage& picture) {
    // An unknown number arrives here as a null image.
    if (picture.isNull()) return;
    dc.DrawImage(rect, picture, Rect{0, 0, picture.width(), picture.height()}, 255);
}

}  // namespace

AttrResult CBkMemoryImage::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    static const BkAttrBinder<CBkMemoryImage> own = [] {
        BkAttrBinder<CBkMemoryImage> t;
        t.Bind("mempointer", [](CBkMemoryImage& e, const std::string& value, bool) {
            // Only the number is kept; this element does not remove the picture from the table.
            e.picture_ = ParseHandle(value);
            return AttrResult::Changed;
        });
        return t;
    }();
    return ChainAttribute<CBkWindow>(*this, own, n, v, loading);
}

void CBkMemoryImage::OnPaint(Dc& dc) { DrawWhole(dc, GetRect(), BkPictureHandles::Instance().Get(picture_)); }

CBkHIcon::~CBkHIcon() {
    // With "autodel" 1 the element owns the icon and takes it out of the table when it goes.
    if (autoDelete_ == 1 && icon_) BkPictureHandles::Instance().Remove(icon_);
}

AttrResult CBkHIcon::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    static const BkAttrBinder<CBkHIcon> own = [] {
        BkAttrBinder<CBkHIcon> t;
        t.Int("autodel", &CBkHIcon::autoDelete_).Bind("handle", [](CBkHIcon& e, const std::string& value, bool) {
            int64_t next = ParseHandle(value);
            // Setting the same number again must not remove the icon still in use. Text that is no
            // handle gives 0, which releases the old icon too.
            if (e.autoDelete_ == 1 && e.icon_ && e.icon_ != next) BkPictureHandles::Instance().Remove(e.icon_);
            e.icon_ = next;
            return AttrResult::Changed;
        });
        return t;
    }();
    return ChainAttribute<CBkWindow>(*this, own, n, v, loading);
}

void CBkHIcon::OnPaint(Dc& dc) {
    QImage icon = BkPictureHandles::Instance().Get(icon_);
    if (!icon.isNull()) dc.DrawIcon(GetRect(), icon);
}

const BkAttrBinder<CBkStorageImage>& CBkStorageImage::Attributes() {
    static const BkAttrBinder<CBkStorageImage> table = [] {
        BkAttrBinder<CBkStorageImage> t;
        t.Text("filepath", &CBkStorageImage::filePath_)
            .Int("subwidth", &CBkStorageImage::subWidth_)
            .Int("sub", &CBkStorageImage::sub_);
        return t;
    }();
    return table;
}

AttrResult CBkStorageImage::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    return ChainAttribute<CBkWindow>(*this, Attributes(), n, v, loading);
}

void CBkStorageImage::OnPaint(Dc& dc) {
    if (filePath_.empty()) return;
    // Read at every paint: the file may be rewritten between paints.
    QImage picture(QString::fromStdWString(filePath_));
    if (picture.isNull()) return;
    // Counts whole images only: a picture 100 wide with subwidth 30 has 3, and the last 10 columns
    // are not used. With fewer than two the whole picture is drawn.
    const int count = subWidth_ > 0 ? picture.width() / subWidth_ : 0;
    if (count >= 2) {
        // Wraps in both directions: with 3 images, sub 4 gives image 1 and sub -1 gives image 2.
        // The added count is needed because % keeps the sign of a negative sub_.
        int index = ((sub_ % count) + count) % count;
        dc.DrawImage(GetRect(), picture, Rect::FromXywh(index * subWidth_, 0, subWidth_, picture.height()), 255);
        return;
    }
    DrawWhole(dc, GetRect(), picture);
}

}  // namespace skin
