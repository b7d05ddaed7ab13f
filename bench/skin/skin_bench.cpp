// A dialog-shaped tree of 200 elements (texts, pictures, skinned buttons, nested panels):
// full layout plus full paint into a 600 × 400 back buffer, and the repaint of one element,
// each against a direct QPainter routine drawing the same pictures and texts.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include "skin/element/bk_panel.h"
#include "skin/element/bk_xml.h"
#include "skin/gfx/dc.h"
#include "skin/resource/bk_resource_loader.h"
#include "skin/skins/bk_image_pools.h"
#include "skin/skins/bk_skin_registry.h"
#include "skin/style/bk_font_pool.h"
#include "skin/style/bk_style_pool.h"
#include "support/temp_dir.h"

using namespace skin;

namespace {

constexpr int kW = 600, kH = 400;

const char kSkins[] = R"(<skins>
  <gradation name="header" from="2a5a8c" to="3c6794" direction="vert"/>
  <png name="icon" src="901" subwidth="16"/>
  <png name="btnbg" src="902" margin_left="3" margin_right="3"/>
  <button name="flat"/>
</skins>)";

const char kStyles[] = R"(<style>
  <class name="dlgbg" crbg="f4f4f4" crtext="333333"/>
  <class name="title" crtext="ffffff" font="0004" textmode="24"/>
  <class name="label" crtext="333333" textmode="24"/>
  <class name="icon" skin="icon"/>
  <class name="btn" skin="btnbg" crtext="000000" textmode="25"/>
  <class name="flatbtn" skin="flat" crtext="000000" textmode="25"/>
  <class name="panel" crbg="ffffff"/>
  <class name="header" skin="header"/>
</style>)";

// Header with a title and icons, four panels of rows (icon, label, button), a footer.
std::string DialogXml(int* count) {
    int n = 1;
    std::string x = R"(<dlg class="dlgbg" pos="0,0,-0,-0"><dlg class="header" pos="0,0,-0,30">)";
    x += R"(<text class="title" pos="10,0,300,-0">补丁管理 Patch management</text>)";
    n += 2;
    for (int i = 0; i < 6; ++i, ++n)
        x += "<dlg class=\"icon\" pos=\"-" + std::to_string(26 + 20 * i) + ",7,-" + std::to_string(10 + 20 * i) + ",23\"/>";
    x += "</dlg>";
    for (int p = 0; p < 4; ++p) {
        int left = 5 + p * 148;
        x += "<dlg class=\"panel\" pos=\"" + std::to_string(left) + ",35," + std::to_string(left + 143) + ",-45\">";
        ++n;
        for (int r = 0; r < 15; ++r, n += 3) {
            std::string y = std::to_string(4 + r * 21), y2 = std::to_string(20 + r * 21);
            x += "<dlg class=\"icon\" pos=\"4," + y + ",20," + y2 + "\"/>";
            x += "<text class=\"label\" pos=\"24," + y + ",90," + y2 + "\">项目 " + std::to_string(r) + "</text>";
            x += "<text class=\"" + std::string(r % 2 ? "btn" : "flatbtn") + "\" pos=\"94," + y + ",-4," + y2 + "\">下载</text>";
        }
        x += "</dlg>";
    }
    x += R"(<dlg pos="0,-40,-0,-0">)";
    ++n;
    for (int i = 0; i < 6; ++i, ++n)
        x += "<text class=\"btn\" pos=\"" + std::to_string(10 + i * 95) + ",8," + std::to_string(95 + i * 95) +
             ",-8\">按钮 " + std::to_string(i) + "</text>";
    x += "</dlg></dlg>";
    *count = n;
    return x;
}

// The same pictures and texts drawn straight with QPainter, from a flat list.
struct Op {
    enum Kind { Fill, Gradient, Icon, ButtonPng, ButtonFlat, Text } kind;
    QRect rect;
    QColor color;
    QString text;
    int flags = 0;
    const QFont* font = nullptr;
};

