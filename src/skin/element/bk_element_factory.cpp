#include "skin/element/bk_element_factory.h"

#include <utility>

#include "skin/controls/bk_static.h"
#include "skin/element/bk_panel.h"

namespace skin {

namespace {

template <typename T>
std::unique_ptr<CBkWindow> Make() {
    return std::make_unique<T>();
}

using Maker = std::unique_ptr<CBkWindow> (*)();

// In the order the names are tested; kinds join this table as they are written.
constexpr std::pair<std::string_view, Maker> kKinds[] = {
    {"dlg", &Make<CBkDialog>},
    {"text", &Make<CBkStatic>},
};

}  // namespace

std::unique_ptr<CBkWindow> CreateBuiltinElement(std::string_view tag) {
    for (const auto& [name, make] : kKinds)
        if (tag == name) return make();
    return nullptr;
}

}  // namespace skin
