// A dialog-shaped tree of about 200 elements with controls of every drawing kind (texts,
// links, pictures, image buttons, skinned and flat buttons, tick and radio boxes, progress
// bars, sliders, lines, a tab row, nested panels): full layout plus full paint into a
// 600 × 400 back buffer, and the repaint of one element, each against a direct QPainter
// routine drawing the same pictures and texts.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include "skin/controls/bk_progress.h"
#include "skin/controls/bk_slider.h"
#include "skin/controls/bk_tab_ctrl.h"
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

// DialogXml's fixed columns need this width: the fourth panel spans 5 + 3 × 148 = 449 to 592.
// Flatten also works back from kW to a header icon's index.
constexpr int kW = 600, kH = 400;

// Each src is the stem of a PNG that the Fixture constructor saves. A subwidth cuts a picture into
// equal cells: the 64 px icon strip gives four, the 180 px tab strip three. The margins and
// gradient colours are repeated as constants in the direct drawing code, so change both together.
const char kSkins[] = R"(<skins>
  <gradation name="header" from="2a5a8c" to="3c6794" direction="vert"/>
  <png name="icon" src="901" subwidth="16"/>
  <png name="btnbg" src="902" margin_left="3" margin_right="3"/>
  <png name="tab" src="903" subwidth="60"/>
  <button name="flat"/>
</skins>)";

const char kStyles[] = R"(<style>
  <class name="dlgbg" crbg="f4f4f4" crtext="333333"/>
  <class name="title" crtext="ffffff" font="0004" textmode="24"/>
  <class name="label" crtext="333333" textmode="24"/>
  <class name="btn" crtext="000000" textmode="25"/>
  <class name="flatbtn" skin="flat" crtext="000000" textmode="25"/>
  <class name="lnk" crtext="0000ff" textmode="24"/>
  <class name="panel" crbg="ffffff"/>
  <class name="header" skin="header"/>
  <class name="rt" crtext="333333" linespacing="20" spacing="0"/>
</style>)";

// The third element of a panel row, by row: one kind after the other.
std::string RowControl(int k, const std::string& y, const std::string& y2) {
    // Negative coordinates count back from the parent's far edge, so in a 143 px panel the control
    // runs from 94 to 139, 45 px wide.
    const std::string pos = "94," + y + ",-4," + y2;
    // DialogXml passes k from 0 to 59, so each of the twelve kinds comes up five times.
    switch (k % 12) {
        case 0: return "<skinbtn class=\"btn\" skin=\"btnbg\" pos=\"" + pos + "\">下载</skinbtn>";
        case 1: return "<button class=\"flatbtn\" pos=\"" + pos + "\">安装</button>";
        case 2: return "<check class=\"label\" pos=\"" + pos + "\">选择</check>";
        case 3: return "<radio class=\"label\" pos=\"" + pos + "\">仅此</radio>";
        case 4: return "<progress max=\"100\" value=\"" + std::to_string(k * 7 % 100) + "\" showpercent=\"1\" pos=\"" + pos + "\"/>";
        case 5: return "<imgbtn skin=\"icon\" pos=\"94," + y + "\"/>";
        case 6: return "<link class=\"lnk\" pos=\"" + pos + "\">详情</link>";
        case 7: return "<imgbtnsized skin=\"btnbg\" pos=\"" + pos + "\"/>";
        case 8: return "<slider skinbg=\"btnbg\" skin=\"icon\" sliderpos=\"" + std::to_string(k * 6 % 100) + "\" pos=\"" + pos + "\"/>";
        case 9: return "<imgex skin=\"icon\" sub=\"1\" alpha=\"200\" pos=\"94," + y + "\"/>";
        case 10: return "<imggray skin=\"icon\" pos=\"" + pos + "\"/>";
        default: {
            // The middle of a 16 px row: y = 4 gives 12 for a row from 4 to 20. Top and bottom are
            // then equal, a box of no height.
            std::string mid = std::to_string(std::stoi(y) + 8);
            return "<hr crbg=\"999999\" pos=\"94," + mid + ",-4," + mid + "\"/>";
        }
    }
}

