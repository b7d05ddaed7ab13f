#pragma once
// The built-in element kinds by XML tag (exact, case-sensitive).
#include <memory>
#include <string_view>

namespace skin {

class CBkWindow;

// A new element of the kind named by the tag, or null when no built-in kind has that name.
std::unique_ptr<CBkWindow> CreateBuiltinElement(std::string_view tag);

}  // namespace skin
