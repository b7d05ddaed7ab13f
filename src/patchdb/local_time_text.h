#pragma once
#include <string>

namespace patchdb {

// The current local time as "%04d-%02d-%02d %02d:%02d:%02d".
std::string LocalTimeText();

}  // namespace patchdb
