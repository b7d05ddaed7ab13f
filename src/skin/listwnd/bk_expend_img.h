#pragma once
// "expendimg": a skin's picture stretched over the element as nine parts — the corners at
// their size (the margins), the edges and the middle stretched — at a constant alpha.
#include <string>

#include "skin/element/bk_window.h"

namespace skin {

class CBkSkinBase;

struct BkMargins {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Draws `skin` nine-part stretched into `dst`.
void DrawNinePart(Dc& dc, CBkSkinBase& skin, const Rect& dst, const BkMargins& margins, int alpha);

class CBkExpendImg : public CBkWindow {
public:
    const char* ElementName() const override { return "expendimg"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;

protected:
    void OnPaint(Dc& dc) override;

private:
    static const BkAttrBinder<CBkExpendImg>& Attributes();
    std::string skin_;
    int alpha_ = 255;
    int stretch_ = 0;
    int marginLeft_ = 0, marginTop_ = 0, marginRight_ = 0, marginBottom_ = 0;
};

}  // namespace skin
