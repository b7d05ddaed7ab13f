// Rich text: a 2,000-character text with 50 links laid out and painted into 600 pixels of
// width, against QPainter drawing the same runs at the same positions.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <QImage>
#include <QPainter>

#include "skin/element/bk_panel.h"
#include "skin/element/bk_xml.h"
#include "skin/gfx/dc.h"
#include "skin/richtext/bk_rich_text.h"

using namespace skin;

// The styles "rt" and "lnk" come with the dialog benchmark's tables.
void LoadDialogTables();

namespace {

constexpr int kW = 600, kH = 800;

// 50 pieces of 36 characters of text followed by a 4-character link: 2,000 characters.
std::string Markup() {
    const std::string text = "补丁库同步完成，本次共下载安全更新与累积更新若干个，请及时安装。Patch";
    std::string m;
    for (int i = 0; i < 50; ++i) {
        m += i % 5 == 0 ? "<b>" + text + "</b>" : text;
        m += "<a id=\"" + std::to_string(i + 1) + "\">查看详情</a>";
    }
    return m;
}

struct RichFixture {
    std::unique_ptr<CBkDialog> root;
    CBkRichText* rich = nullptr;
    std::vector<RichPiece> pieces;

    RichFixture() {
        LoadDialogTables();
        auto doc = ParseXmlDocument(R"(<dlg pos="0,0,-0,-0"><richtext id="1" class="rt" linkclass="lnk" pos="0,0,600,-0"/></dlg>)");
        root = std::make_unique<CBkDialog>();
        root->LoadFromXml(doc->document_element());
        rich = dynamic_cast<CBkRichText*>(root->FindById(1));
        rich->SetMarkup(Markup());
        Place();
        QImage buffer(kW, kH, QImage::Format_ARGB32_Premultiplied);
        rich->TraceInto(&pieces);
        Paint(buffer);
        rich->TraceInto(nullptr);
    }
    void Place() { root->SendPlace(WindowPos{0, 0, kW, kH}); }
    void Paint(QImage& buffer) {
        buffer.fill(Qt::white);
        Dc dc(buffer);
        rich->PaintIfDirty(dc, nullptr);
    }
    void PaintDirect(QImage& buffer) const {
        buffer.fill(Qt::white);
        QPainter p(&buffer);
        p.setClipRect(0, 0, 600, kH);
        for (const RichPiece& piece : pieces) {
            p.setFont(piece.font->qfont);
            p.setPen(ToQColor(piece.color));
            QFontMetrics fm(piece.font->qfont);
            p.drawText(QPointF(piece.rect.left, piece.rect.top + fm.ascent()), QString::fromStdWString(piece.text));
        }
    }
};

RichFixture& TheRich() {
    static RichFixture f;
    return f;
}

void BM_RichTextLayoutAndPaint(benchmark::State& state) {
    RichFixture& f = TheRich();
    QImage buffer(kW, kH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        f.Place();  // the next paint lays out again
        f.Paint(buffer);
        benchmark::DoNotOptimize(buffer.constBits());
    }
    state.counters["links"] = static_cast<double>(f.rich->Links().size());
    state.counters["pieces"] = static_cast<double>(f.pieces.size());
}

void BM_RichTextDirectRuns(benchmark::State& state) {
    RichFixture& f = TheRich();
    QImage buffer(kW, kH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        f.PaintDirect(buffer);
        benchmark::DoNotOptimize(buffer.constBits());
    }
}

// New markup: parsed and kept by the element (the layout follows on the next paint).
void BM_RichTextSetMarkup(benchmark::State& state) {
    RichFixture& f = TheRich();
    const std::string markup = Markup();
    for (auto _ : state) benchmark::DoNotOptimize(f.rich->SetMarkup(markup));
}

BENCHMARK(BM_RichTextSetMarkup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RichTextLayoutAndPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RichTextDirectRuns)->Unit(benchmark::kMicrosecond);

}  // namespace
