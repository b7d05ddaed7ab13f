#pragma once
// "progress" and "progressex": a bar over a background skin or outline, optionally with
// the percentage (inverted over the filled part), or an endless marquee.
#include <string>

#include "skin/element/bk_window.h"

namespace skin {

class CBkProgress : public CBkWindow {
public:
    const char* ElementName() const override { return "progress"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;

    // (value − min) / (max − min) with the three numbers compared unsigned; min and max
    // swap when max < min, value is clamped into them and stored back; 0 when max = min.
    double Ratio();
    int Value() const { return value_; }

protected:
    void OnPaint(Dc& dc) override;
    void OnNcCalcSize(bool areaOffered, Size& size) override;
    // The percentage text; "progressex" appends its extension.
    virtual std::wstring PercentText(int percent) const;
    // How far the bar stays inside the rect on the left and right.
    virtual int BarInset(int width) const;
    // The inset of the bar drawn without "posskin".
    virtual int PlainBarInset() const { return 2; }

private:
    static const BkAttrBinder<CBkProgress>& Attributes();
    void DrawMarquee(Dc& dc);
    Rect BarRect(double ratio) const;

    std::string bgSkin_;
    std::string posSkin_;
    int skinPosX_ = 2;
    int min_ = 0;
    int max_ = 0;
    int value_ = 0;
    int showPercent_ = 0;
    int progressBar_ = 0;
    int marqueeLeft_ = 2;
    int marqueeWidth_ = 0;
};

class CBkProgressEx : public CBkProgress {
public:
    const char* ElementName() const override { return "progressex"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;

protected:
    std::wstring PercentText(int percent) const override;
    int BarInset(int) const override { return posImgLeft_; }
    int PlainBarInset() const override { return posImgLeft_; }

private:
    static const BkAttrBinder<CBkProgressEx>& Attributes();
    std::wstring extendText_;
    int posImgLeft_ = 0;
};

}  // namespace skin
