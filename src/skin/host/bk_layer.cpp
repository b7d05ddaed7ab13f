/*
 * Turns the attributes of a layer's root element into a BkLayer, starting from the default styles
 * and adding or clearing bits as the attributes ask. The order matters: "child" is tested after
 * the common attributes and ends the reading, so the size and border settings after it apply to
 * non-child windows only.
 */
#include "skin/host/bk_layer.h"

#include "platform/text.h"
#include "skin/element/bk_xml.h"
#include "skin/style/bk_value_parse.h"

namespace skin {

namespace {

// Absent or unparsable counts as 0.
int IntAttr(pugi::xml_node e, const char* name) {
    const char* v = AttributeOf(e, name);
    return v ? ParseInt(v) : 0;
}

}  // namespace

void ReadLayerAttributes(pugi::xml_node root, bool readLayered, BkLayer& layer) {
    // Everything is reset, including flags not read here such as hasHeader and loaded, so a caller
    // must set those after this call.
    layer = BkLayer{};
    if (const char* frame = AttributeOf(root, "frame")) layer.frameSkin = frame;
    if (const char* title = AttributeOf(root, "title")) layer.title = platform::Utf8ToWide(title);
    layer.width = IntAttr(root, "width");
    layer.height = IntAttr(root, "height");
    layer.minWidth = IntAttr(root, "min_width");
    layer.minHeight = IntAttr(root, "min_height");
    if (IntAttr(root, "appwin")) layer.exStyle |= WS_EX_APPWINDOW;
    if (readLayered && IntAttr(root, "layered")) layer.exStyle |= WS_EX_LAYERED;
    // From the start style 0x80090000 the mask drops WS_POPUP and WS_SYSMENU, and the OR adds
    // WS_CHILD, which gives 0x46010000.
    if (IntAttr(root, "child")) {
        // A child window has no frame of its own: the frame attributes are not read at all.
        layer.style = (layer.style & 0x39F7FFFF) | 0x46000000;
        if (readLayered) layer.exStyle &= ~WS_EX_LAYERED;
        return;
    }
    layer.holdSize = IntAttr(root, "holdsize") != 0;
    if (IntAttr(root, "resize")) {
        layer.style |= WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        layer.resizable = true;
    } else {
        // The start style already has WS_MAXIMIZEBOX, so a fixed-size window must clear it:
        // 0x80090000 becomes 0x800A0000.
        layer.style = (layer.style & ~WS_MAXIMIZEBOX) | WS_MINIMIZEBOX;
    }
    if (IntAttr(root, "noborder"))
        layer.exStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    else
        layer.exStyle |= WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;
    if (IntAttr(root, "nomove")) layer.movable = false;
}

}  // namespace skin
