#include "skin/style/bk_style.h"

#include "skin/style/bk_color.h"
#include "skin/style/bk_font_pool.h"
#include "skin/style/bk_value_parse.h"

namespace skin {

AttrResult BkStyle::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    if (CBkObject::SetAttribute(n, v, loading) != AttrResult::Unknown) return AttrResult::Ok;
    if (SetColorAttribute(n, v)) return AttrResult::Ok;
    if (n == "textmode") textFormat = ParseTextFormat(v);
    else if (n == "textmodeex") textFormatEx = ParseHex(v);
    else if (n == "font") font = BkFontPool::Instance().Get(ParseFontCode(v));
    else if (n == "hoverfont") hoverFont = BkFontPool::Instance().Get(ParseFontCode(v));
    else if (n == "x-margin") xMargin = ParseInt(v);
    else if (n == "y-margin") yMargin = ParseInt(v);
    else if (n == "margin") xMargin = yMargin = ParseInt(v);
    else if (n == "spacing") spacing = ParseInt(v);
    else if (n == "linespacing") lineSpacing = ParseInt(v);
    else if (n == "cursor") {
        auto c = ParseCursor(v);
        if (!c) return AttrResult::Unknown;
        cursor = *c;
    }
    else if (n == "skin") skin = v;
    else if (n == "shadow") shadow = ParseInt(v);
    else if (n == "gdiplus") gdiplus = ParseInt(v);
    else if (n == "gdipluscalctxt") gdiplusCalcText = ParseInt(v);
    else if (n == "yhresizedisable") yhResizeDisable = ParseInt(v);
    else if (n == "gditxtrndhit") textRenderingHint = ParseInt(v);
    else if (n == "alphabg") alphaBg = ParseInt(v) & 0xFF;
    else if (n == "alphatxt") alphaText = ParseInt(v) & 0xFF;
    else if (n == "bggdiplus") bgGdiplus = ParseInt(v);
    else if (n == "name") name = v;
    else return AttrResult::Unknown;
    return AttrResult::Ok;
}

void BkStyle::AfterAttributes() {
    const BkColor* set = BkColorPool::Instance().Lookup(name);
    if (!set || name.empty()) return;
    static_cast<BkColorValues&>(*this) = *set;
}

}  // namespace skin
