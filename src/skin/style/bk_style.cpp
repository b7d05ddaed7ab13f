/*
 * Fills a style class from its attributes and then lets a color set of the same name take over its
 * colors. An attribute goes to the base object, then to the shared color parser, then to a table
 * that ties names to members. Since AfterAttributes looks in the color pool, the colors must be
 * loaded before the styles.
 */
#include "skin/style/bk_style.h"

#include "skin/element/bk_attr_binder.h"
#include "skin/style/bk_color.h"
#include "skin/style/bk_font_pool.h"
#include "skin/style/bk_value_parse.h"

namespace skin {

AttrResult BkStyle::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    // The table is built once, on first use, and serves every style; it holds member pointers and
    // functions, with the style passed in on each call.
    static const BkAttrBinder<BkStyle> table = [] {
        const AttrResult ok = AttrResult::Ok;
        BkAttrBinder<BkStyle> t;
        t.Bind("textmode", [](BkStyle& s, const std::string& value, bool) {
             s.textFormat = ParseTextFormat(value);
             return AttrResult::Ok;
         })
            .Hex("textmodeex", &BkStyle::textFormatEx, ok)
            .Font("font", &BkStyle::font, ok)
            .Font("hoverfont", &BkStyle::hoverFont, ok)
            .Int("x-margin", &BkStyle::xMargin, ok)
            .Int("y-margin", &BkStyle::yMargin, ok)
            .Bind("margin", [](BkStyle& s, const std::string& value, bool) {
                // This writes both margins, so with "x-margin" or "y-margin" on the same element
                // the attribute applied last wins.
                s.xMargin = s.yMargin = ParseInt(value);
                return AttrResult::Ok;
            })
            .Int("spacing", &BkStyle::spacing, ok)
            .Int("linespacing", &BkStyle::lineSpacing, ok)
            .Bind("cursor", [](BkStyle& s, const std::string& value, bool) {
                auto c = ParseCursor(value);
                // An unknown cursor word keeps the current cursor.
                if (!c) return AttrResult::Unknown;
                s.cursor = *c;
                return AttrResult::Ok;
            })
            .Narrow("skin", &BkStyle::skin, ok)
            .Int("shadow", &BkStyle::shadow, ok)
            .Int("gdiplus", &BkStyle::gdiplus, ok)
            .Int("gdipluscalctxt", &BkStyle::gdiplusCalcText, ok)
            .Int("yhresizedisable", &BkStyle::yhResizeDisable, ok)
            .Int("gditxtrndhit", &BkStyle::textRenderingHint, ok)
            .Bind("alphabg", [](BkStyle& s, const std::string& value, bool) {
                // Only the low byte counts: 256 becomes 0 and -1 becomes 255.
                s.alphaBg = ParseInt(value) & 0xFF;
                return AttrResult::Ok;
            })
            .Bind("alphatxt", [](BkStyle& s, const std::string& value, bool) {
                s.alphaText = ParseInt(value) & 0xFF;
                return AttrResult::Ok;
            })
            .Int("bggdiplus", &BkStyle::bgGdiplus, ok)
            .Narrow("name", &BkStyle::name, ok);
        return t;
    }();
    if (CBkObject::SetAttribute(n, v, loading) != AttrResult::Unknown) return AttrResult::Ok;
    if (SetColorAttribute(n, v)) return AttrResult::Ok;
    return table.Set(*this, n, v, loading);
}

void BkStyle::AfterAttributes() {
    const BkColor* set = BkColorPool::Instance().Lookup(name);
    // The pool holds an empty-named default set, so a style without a name must stop here or it
    // would lose its own colors.
    if (!set || name.empty()) return;
    // All six colors are copied, including those the set left at their defaults, so they replace
    // colors given on the style itself.
    static_cast<BkColorValues&>(*this) = *set;
}

}  // namespace skin
