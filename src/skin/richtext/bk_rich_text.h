#pragma once
// "richtext": flowing text of several fonts and colors with clickable links, from markup
// given as the element's XML children or set at run time. A completed link click is
// reported to the host window's parent.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "skin/element/bk_window.h"
#include "skin/richtext/bk_rich_text_layout.h"
#include "skin/style/bk_style.h"

namespace skin {

class CBkRichText : public CBkWindow {
public:
    CBkRichText();
    ~CBkRichText() override;
    const char* ElementName() const override { return "richtext"; }
    bool LoadFromXml(pugi::xml_node xml) override;
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    void ApplyCursor() override;

    // Replaces the content with `markup` (UTF-8) wrapped in a "richtext" element, repaints
    // and re-shows the element; false, and nothing changed, when the markup does not parse.
    bool SetMarkup(const std::string& markup);

    const std::vector<RichLink>& Links() const { return links_; }
    // Every paint appends what it draws (text pieces, then links) to `trace`; null stops it.
    void TraceInto(std::vector<RichPiece>* trace) { trace_ = trace; }
    int HoveredLink() const { return hovered_; }
    bool IsAdjusted() const { return adjusted_; }

protected:
    void OnPaint(Dc& dc) override;
    void OnWindowPosChanged(const WindowPos& pos) override;
    void OnMouseMove(WPARAM keys, Point pt) override;
    void OnMouseLeave() override;
    void OnLButtonDown(WPARAM keys, Point pt) override;
    void OnLButtonUp(WPARAM keys, Point pt) override;

private:
    static const BkAttrBinder<CBkRichText>& Attributes();
    void SetContent(pugi::xml_node root);
    void ClearLayout();
    void AdjustForYaHei();
    void DrawLinks(Dc& dc);
    void RepaintLink(int index);

    std::unique_ptr<pugi::xml_document> content_;  // a copy of the markup, root and all
    uint32_t defaultFont_ = 0;
    BkStyle linkStyle_;
    bool laidOut_ = false;
    int hovered_ = -1;
    int pressed_ = -1;
    bool adjusted_ = false;
    std::optional<Rect> yaheiRect_;  // the text rect the YaHei adjustment made
    int forceCursor_ = 0;
    int autoAdjustYaHei_ = 1;
    std::vector<RichLink> links_;
    std::vector<RichPiece>* trace_ = nullptr;
};

}  // namespace skin
