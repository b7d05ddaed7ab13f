#pragma once
// The viewer's smaller further kinds: rounded rectangles, shadowed text, the GDI+ line,
// and the extended dialog button, real window and rich text.
#include <QPainterPath>

#include "skin/controls/bk_dialog_button.h"
#include "skin/controls/bk_image_ex.h"
#include "skin/controls/bk_line.h"
#include "skin/controls/bk_real_wnd.h"
#include "skin/richtext/bk_rich_text.h"

namespace skin {

// "rundrect": its rectangle filled as a rounded rectangle in the background color at the
// style's background alpha.
class CBkRoundRect : public CBkWindow {
public:
    const char* ElementName() const override { return "rundrect"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    // The background is the rounded fill itself, never the square.
    void PaintBackground(Dc&) override {}

protected:
    void OnPaint(Dc& dc) override;
    QPainterPath RoundPath() const;
    COLORREF FillColor() const;
    int radiusX_ = 0;
    int radiusY_ = 0;
};

// "rundrectpath": the same path outlined (anti-aliased) in "crline" at "crlinealpha",
// filled first with the background when "bdrawbg" is set.
class CBkRoundRectPath : public CBkRoundRect {
public:
    const char* ElementName() const override { return "rundrectpath"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;

protected:
    void OnPaint(Dc& dc) override;

private:
    int drawBg_ = 0;
    COLORREF crLine_ = 0;
    int lineAlpha_ = 255;
};

// "shadowtext": its text with a shadow when "normalshadow" is set, or while hovered with
// "hovershadow"; plain text otherwise.
class CBKShadowText : public CBkWindow {
public:
    const char* ElementName() const override { return "shadowtext"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    bool RepaintsOnStateChange() const override { return hoverShadow_ != 0 || CBkWindow::RepaintsOnStateChange(); }

protected:
    void OnPaint(Dc& dc) override;

private:
    int normalShadow_ = 0;
    int hoverShadow_ = 0;
    COLORREF crShadow_ = 0;
    int shadowAlpha_ = 0;
};

// "hrex": the line of "hr" in the text color at the style's background alpha.
class CBkLineEx : public CBkLine {
public:
    const char* ElementName() const override { return "hrex"; }

protected:
    void OnPaint(Dc& dc) override;
};

// "imgex2": the "imgex" sub-image from "topdraw" pixels below the picture's top; scaled to
// the element with "stretch", else cut with the element to the smaller size.
class CBkImageEx2 : public CBkImageEx {
public:
    const char* ElementName() const override { return "imgex2"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;

protected:
    void OnPaint(Dc& dc) override;

private:
    int stretch_ = 0;
    int topDraw_ = 0;
};

class CBkDlgBtnEx2 : public CBkDialogButton {
public:
    const char* ElementName() const override { return "dlgbtnEx2"; }
};

// "realwndex": a real-window element that owns its child window and destroys it when the
// element goes away.
class CBkRealWndEx : public CBkRealWnd {
public:
    const char* ElementName() const override { return "realwndex"; }

protected:
    void OnDestroy() override;
};

class CBkRichTextEx : public CBkRichText {
public:
    const char* ElementName() const override { return "richtextex"; }
};

class CBkRichText2Wnd : public CBkRichText {
public:
    const char* ElementName() const override { return "richtext2"; }
};

}  // namespace skin
