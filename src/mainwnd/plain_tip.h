#pragma once
// A row's tooltip as Qt shows it: the text as it stands (catalogue titles come from the
// update server and are never read as markup) and at most 500 pixels wide, wrapped.
#include <string>

#include <QString>

namespace mainwnd {

inline constexpr int kTipMaxWidth = 500;

QString PlainTip(const std::wstring& text);

}  // namespace mainwnd
