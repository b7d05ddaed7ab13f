// host_demo: the host tests' layer as a real program, for the desktop tests. The main
// window's button 11 opens a second dialog modally from inside its click handler; every
// notification (but hover) is printed on standard output, as are the nested results and
// the final one. OK (1) and Cancel (2) end a dialog.
//
//   host_demo [--resizable]      exit code: the main dialog's result
#include <cstdio>
#include <cstring>
#include <string>

#include <QApplication>

#include "skin-host/test_button.h"
#include "skin-host/test_layer.h"
#include "skin/host/bk_dialog.h"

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
    const bool resizable = argc > 1 && std::strcmp(argv[1], "--resizable") == 0;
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