// Header with a title and icons, four panels of rows (icon, label, a control), a footer
// with a tab row and buttons.
std::string DialogXml(int* count) {
    // Counted by hand as the text grows, so an added element needs its own increment. Root 1,
    // header and title 2, six icons, four panels of 1 + 15 × 3, five for the footer panel, tab
    // control and tabs, four buttons: 202.
    int n = 1;
    std::string x = R"(<dlg class="dlgbg" pos="0,0,-0,-0"><dlg class="header" pos="0,0,-0,30">)";
    x += R"(<text class="title" pos="10,0,300,-0">补丁管理 Patch management</text>)";
    n += 2;
    // Icon 0 ends 10 px from the right edge, at 590, and each next one 20 px further left. Flatten
    // relies on this spacing to find the cell again.
    for (int i = 0; i < 6; ++i, ++n)
        x += "<img skin=\"icon\" sub=\"" + std::to_string(i % 4) + "\" pos=\"-" + std::to_string(26 + 20 * i) + ",7,-" +
             std::to_string(10 + 20 * i) + ",23\"/>";
    x += "</dlg>";
    for (int p = 0; p < 4; ++p) {
        // Panels start at 5, 153, 301 and 449, with a gap of 5 between them. They are 400 − 35 −
        // 45 = 320 high, enough for the last row at 298 to 314.
        int left = 5 + p * 148;
        x += "<dlg class=\"panel\" pos=\"" + std::to_string(left) + ",35," + std::to_string(left + 143) + ",-45\">";
        ++n;
        for (int r = 0; r < 15; ++r, n += 3) {
            std::string y = std::to_string(4 + r * 21), y2 = std::to_string(20 + r * 21);
            x += "<img skin=\"icon\" sub=\"" + std::to_string(r % 4) + "\" pos=\"4," + y + ",20," + y2 + "\"/>";
            x += "<text class=\"label\" pos=\"24," + y + ",90," + y2 + "\">项目 " + std::to_string(r) + "</text>";
            // The index runs on through the panels, and 15 is no multiple of 12, so the second
            // panel opens with kind 3 instead of repeating the first.
            x += RowControl(p * 15 + r, y, y2);
        }
        x += "</dlg>";
    }
    x += R"(<dlg pos="0,-40,-0,-0"><tabctrl class="label" tabskin="tab" tabwidth="60" pos="10,8,200,-8">)";
    x += R"(<tab title="未下载"/><tab title="已下载"/><tab title="设置"/></tabctrl>)";
    n += 5;
    for (int i = 0; i < 4; ++i, ++n)
        x += "<skinbtn class=\"btn\" skin=\"btnbg\" pos=\"" + std::to_string(210 + i * 95) + ",8," +
             std::to_string(295 + i * 95) + ",-8\">按钮 " + std::to_string(i) + "</skinbtn>";
    x += "</dlg></dlg>";
    *count = n;
    return x;
}

// The same pictures and texts drawn straight with QPainter, from a flat list.
struct Op {
    // The kind decides which fields PaintDirect reads: Text takes color, text, flags and font,
    // Progress takes ratio and font, Picture takes image, source and opacity. Flatten fills the
    // first six by position, so a new field has to follow them.
    enum Kind { Fill, Gradient, Picture, PictureStretched, ThreePart, ButtonFlat, Text, Check, Radio, Progress, Line } kind;
    QRect rect = {};
    QColor color = {};
    QString text = {};
    int flags = 0;
    const QFont* font = nullptr;
    // Points at the Fixture's own icon, btn or tab, so a Fixture must not be moved once Flatten
    // has run.
    const QImage* image = nullptr;
    QRect source = {};
    double ratio = 0;
    qreal opacity = 1;
};