struct Fixture {
    testsupport::TempDir folder;
    std::unique_ptr<CBkDialog> root;
    int elements = 0;
    std::vector<Op> ops;
    QImage icon, btn;

    Fixture() {
        icon = QImage(64, 16, QImage::Format_ARGB32);
        for (int x = 0; x < 64; ++x)
            for (int y = 0; y < 16; ++y) icon.setPixelColor(x, y, QColor(x * 4, 100, 200 - y * 8, 128 + x));
        btn = QImage(24, 16, QImage::Format_ARGB32);
        for (int x = 0; x < 24; ++x)
            for (int y = 0; y < 16; ++y) btn.setPixelColor(x, y, QColor(200, 210 - y * 3, 230, x < 3 || x > 20 ? 255 : 240));
        icon.save(QString::fromStdString(folder / "901.png"));
        btn.save(QString::fromStdString(folder / "902.png"));
        BkResourceLoader::Instance().SetFirstFolder(folder.wpath());
        BkSkinRegistry::Instance().Load({kSkins});
        BkStylePool::Instance().Load({kStyles});
        auto doc = ParseXmlDocument(DialogXml(&elements));
        root = std::make_unique<CBkDialog>();
        root->LoadFromXml(doc->RootElement());
        Layout();
        icon = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        btn = btn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        Flatten(*root);
    }

    void Layout() {
        WindowPos wp{0, 0, kW, kH};
        root->SendPlace(wp);
    }

