#include "layout.h"

#include <zlib.h>

#include "container_writer.h"
#include "download/safe_name.h"
#include "index_writer.h"
#include "platform/files.h"
#include "platform/text.h"
#include "zlib_deflate.h"

namespace patchlib {
namespace {

bool IsFolderOption(const std::string& folder) {
    return folder.empty() || (IsSafeRelativePath(folder) && folder.back() == '/');
}

bool Write(const std::string& path, const std::string& bytes, std::string& error) {
    std::wstring wide = platform::Utf8ToWide(path);
    if (!platform::MakeSureDirectoryPathExists(wide) || !platform::WriteWholeFile(wide, bytes)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace

bool LayOutLibrary(const std::vector<DataFile>& files, const LayoutOptions& options, const std::string& outDir,
                   std::string& error) {
    if (!IsFolderOption(options.p0) || !IsFolderOption(options.rp)) {
        error = "folders must be relative, without \"..\", and end with \"/\"";
        return false;
    }
    if (!IsSafeFileName(options.m0)) {
        error = "the list name must be a plain file name";
        return false;
    }
    std::string out = outDir.empty() || outDir.back() == '/' ? outDir : outDir + "/";
    std::vector<ListEntry> entries;
    for (const auto& f : files) {
        if (!IsSafeFileName(f.name)) {
            error = "data file name \"" + f.name + "\" is not a plain file name";
            return false;
        }
        ListEntry e;
        e.section = f.name;
        e.fn = platform::Utf8ToAnsi(f.name);  // the list is ANSI text
        e.crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(f.bytes.data()),
                                            static_cast<uInt>(f.bytes.size())));
        e.sfn = e.fn + ".z";
        e.rp = options.rp;
        if (!Write(out + "fenu/" + e.rp + f.name + ".z", DeflateZlib(f.bytes), error)) return false;
        entries.push_back(std::move(e));
    }
    return Write(out + options.p0 + options.m0, DeflateZlib(FormatFileList(entries)), error) &&
           Write(out + "indexfenu.dat",
                 EncodeChunkContainer(FormatIndexInfo(options.p0, options.m0), {options.key, 64 * 1024, ChunkMode::Auto}),
                 error);
}

}  // namespace patchlib