// The state the benchmarks share: the element tree in root and, copied out of it, the flat list in
// ops. PaintSkin draws the first, PaintDirect the second. folder is declared first and therefore
// destroyed last, after the tree.
struct Fixture {
    testsupport::TempDir folder;
    std::unique_ptr<CBkDialog> root;
    int elements = 0;
    std::vector<Op> ops;
    QImage icon, btn, tab;

    // The order matters: the PNG files are written before the skins that name them are loaded,
    // skins and styles come before the tree that refers to them, and Layout before Flatten, which
    // copies the rectangles.
    Fixture() {
        icon = QImage(64, 16, QImage::Format_ARGB32);
        // Channels stay within 0 to 255: x = 63, y = 15 gives 252, 100, 80 with alpha 191. No
        // pixel is opaque, so drawing an icon needs blending.
        for (int x = 0; x < 64; ++x)
            for (int y = 0; y < 16; ++y) icon.setPixelColor(x, y, QColor(x * 4, 100, 200 - y * 8, 128 + x));
        btn = QImage(24, 16, QImage::Format_ARGB32);
        for (int x = 0; x < 24; ++x)
            for (int y = 0; y < 16; ++y) btn.setPixelColor(x, y, QColor(200, 210 - y * 3, 230, x < 3 || x > 20 ? 255 : 240));
        tab = QImage(180, 24, QImage::Format_ARGB32);
        // The integer division comes first, so red is 220, 190 and 160 in the three cells.
        for (int x = 0; x < 180; ++x)
            for (int y = 0; y < 24; ++y) tab.setPixelColor(x, y, QColor(220 - x / 60 * 30, 220, 230, 255));
        icon.save(QString::fromStdString(folder / "901.png"));
        btn.save(QString::fromStdString(folder / "902.png"));
        tab.save(QString::fromStdString(folder / "903.png"));
        BkResourceLoader::Instance().SetFirstFolder(folder.wpath());
        BkSkinRegistry::Instance().Load({kSkins});
        BkStylePool::Instance().Load({kStyles});
        auto doc = ParseXmlDocument(DialogXml(&elements));
        root = std::make_unique<CBkDialog>();
        root->LoadFromXml(doc->document_element());
        Layout();
        // The back buffers use this format too, so the timed direct drawing does not pay for
        // converting the pictures on each draw.
        icon = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        btn = btn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        tab = tab.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        Flatten(*root);
    }

    void Layout() {
        WindowPos wp{0, 0, kW, kH};
        root->SendPlace(wp);
    }

