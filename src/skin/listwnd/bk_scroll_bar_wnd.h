#pragma once
// "listscrollbar": the vertical scroll bar of a list window. Range is the content height,
// page the view height, the position in pixels. It draws its track and thumb from the
// skins "bk_scroll_bg" and "bk_scroll_bar", else as translucent bars.
#include "skin/element/bk_window.h"

namespace skin {

class CBkWindowScollBar : public CBkWindow {
public:
    const char* ElementName() const override { return "listscrollbar"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;

    void SetRange(int page, int content);
    int Position() const { return pos_; }
    void SetPosition(int pos);
    int MaxPosition() const { return content_ > page_ ? content_ - page_ : 0; }
    // Shown while the content does not fit (and not hidden for good).
    bool IsBarShown() const { return !permanentHide_ && content_ > page_; }
    int BarWidth() const { return barWidth_; }
    // The thumb in the bar's rectangle, and the position that puts the thumb's top at `top`
    // (clamped to the range).
    Rect ThumbRect() const;
    int PositionAtThumbTop(int top) const;

protected:
    void OnPaint(Dc& dc) override;

private:
    static const BkAttrBinder<CBkWindowScollBar>& Attributes();
    uint32_t colorBar_ = 0x32000000;    // ARGB
    uint32_t colorBarHover_ = 0x64000000;
    uint32_t colorBorder_ = 0;
    int rectangleBar_ = 0;
    int barWidth_ = 11;
    int permanentHide_ = 0;
    int page_ = 0;
    int content_ = 0;
    int pos_ = 0;
};

// "a,r,g,b" decimal or "AARRGGBB" hex.
uint32_t ParseArgb(const std::string& text);

}  // namespace skin
