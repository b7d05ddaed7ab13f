// host_demo: the host tests' layer as a real program, for the desktop tests. The main
// window's button 11 opens a second dialog modally from inside its click handler; every
// notification (but hover) is printed on standard output, as are the nested results and
// the final one. OK (1) and Cancel (2) end a dialog.
//
//   host_demo [--resizable] [--resources DIR]   exit code: the main dialog's result
//   host_demo --compositor       prints whether a compositor runs ("compositor yes|no")
// DIR: a resource folder whose skins the windows use (a "dlg_shadow" there gives shadows).
#include <cstdio>
#include <cstring>
#include <string>

#include <QApplication>

#include "skin-host/test_button.h"
#include "skin-host/test_layer.h"
#include "platform/text.h"
#include "skin/host/bk_dialog.h"
#include "skin/host/bk_shadow_wnd.h"
#include "skin/resource/bk_resource_loader.h"
#include "skin/resource/skin_reload.h"

namespace {

class DemoDialog : public skin::CBkDialogImpl {
public:
    DemoDialog(const char* name, const std::string& layer) : CBkDialogImpl(0), name_(name) {
        SetControlCreator(&kinds_);
        LoadLayer(layer);
        NotifyTable().OnClick(1, [this] { EndModal(1); });
        NotifyTable().OnClick(2, [this] { EndModal(2); });
    }
    skin::LRESULT OnBkNotify(skin::BkNotify& nm) override {
        if (nm.code != skin::BkNotifyMouseHover) {
            std::printf("%s notify code=%d id=%d\n", name_, nm.code, nm.elementId);
            std::fflush(stdout);
        }
        return CBkDialogImpl::OnBkNotify(nm);
    }
    using CBkDialogImpl::NotifyTable;

private:
    const char* name_;
    hosttest::TestKinds kinds_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bool resizable = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--resizable") == 0) {
            resizable = true;
        } else if (std::strcmp(argv[i], "--compositor") == 0) {
            std::printf("compositor %s\n", skin::CompositorRunning() ? "yes" : "no");
            return 0;
        } else if (std::strcmp(argv[i], "--resources") == 0 && i + 1 < argc) {
            skin::BkResourceLoader::Instance().SetFirstFolder(platform::Utf8ToWide(std::string(argv[++i]) + "/"));
            skin::ReloadSkin();
        }
    }
    DemoDialog main("main", resizable ? hosttest::ResizableTestLayer() : std::string(hosttest::kTestLayer));
    DemoDialog inner("inner", hosttest::kInnerLayer);
    main.NotifyTable().OnClick(11, [&] {
        const int result = inner.RunModal(main.View());
        std::printf("nested returned %d\n", result);
        std::fflush(stdout);
    });
    const int result = main.RunModal();
    std::printf("closed %d\n", result);
    return result;
}
