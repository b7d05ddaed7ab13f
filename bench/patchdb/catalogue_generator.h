#pragma once
// A synthetic catalogue shaped like the vendor's: two files (x86 and x64) per update,
// real-looking URLs, system and Office names, dates spread over several years.
#include <string>
#include <vector>

#include "patchdb/patch_record.h"

namespace patchdbbench {

PatchFileList GenerateCatalogue(size_t fileRecords);
// `count` requested URLs: half of them catalogue URLs (some in other letter case), half unknown.
std::vector<std::wstring> GenerateRequestedUrls(const PatchFileList& catalogue, size_t count);

}  // namespace patchdbbench