    // A style without a font takes pool entry 0, which PaintSkin also selects before painting, so
    // both routines start from the same one. The result points into that font object and is kept
    // in the Op.
    static const QFont* FontOf(const CBkWindow& e) {
        HFont f = e.Style().font ? e.Style().font : BkFontPool::Instance().Get(0);
        return &f->qfont;
    }
    void AddText(const CBkWindow& e, QRect r, const QString& text, int flags) {
        ops.push_back({Op::Text, r, ToQColor(e.Style().crText), text, flags, FontOf(e)});
    }
    // Adds nothing for an element without text. Text is single-line and vertically centred here
    // whatever the style says; only the horizontal alignment follows its DT_CENTER bit.
    void AddInnerText(const CBkWindow& e, QRect r) {
        if (e.InnerText().empty()) return;
        const BkStyle& s = e.Style();
        int flags = Qt::TextSingleLine | Qt::AlignVCenter | ((s.textFormat & DT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
        AddText(e, r, QString::fromStdWString(e.InnerText()), flags);
    }
    void AddPicture(Op::Kind kind, QRect r, const QImage* image, QRect source, qreal opacity = 1) {
        Op op{kind, r, {}, {}, 0, nullptr};
        op.image = image;
        op.source = source;
        op.opacity = opacity;
        ops.push_back(op);
    }

    // Appends an element's background, then its content, then its children, so playing ops from
    // front to back paints children over their panel. The rectangles are copies: the tree must be
    // laid out first, and a later layout at another size would leave ops stale.
    void Flatten(const CBkWindow& e) {
        const BkStyle& s = e.Style();
        const std::string_view name = e.ElementName();
        QRect r = e.GetRect().ToQRect();
        if (s.skin == "header") ops.push_back({Op::Gradient, r, QColor(0x2a, 0x5a, 0x8c), {}, 0, nullptr});
        else if (s.skin == "flat") ops.push_back({Op::ButtonFlat, r, {}, {}, 0, nullptr});
        else if (s.crBg != CLR_INVALID) ops.push_back({Op::Fill, r, ToQColor(s.crBg), {}, 0, nullptr});
        if (name == "img" || name == "imgbtn") {
            int sub = name == "img" ? ((r.top() - 4) / 21 + 100) % 4 : 0;
            // Works back from the right edge to the icon's index. QRect::right() is the last
            // column inside, so icon 1, ending at 570, has 569 and (600 − 10 − 569) / 20 = 1.
            if (e.Parent() && e.Parent()->Style().skin == "header") sub = ((kW - 10 - r.right()) / 20) % 4;
            AddPicture(Op::Picture, QRect(r.topLeft(), QSize(16, 16)), &icon, QRect(16 * sub, 0, 16, 16));
        } else if (name == "imgex") {
            AddPicture(Op::Picture, QRect(r.topLeft(), QSize(16, 16)), &icon, QRect(16, 0, 16, 16), 200 / 255.0);
        } else if (name == "imggray") {
            AddPicture(Op::PictureStretched, r, &icon, QRect(0, 0, 16, 16));
        } else if (name == "skinbtn" || name == "imgbtnsized") {
            AddPicture(Op::ThreePart, r, &btn, {});
            AddInnerText(e, r);
        } else if (name == "check" || name == "radio") {
            // The 13 px box is centred vertically: in a 16 px row (16 − 13) / 2 puts it 1 px down.
            // The text then starts 17 px in for a check, 15 for a radio.
            ops.push_back({name == "check" ? Op::Check : Op::Radio, QRect(r.left(), r.top() + (r.height() - 13) / 2, 13, 13), {}, {}, 0, nullptr});
            AddInnerText(e, r.adjusted(13 + (name == "check" ? 4 : 2), 0, 0, 0));
        } else if (name == "progress") {
            Op op{Op::Progress, r, {}, {}, 0, FontOf(e)};
            // Read once, so the list does not follow later changes of the value. The cast to a
            // reference throws std::bad_cast if name and class disagree, where a pointer cast
            // would give null.
            op.ratio = dynamic_cast<CBkProgress&>(const_cast<CBkWindow&>(e)).Ratio();
            ops.push_back(op);
        } else if (name == "slider") {
            AddPicture(Op::ThreePart, r, &btn, {});
            QRect thumb = dynamic_cast<const BkSlider&>(e).Thumb().ToQRect();
            AddPicture(Op::Picture, QRect(thumb.topLeft(), QSize(16, 16)), &icon, QRect(0, 0, 16, 16));
        } else if (name == "hr") {
            ops.push_back({Op::Line, r, QColor(0x99, 0x99, 0x99), {}, 0, nullptr});
        } else if (name == "tabctrl") {
            const auto& tabs = dynamic_cast<const CBkTabCtrl&>(e);
            for (int i = 0; i < static_cast<int>(tabs.PageCount()); ++i) {
                QRect t = tabs.TabRect(i).ToQRect();
                AddPicture(Op::Picture, QRect(t.topLeft(), QSize(60, 24)), &tab, QRect(60 * (i == tabs.CurrentPage() ? 2 : 0), 0, 60, 24));
                AddText(e, t, QString::fromStdWString(tabs.Page(static_cast<size_t>(i))->Title()),
                        Qt::TextSingleLine | Qt::AlignCenter);
            }
        } else {
            AddInnerText(e, r);
        }
        if (auto* panel = dynamic_cast<const CBkPanel*>(&e))
            for (auto& c : panel->Children()) Flatten(*c);
    }

    // The ends keep their 3 px while the middle 18 columns stretch: a 45 px box is drawn as 3 + 39
    // + 3. QRect::right() is left + width − 1, so right − 2 is the first of the last three
    // columns.
    static void DrawThreePart(QPainter& p, const QRect& r, const QImage& img) {
        p.drawImage(QRect(r.left(), r.top(), 3, 16), img, QRect(0, 0, 3, 16));
        p.drawImage(QRect(r.left() + 3, r.top(), r.width() - 6, 16), img, QRect(3, 0, 18, 16));
        p.drawImage(QRect(r.right() - 2, r.top(), 3, 16), img, QRect(21, 0, 3, 16));
    }

    // The text is drawn twice so that it changes colour at the bar's end: black across the box,
    // then the bar over it, then white clipped to the bar. A ratio of 0.28 in a 45 px box gives 41
    // × 0.28, cut to 11 px.
    static void DrawProgress(QPainter& p, const Op& op) {
        const QRect& r = op.rect;
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QColor(0x70, 0x70, 0x70));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 1, 1);
        const QString text = QString::number(static_cast<int>(op.ratio * 100)) + "%";
        p.setFont(*op.font);
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
        QRect bar = r.adjusted(2, 2, -2, -2);
        bar.setWidth(static_cast<int>(bar.width() * op.ratio));
        // A ratio small enough to cut the width to 0 leaves only the frame and the black text.
        if (!bar.isEmpty()) {
            p.setBrush(QColor(0x42, 0x61, 0x90));
            p.drawRoundedRect(QRectF(bar).adjusted(0.5, 0.5, -0.5, -0.5), 1, 1);
            // setClipRect replaces the clip PaintDirect may have set; restore brings it back for
            // the ops that follow.
            p.save();
            p.setClipRect(bar);
            p.setPen(Qt::white);
            p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
            p.restore();
        }
        p.setRenderHint(QPainter::Antialiasing, false);
    }

