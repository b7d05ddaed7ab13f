#pragma once
// Whether a file may stand for its patch. The download, the import and the copy into the
// store ask the same questions, cheapest first: an empty file never; a file of another
// size than the catalogue gives (when it gives one) never; a file whose bytes are not the
// digest its name carries never. A file cut short by a kill or a broken copy fails the
// first two even when its name carries no digest.
#include <cstdint>
#include <string>

#include "patchdb/patch_record.h"
#include "platform/folder.h"

// NoSpace is no fault of the file itself: the disk it is to be copied to lacks room for it
// (the copy into the store reports it as a refusal, with the same text as the download).
enum class PatchFileFault { None, Empty, WrongSize, DigestMismatch, NoSpace };

struct PatchFileCheck {
    PatchFileFault fault = PatchFileFault::None;
    uint64_t size = 0;          // the file's
    int64_t catalogueSize = 0;  // the record's; 0 when the catalogue gives none
    std::string actualDigest;   // set when the digest was compared (empty: unreadable)
    bool Ok() const { return fault == PatchFileFault::None; }
};

// The size alone.
PatchFileCheck CheckPatchSize(const PatchFileRecord& record, uint64_t size);
// The size, then the digest the record's file name carries against `actualDigest` (the
// digest of the bytes, computed as they were written; empty when none was computed).
PatchFileCheck CheckPatchFile(const PatchFileRecord& record, uint64_t size, const std::string& actualDigest);
// The same for the regular file `name` of `folder`, of `size` bytes: its digest is read
// only when the size passes and the name carries one.
PatchFileCheck CheckPatchFileIn(const platform::Folder& folder, const std::wstring& name, uint64_t size,
                                const PatchFileRecord& record);

// The fault in the log: one line that says what is wrong, then "File:<path>".
void LogPatchFileFault(const char* tag, int line, const PatchFileCheck& check, const PatchFileRecord& record,
                       const std::wstring& path);
// The fault in the user's words ("文件为空", "大小不符（…）", "文件校验失败", "磁盘空间不足").
std::wstring PatchFileFaultText(const PatchFileCheck& check);
// "大小不符（目录 N 字节，文件 M 字节）".
std::wstring SizeMismatchText(int64_t catalogueSize, uint64_t size);
