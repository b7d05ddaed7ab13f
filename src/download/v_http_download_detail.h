#pragma once
// What the downloader's two source files share; internal to the downloader.
#include <string_view>

#include "platform/text.h"

namespace download_detail {

inline constexpr const char* kTagDownload = "VHttpDownload::Download";
inline constexpr const char* kTagWriteFile = "VHttpDownload::WriteFile";

inline bool Is2xx(long code) { return code >= 200 && code <= 299; }

inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && platform::ToLower(text.substr(0, prefix.size())) == prefix;
}

}  // namespace download_detail
