#pragma once
// BkLayer: what the root "layer" element of a window description says about the window
// itself — its title, frame skin, sizes and the window kind. The window style numbers are
// kept as the window descriptions define them; the host widget turns them into Qt flags.
#include <cstdint>
#include <string>

namespace pugi {
class xml_node;
}

namespace skin {

// Window style bits a layer can give.
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr uint32_t WS_MAXIMIZE = 0x01000000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr uint32_t WS_EX_TOPMOST = 0x00000008;
inline constexpr uint32_t WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr uint32_t WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr uint32_t WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr uint32_t WS_EX_CONTROLPARENT = 0x00010000;
inline constexpr uint32_t WS_EX_APPWINDOW = 0x00040000;
inline constexpr uint32_t WS_EX_LAYERED = 0x00080000;

inline constexpr uint32_t kLayerStartStyle = WS_POPUP | WS_SYSMENU | WS_MAXIMIZEBOX;
inline constexpr uint32_t kLayerStartExStyle = WS_EX_CONTROLPARENT;

struct BkLayer {
    std::wstring title;
    std::string frameSkin;
    int width = 0;
    int height = 0;
    int minWidth = 0;
    int minHeight = 0;
    uint32_t style = kLayerStartStyle;
    uint32_t exStyle = kLayerStartExStyle;
    bool resizable = false;
    bool holdSize = false;
    bool movable = true;
    bool hasHeader = false;
    bool hasBody = false;
    bool hasFooter = false;
    bool headerFull = false;
    bool loaded = false;

    bool IsChild() const { return (style & WS_CHILD) != 0; }
    bool IsLayered() const { return (exStyle & WS_EX_LAYERED) != 0; }
    bool IsTopmostTool() const { return (exStyle & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW)) != 0; }
};

// Resets `layer` and reads the root element's attributes into it, computing the styles.
// `readLayered`: the viewer's window also reads "layered".
void ReadLayerAttributes(pugi::xml_node root, bool readLayered, BkLayer& layer);

}  // namespace skin
