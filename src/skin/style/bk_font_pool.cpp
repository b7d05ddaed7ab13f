/*
 * Makes fonts from packed codes on demand and keeps them for reuse. The constructor picks an
 * installed face and goes through SetDefaultFont, so the code-0 font exists from the start. Fonts
 * already cached under other codes keep their face and height when the default changes.
 */
#include "skin/style/bk_font_pool.h"

#include <QFontDatabase>
#include <QStringList>

namespace skin {

namespace {

std::wstring ChooseInstalledFace() {
    const QStringList installed = QFontDatabase::families();
    // The order is the preference: the first installed name wins, compared without regard to case.
    for (const char16_t* face : {u"Microsoft YaHei", u"微软雅黑", u"Noto Sans CJK SC", u"WenQuanYi Micro Hei",
                                 u"SimSun"}) {
        QString name = QString::fromUtf16(face);
        if (installed.contains(name, Qt::CaseInsensitive)) return name.toStdWString();
    }
    return L"宋体";
}

}  // namespace

BkFontPool& BkFontPool::Instance() {
    static BkFontPool pool;
    return pool;
}

BkFontPool::BkFontPool() { SetDefaultFont(ChooseInstalledFace(), baseHeight_); }

bool BkFontPool::IsYaHeiFace() const { return face_ == L"微软雅黑" || face_ == L"Microsoft YaHei"; }

std::unique_ptr<BkFont> BkFontPool::Create(uint32_t code) const {
    // The signed cast allows smaller sizes. With base height -12, code 0x0204 has step 2 and gives
    // a bold font of height -14, while 0xFF00 has step -1 and gives -11.
    int step = static_cast<int8_t>((code >> 8) & 0xFF);
    return std::make_unique<BkFont>(MakeBkFont(face_, baseHeight_ - step, (code & 4) ? 700 : 400,
                                               (code & 1) != 0, (code & 2) != 0, true));
}

HFont BkFontPool::Get(uint32_t code) {
    auto& slot = fonts_[code];
    if (!slot) slot = Create(code);
    return slot.get();
}

void BkFontPool::SetDefaultFont(const std::wstring& face, int baseHeight) {
    face_ = face;
    baseHeight_ = baseHeight;
    auto& slot = fonts_[0];
    if (slot) retired_.push_back(std::move(slot));
    slot = Create(0);
}

}  // namespace skin
