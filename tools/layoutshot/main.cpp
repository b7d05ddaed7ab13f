// layoutshot: paints one window layout of a program's resource folder to a PNG file, with
// optional run-time changes, for reviewing layouts and art without running the program.
//   layoutshot <resources folder> <layout id> <out.png> [change]...
//   change:  id:attribute=value    set an attribute as the program would at run time
//            id:+state / id:-state add or remove a state: hover, pressed, checked, hidden, disabled
// Exit codes: 0 written, 1 layout missing or not written, 2 usage.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QGuiApplication>

#include "layer_view.h"
#include "platform/text.h"
#include "skin/resource/bk_resource_loader.h"
#include "skin/resource/skin_reload.h"

namespace {

uint32_t StateBit(const std::string& name) {
    if (name == "hover") return skin::BkStateHover;
    if (name == "pressed") return skin::BkStatePushDown;
    if (name == "checked") return skin::BkStateChecked;
    if (name == "hidden") return skin::BkStateInvisible;
    if (name == "disabled") return skin::BkStateDisabled;
    return 0;
}

// Applies one "id:attribute=value" or "id:±state" change; false when it names nothing.
bool ApplyChange(layoutshot::LayerView& view, const std::string& change) {
    const size_t colon = change.find(':');
    if (colon == std::string::npos) return false;
    skin::CBkWindow* element = view.Find(std::atoi(change.c_str()));
    if (!element) return false;
    const std::string what = change.substr(colon + 1);
    if (!what.empty() && (what[0] == '+' || what[0] == '-')) {
        const uint32_t bit = StateBit(what.substr(1));
        if (!bit) return false;
        element->ChangeState(what[0] == '+' ? bit : 0, what[0] == '-' ? bit : 0);
        return true;
    }
    const size_t eq = what.find('=');
    if (eq == std::string::npos) return false;
    if (what.substr(0, eq) == "text") {
        element->SetInnerText(platform::Utf8ToWide(what.substr(eq + 1)));
        return true;
    }
    element->SetAttribute(what.substr(0, eq), what.substr(eq + 1), false);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: layoutshot <resources folder> <layout id> <out.png> [change]...\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // The folder is searched first, as an OEM folder would be; nothing else is compiled in.
    skin::BkResourceLoader& loader = skin::BkResourceLoader::Instance();
    loader.SetFirstFolder(platform::Utf8ToWide(argv[1]));
    skin::ReloadSkin();
    skin::LoadStringTable();

    auto xml = loader.LoadResource(std::atoi(argv[2]), "xml", false);
    layoutshot::LayerView view;
    if (!xml || !view.Load(*xml)) {
        std::fprintf(stderr, "layoutshot: layout %s not found or not a layer\n", argv[2]);
        return 1;
    }
    view.Layout();
    for (int i = 4; i < argc; ++i)
        if (!ApplyChange(view, argv[i])) std::fprintf(stderr, "layoutshot: change \"%s\" ignored\n", argv[i]);
    view.Layout();
    if (!view.Render().save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "layoutshot: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
