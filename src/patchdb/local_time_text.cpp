/*
 * Formats the clock's local time in fixed width; tm_year counts from 1900 and tm_mon from 0, so
 * 124 and 2 print as 2024-03.
 */
#include "patchdb/local_time_text.h"

#include <cstdio>
#include <ctime>

namespace patchdb {

std::string LocalTimeText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

}  // namespace patchdb