    void PaintDirect(QImage& buffer, const QRect* clip) const {
        QPainter p(&buffer);
        if (clip) p.setClipRect(*clip);
        for (const Op& op : ops) {
            // Widened by one pixel, because a rule's box can have no height and intersects would
            // then miss it.
            if (clip && !clip->intersects(op.rect.adjusted(0, 0, 1, 1))) continue;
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
                case Op::Picture:
                    p.setOpacity(op.opacity);
                    p.drawImage(r, *op.image, op.source);
                    // The painter is shared by the whole list, so each case undoes the opacity or
                    // hints it set.
                    p.setOpacity(1);
                    break;
                case Op::PictureStretched:
                    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
                    p.drawImage(r, *op.image, op.source);
                    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
                    break;
                case Op::ThreePart: DrawThreePart(p, r, *op.image); break;
                case Op::ButtonFlat: {
                    p.fillRect(r, QColor(0xEE, 0xEE, 0xEE));
                    QRect in = r.adjusted(2, 2, -2, -2);
                    QLinearGradient g(0, in.top(), 0, in.bottom());
                    g.setColorAt(0, QColor(0xEE, 0xEE, 0xEE));
                    g.setColorAt(1, QColor(0xD6, 0xD6, 0xD6));
                    p.fillRect(in, g);
                    p.setPen(QColor(0x70, 0x70, 0x70));
                    p.setBrush(Qt::NoBrush);
                    // With a 1 px pen drawRect covers one column and row more than the rectangle's
                    // size, hence the −1.
                    p.drawRect(r.adjusted(0, 0, -1, -1));
                    break;
                }
                case Op::Text:
                    p.setFont(*op.font);
                    p.setPen(op.color);
                    p.drawText(r, op.flags, op.text);
                    break;
                case Op::Check:
                case Op::Radio:
                    p.setPen(QColor(0x80, 0x80, 0x80));
                    p.setBrush(Qt::white);
                    if (op.kind == Op::Check)
                        p.drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
                    else
                        p.drawEllipse(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
                    break;
                case Op::Progress: DrawProgress(p, op); break;
                case Op::Line:
                    p.setPen(op.color);
                    p.drawLine(r.left(), r.top(), r.right(), r.top());
                    break;
            }
        }
    }