    void Flatten(const CBkWindow& e) {
        const BkStyle& s = e.Style();
        QRect r = e.GetRect().ToQRect();
        if (s.skin == "header") ops.push_back({Op::Gradient, r, QColor(0x2a, 0x5a, 0x8c), {}, 0, nullptr});
        else if (s.skin == "icon") ops.push_back({Op::Icon, r, {}, {}, 0, nullptr});
        else if (s.skin == "btnbg") ops.push_back({Op::ButtonPng, r, {}, {}, 0, nullptr});
        else if (s.skin == "flat") ops.push_back({Op::ButtonFlat, r, {}, {}, 0, nullptr});
        else if (s.crBg != CLR_INVALID) ops.push_back({Op::Fill, r, ToQColor(s.crBg), {}, 0, nullptr});
        if (!e.InnerText().empty()) {
            HFont f = s.font ? s.font : BkFontPool::Instance().Get(0);
            int flags = Qt::TextSingleLine | Qt::AlignVCenter | ((s.textFormat & DT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
            ops.push_back({Op::Text, r, ToQColor(s.crText), QString::fromStdWString(e.InnerText()), flags, &f->qfont});
        }
        if (auto* panel = dynamic_cast<const CBkPanel*>(&e))
            for (auto& c : panel->Children()) Flatten(*c);
    }

    void PaintDirect(QImage& buffer, const QRect* clip) const {
        QPainter p(&buffer);
        if (clip) p.setClipRect(*clip);
        for (const Op& op : ops) {
            if (clip && !clip->intersects(op.rect)) continue;
            const QRect& r = op.rect;
            switch (op.kind) {
                case Op::Fill: p.fillRect(r, op.color); break;
                case Op::Gradient: {
                    QLinearGradient g(0, r.top(), 0, r.bottom());
                    g.setColorAt(0, op.color);
                    g.setColorAt(1, QColor(0x3c, 0x67, 0x94));
                    p.fillRect(r, g);
                    break;
                }
                case Op::Icon: p.drawImage(r.topLeft(), icon, QRect(0, 0, 16, 16)); break;
                case Op::ButtonPng:
                    p.drawImage(QRect(r.left(), r.top(), 3, 16), btn, QRect(0, 0, 3, 16));
                    p.drawImage(QRect(r.left() + 3, r.top(), r.width() - 6, 16), btn, QRect(3, 0, 18, 16));
                    p.drawImage(QRect(r.right() - 2, r.top(), 3, 16), btn, QRect(21, 0, 3, 16));
                    break;
                case Op::ButtonFlat: {
                    p.fillRect(r, QColor(0xEE, 0xEE, 0xEE));
                    QRect in = r.adjusted(2, 2, -2, -2);
                    QLinearGradient g(0, in.top(), 0, in.bottom());
                    g.setColorAt(0, QColor(0xEE, 0xEE, 0xEE));
                    g.setColorAt(1, QColor(0xD6, 0xD6, 0xD6));
                    p.fillRect(in, g);
                    p.setPen(QColor(0x70, 0x70, 0x70));
                    p.drawRect(r.adjusted(0, 0, -1, -1));
                    break;
                }
                case Op::Text:
                    p.setFont(*op.font);
                    p.setPen(op.color);
                    p.drawText(r, op.flags, op.text);
                    break;
            }
        }
    }

    void PaintSkin(QImage& buffer, const QRegion* region) const {
        Dc dc(buffer);
        dc.SelectFont(BkFontPool::Instance().Get(0));
        dc.SetBkMode(TRANSPARENT);
        if (region) dc.SelectClipRegion(region);
        root->PaintIfDirty(dc, region);
    }

    // One button in the second panel.
    QRect OneElement() const {
        const CBkPanel* panel = dynamic_cast<const CBkPanel*>(root->Children()[2].get());
        return panel->Children()[20]->GetRect().ToQRect();
    }
};

Fixture& TheFixture() {
    static Fixture f;
    return f;
}

void BM_SkinLayoutAndFullPaint(benchmark::State& state) {
    Fixture& f = TheFixture();
    QImage buffer(kW, kH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        f.Layout();
        f.PaintSkin(buffer, nullptr);
        benchmark::DoNotOptimize(buffer.constBits());
    }
    state.counters["elements"] = f.elements;
}

void BM_DirectFullPaint(benchmark::State& state) {
    Fixture& f = TheFixture();
    QImage buffer(kW, kH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        f.PaintDirect(buffer, nullptr);
        benchmark::DoNotOptimize(buffer.constBits());
    }
}

void BM_SkinRepaintOneElement(benchmark::State& state) {
    Fixture& f = TheFixture();
    QImage buffer(kW, kH, QImage::Format_ARGB32_Premultiplied);
    QRegion region(f.OneElement());
    for (auto _ : state) {
        f.PaintSkin(buffer, &region);
        benchmark::DoNotOptimize(buffer.constBits());
    }
}

void BM_DirectRepaintOneElement(benchmark::State& state) {
    Fixture& f = TheFixture();
    QImage buffer(kW, kH, QImage::Format_ARGB32_Premultiplied);
    QRect rect = f.OneElement();
    for (auto _ : state) {
        f.PaintDirect(buffer, &rect);
        benchmark::DoNotOptimize(buffer.constBits());
    }
}

BENCHMARK(BM_SkinLayoutAndFullPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectFullPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinRepaintOneElement)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectRepaintOneElement)->Unit(benchmark::kMicrosecond);

// Pictures are decoded once: with the picture files gone, a paint still draws them.
bool PicturesStayDecoded() {
    Fixture& f = TheFixture();
    QImage before(kW, kH, QImage::Format_ARGB32_Premultiplied), after(kW, kH, QImage::Format_ARGB32_Premultiplied);
    f.PaintSkin(before, nullptr);
    std::remove((f.folder / "901.png").c_str());
    std::remove((f.folder / "902.png").c_str());
    f.PaintSkin(after, nullptr);
    return before == after;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("elements in the tree: %d\n", TheFixture().elements);
    benchmark::RunSpecifiedBenchmarks();
    bool once = PicturesStayDecoded();
    std::printf("pictures decoded once: %s\n", once ? "yes" : "NO");
    benchmark::Shutdown();
    return once ? 0 : 1;
}
