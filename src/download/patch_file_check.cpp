/*
 * Judges a file against its catalogue record and turns the verdict into log lines or user text.
 * CheckPatchSize settles the size first; CheckPatchFile compares digests only when that passes,
 * and CheckPatchFileIn also computes the digest from disk when it is needed. The PatchFileCheck
 * they return carries the sizes and digest that LogPatchFileFault and PatchFileFaultText print.
 */
#include "download/patch_file_check.h"

#include "download/disk_space.h"
#include "download/download_callback.h"
#include "download/patch_digest.h"
#include "platform/text.h"
#include "shell/log_writer.h"

PatchFileCheck CheckPatchSize(const PatchFileRecord& record, uint64_t size) {
    PatchFileCheck check;
    check.size = size;
    // A zero or negative record size becomes 0, which switches off the comparison below: with Size
    // -1, a file of 500 bytes passes.
    check.catalogueSize = record.Size > 0 ? record.Size : 0;
    if (size == 0) check.fault = PatchFileFault::Empty;
    else if (check.catalogueSize > 0 && size != static_cast<uint64_t>(check.catalogueSize))
        check.fault = PatchFileFault::WrongSize;
    return check;
}

PatchFileCheck CheckPatchFile(const PatchFileRecord& record, uint64_t size, const std::string& actualDigest) {
    PatchFileCheck check = CheckPatchSize(record, size);
    // A name without a digest gives NoDigest and passes; an empty `actualDigest` against a name
    // that has one is a mismatch.
    if (check.Ok() && CheckDigest(record.FileName(), actualDigest) == DigestCheck::Mismatch) {
        check.fault = PatchFileFault::DigestMismatch;
        check.actualDigest = actualDigest;
    }
    return check;
}

PatchFileCheck CheckPatchFileIn(const platform::Folder& folder, const std::wstring& name, uint64_t size,
                                const PatchFileRecord& record) {
    // The bytes are read under `name`, while the expected digest comes from the record's file
    // name. Returning early here spares hashing a file whose verdict is already settled.
    const PatchFileCheck check = CheckPatchSize(record, size);
    if (!check.Ok() || DigestInFileName(record.FileName()).empty()) return check;
    return CheckPatchFile(record, size, DigestOfFile(folder, name));
}

void LogPatchFileFault(const char* tag, int line, const PatchFileCheck& check, const PatchFileRecord& record,
                       const std::wstring& path) {
    switch (check.fault) {
        // Returns before the path line at the end, so a good file leaves nothing in the log.
        case PatchFileFault::None: return;
        case PatchFileFault::NoSpace: NUV_LOG(tag, line, "Not enough disk space."); break;
        case PatchFileFault::Empty: NUV_LOG(tag, line, "Empty file refused."); break;
        case PatchFileFault::WrongSize:
            NUV_LOG(tag, line, "File size mismatch: catalogue %lld, file %llu", static_cast<long long>(check.catalogueSize),
                    static_cast<unsigned long long>(check.size));
            break;
        case PatchFileFault::DigestMismatch:
            NUV_LOG(tag, line, "File digest mismatch: expected %s, actual %s", DigestInFileName(record.FileName()).c_str(),
                    check.actualDigest.empty() ? "(unreadable)" : check.actualDigest.c_str());
            break;
    }
    NUV_LOG(tag, line, "File:%s", platform::WideToAnsi(path).c_str());
}

std::wstring SizeMismatchText(int64_t catalogueSize, uint64_t size) {
    return L"大小不符（目录 " + std::to_wstring(catalogueSize) + L" 字节，文件 " + std::to_wstring(size) + L" 字节）";
}

std::wstring PatchFileFaultText(const PatchFileCheck& check) {
    switch (check.fault) {
        case PatchFileFault::Empty: return L"文件为空";
        case PatchFileFault::WrongSize: return SizeMismatchText(check.catalogueSize, check.size);
        case PatchFileFault::DigestMismatch: return kDownloadDigestMismatchTip;
        case PatchFileFault::NoSpace: return kDiskShortTip;
        case PatchFileFault::None: break;
    }
    return {};
}