    // Starts from a fresh Dc with pool font 0 and a transparent text background. region is both
    // the clip and PaintIfDirty's argument; null stands for a full paint. The buffer is not
    // cleared first, so a partial paint leaves the rest as it was.
    void PaintSkin(QImage& buffer, const QRegion* region) const {
        Dc dc(buffer);
        dc.SelectFont(BkFontPool::Instance().Get(0));
        dc.SetBkMode(TRANSPARENT);
        if (region) dc.SelectClipRegion(region);
        root->PaintIfDirty(dc, region);
    }

    // One button in the second panel.
    QRect OneElement() const {
        // Child 0 of the root is the header, so child 2 is the second panel. Each row adds three
        // children, so child 20 is the control of row 6; there k = 15 + 6 = 21, kind 9, an imgex.
        // Reordering DialogXml changes the element measured.
        const CBkPanel* panel = dynamic_cast<const CBkPanel*>(root->Children()[2].get());
        return panel->Children()[20]->GetRect().ToQRect();
    }
};

// Built on the first call and shared from then on. That call must come after main has made the
// QGuiApplication, which Qt's fonts need.
Fixture& TheFixture() {
    static Fixture f;
    return f;
}

}  // namespace

void LoadDialogTables() { TheFixture(); }

namespace {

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

// Reading the window description: the dialog's document parsed and its elements built.
void BM_SkinLoadDialog(benchmark::State& state) {
    // Called before the loop so that the skins and styles the document names are loaded outside
    // the timing.
    Fixture& f = TheFixture();
    int count = 0;
    const std::string xml = DialogXml(&count);
    for (auto _ : state) {
        auto doc = ParseXmlDocument(xml);
        // Declared inside the loop, so destroying the tree is timed along with building it.
        CBkDialog root;
        root.LoadFromXml(doc->document_element());
        benchmark::DoNotOptimize(root.Children().size());
    }
    state.counters["elements"] = f.elements;
}

BENCHMARK(BM_SkinLoadDialog)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinLayoutAndFullPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectFullPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinRepaintOneElement)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectRepaintOneElement)->Unit(benchmark::kMicrosecond);

// Pictures are decoded once: with the picture files gone, a paint still draws them.
bool PicturesStayDecoded() {
    Fixture& f = TheFixture();
    // QImage leaves new pixels uninitialised. The comparison works because the root's background
    // fills the whole buffer in both paints.
    QImage before(kW, kH, QImage::Format_ARGB32_Premultiplied), after(kW, kH, QImage::Format_ARGB32_Premultiplied);
    f.PaintSkin(before, nullptr);
    // The files go for good, so this check has to follow the benchmarks. Had the second paint
    // needed the disk again, icon or btnbg would be missing from it and the images would differ.
    // 903.png stays, so the tab picture is not covered.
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
    // Builds the fixture before the benchmarks run, so its cost falls into none of their times.
    std::printf("elements in the tree: %d\n", TheFixture().elements);
    benchmark::RunSpecifiedBenchmarks();
    bool once = PicturesStayDecoded();
    std::printf("pictures decoded once: %s\n", once ? "yes" : "NO");
    benchmark::Shutdown();
    return once ? 0 : 1;
}
