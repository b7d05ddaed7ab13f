// skinview: opens one layer of a skin resource folder as a live window, or renders it to a
// PNG and exits. It is how the art is reviewed, and how the tests and the documentation
// make their pictures.
//
//   skinview [--resources DIR] [--png OUT] ID
//
// DIR holds the resources as "<id>.<kind>" files (layers, the skin, style and string
// tables, pictures). The viewer's further element kinds ("listwnd", "shadowtext" …) are
// available, so that layouts of an OEM folder can be reviewed too. Every notification of the live window is printed on standard output;
// the elements with ids 1 and 2 (and Enter, Escape, closing the window) end it.
// Exit codes: 0 rendered, or the window was closed; 1 wrong arguments; 2 the layer cannot
// be loaded; 3 the PNG cannot be written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <QApplication>
#include <QImage>

#include "platform/files.h"
#include "platform/text.h"
#include "skin/host/bk_dialog.h"
#include "skin/host/bk_frame_shape.h"
#include "skin/listwnd/bk_control_creator_ex.h"
#include "skin/resource/bk_resource_loader.h"
#include "skin/resource/plugin_paths.h"
#include "skin/resource/skin_reload.h"

namespace {

constexpr char kUsage[] =
    "usage: skinview [--resources DIR] [--png OUT] ID\n"
    "  --resources DIR  the resource folder (\"<id>.<kind>\" files)\n"
    "  --png OUT        render the layer offscreen into OUT and exit\n"
    "exit codes: 0 done, 1 wrong arguments, 2 layer not loadable, 3 PNG not written\n";

struct Options {
    std::string resources;
    std::string png;
    int id = 0;
};

std::optional<Options> ParseArgs(int argc, char** argv) {
    Options o;
    bool haveId = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--resources" || a == "--png") && i + 1 < argc) {
            (a == "--png" ? o.png : o.resources) = argv[++i];
        } else if (!haveId && !a.empty() && a.find_first_not_of("0123456789") == std::string::npos) {
            o.id = std::atoi(a.c_str());
            haveId = true;
        } else {
            return std::nullopt;
        }
    }
    if (!haveId) return std::nullopt;
    return o;
}

// Prints what the window reports; OK and Cancel end it.
class SkinViewDialog : public skin::CBkDialogImpl {
public:
    explicit SkinViewDialog(int id) : CBkDialogImpl(id) {
        SetControlCreator(&creator_);
        NotifyTable().OnClick(1, [this] { EndModal(1); });
        NotifyTable().OnClick(2, [this] { EndModal(2); });
    }
    skin::LRESULT OnBkNotify(skin::BkNotify& nm) override {
        // Hover reports come with every mouse move; they would drown everything else.
        if (nm.code != skin::BkNotifyMouseHover) {
            std::printf("notify code=%d id=%d%s%s\n", nm.code, nm.elementId, nm.name ? " name=" : "",
                        nm.name ? nm.name : "");
            std::fflush(stdout);
        }
        return CBkDialogImpl::OnBkNotify(nm);
    }

protected:
    bool OnInitDialog() override {
        if (View()->windowTitle().isEmpty()) View()->setWindowTitle(QStringLiteral("skinview %1").arg(LayerId()));
        return true;
    }

private:
    skin::CBkControlCreator creator_;
};

int RenderPng(SkinViewDialog& dlg, const std::string& out) {
    skin::CBkDialogView* view = dlg.Create();
    if (!view) return 2;
    const skin::BkLayer& layer = view->Layer();
    QSize size(layer.width, layer.height);
    if (size.width() <= 0) size.setWidth(std::max(layer.minWidth, 400));
    if (size.height() <= 0) size.setHeight(std::max(layer.minHeight, 300));
    view->resize(size);
    QImage image = view->Render().convertToFormat(QImage::Format_ARGB32);
    if (!layer.IsChild()) {
        // The corners the window's mask cuts away are not part of the picture.
        const QRegion mask = skin::RoundRectFrameMask(image.size());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!mask.contains(QPoint(x, y))) image.setPixel(x, y, 0);
    }
    if (!image.save(QString::fromStdString(out), "PNG")) {
        std::fprintf(stderr, "skinview: cannot write %s\n", out.c_str());
        return 3;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<Options> options = ParseArgs(argc, argv);
    if (!options) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    // A picture needs no screen.
    if (!options->png.empty() && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    skin::UseQtFoldersOnly();
    QApplication app(argc, argv);
    skin::UseQtFoldersOnly();

    if (!options->resources.empty()) {
        skin::BkResourceLoader::Instance().SetFirstFolder(
            platform::WithTrailingSlash(platform::Utf8ToWide(options->resources)));
    }
    skin::ReloadSkin();
    skin::LoadStringTable();

    SkinViewDialog dlg(options->id);
    if (!dlg.LoadLayerResource(options->id)) {
        std::fprintf(stderr, "skinview: layer %d not found or not a layer\n", options->id);
        return 2;
    }
    if (!options->png.empty()) return RenderPng(dlg, options->png);
    const int result = dlg.RunModal();
    std::printf("closed %d\n", result);
    return 0;
}
