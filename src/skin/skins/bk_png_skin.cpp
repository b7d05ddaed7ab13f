/*
 * Prepares a PNG picture, with its dense copy if there is one, for the common picture drawing.
 */
#include "skin/skins/bk_png_skin.h"

#include "skin/skins/bk_image_pools.h"
#include "skin/skins/rotate_flip.h"
#include "skin/style/bk_value_parse.h"

namespace skin {

AttrResult CBkPngSkin::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    if (CBkPictureSkin::SetAttribute(n, v, loading) != AttrResult::Unknown) return AttrResult::Ok;
    if (n == "fliptype") {
        flipType_ = ParseInt(v);
        return AttrResult::Ok;
    }
    return AttrResult::Unknown;
}

bool CBkPngSkin::Prepare() {
    if (!bitmap_.IsNull()) return true;
    const QImage* picture = BkPngPool::Instance().Get(src_);
    // Leaves bitmap_ null, so a later call tries again.
    if (!picture) return false;
    // The pool's picture stays as decoded; the skin keeps its own turned copy.
    const int turn = flip_ ? 4 : flipType_;
    const QImage& dense = BkPngPool::Instance().GetDense(src_);
    // Both copies get the same turn, so they show the same orientation.
    bitmap_ = CBkBitmap(RotateFlip(*picture, turn), dense.isNull() ? QImage() : RotateFlip(dense, turn));
    return true;
}

}  // namespace skin
