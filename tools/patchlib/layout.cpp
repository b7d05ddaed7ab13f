/*
 * Builds the tree from the leaves up: each data file is deflated into place while its CRC-32 and
 * size are taken, those figures form the file list, and the container that names the list is
 * written last. Data file bytes travel through sinks that return false to stop the source. A
 * source stopped that way leaves the error text empty, and the function that writes the file then
 * supplies it.
 */
#include "layout.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "container_writer.h"
#include "download/safe_name.h"
#include "index_writer.h"
#include "output_file.h"
#include "platform/text.h"

namespace patchlib {
namespace {

// The closing slash is required because paths are joined as they are: "v1/" + "index.z".
bool IsFolderOption(const std::string& folder) {
    return folder.empty() || (IsSafeRelativePath(folder) && folder.back() == '/');
}

bool WriteWhole(const std::string& path, std::string_view bytes, std::string& error) {
    OutputFile file;
    return file.Open(path, error) && file.Write(bytes) && file.Commit(error);
}

// Compresses one data file into `path` as its bytes come, taking its CRC-32 and size on the way.
bool WriteCompressed(const DataSource& source, const std::string& path, ListEntry& entry, std::string& error) {
    OutputFile file;
    if (!file.Open(path, error)) return false;
    ZlibDeflater deflater([&file](std::string_view packed) { return file.Write(packed); });
    uLong crc = crc32(0, nullptr, 0);
    uint64_t size = 0;
    const ByteSink take = [&](std::string_view bytes) {
        // zlib counts a block's length in a uInt, so a longer block is fed in steps: 5 GiB takes
        // two.
        for (std::string_view rest = bytes; !rest.empty();) {
            const size_t step = std::min<size_t>(rest.size(), UINT_MAX);
            crc = crc32(crc, reinterpret_cast<const Bytef*>(rest.data()), static_cast<uInt>(step));
            rest.remove_prefix(step);
        }
        size += bytes.size();
        return deflater.Write(bytes);
    };
    // Finish hands out the last compressed bytes, so it has to come before Commit.
    if (!source.write(take, error) || !deflater.Finish()) {
        if (error.empty()) error = "cannot write " + path;
        return false;
    }
    entry.crc = static_cast<uint32_t>(crc);
    entry.size = size;
    return file.Commit(error);
}

}  // namespace

DataSource DataFileOnDisk(const std::string& name, const std::string& path) {
    return {name, [path](const ByteSink& sink, std::string& error) {
                bool stopped = false;
                const bool read = ReadInPieces(path, [&](std::string_view block) { return !(stopped = !sink(block)); });
                // Only a read failure sets the error here; after a stopped sink it stays empty and
                // WriteCompressed words it.
                if (!read && !stopped) error = "cannot read " + path;
                return read;
            }};
}

bool CheckLayoutOptions(const LayoutOptions& options, std::string& error) {
    if (!IsFolderOption(options.p0) || !IsFolderOption(options.rp)) {
        error = "folders must be relative, without \"..\", and end with \"/\"";
        return false;
    }
    if (!IsSafeFileName(options.m0)) {
        error = "the list name must be a plain file name";
        return false;
    }
    return true;
}

bool CheckDataFileName(const std::string& name, std::string& error) {
    if (IsSafeFileName(name)) return true;
    error = "data file name \"" + name + "\" is not a plain file name";
    return false;
}

bool LayOutLibrary(const std::vector<DataSource>& files, const LayoutOptions& options, const std::string& outDir,
                   std::string& error) {
    if (!CheckLayoutOptions(options, error)) return false;
    // Every name is checked before the first file is written, so a bad one leaves no half-made
    // tree.
    for (const auto& f : files)
        if (!CheckDataFileName(f.name, error)) return false;
    std::string out = outDir.empty() || outDir.back() == '/' ? outDir : outDir + "/";
    std::vector<ListEntry> entries;
    for (const auto& f : files) {
        ListEntry e;
        e.section = f.name;
        e.fn = platform::Utf8ToAnsi(f.name);  // the list is ANSI text
        e.sfn = e.fn + ".z";
        e.rp = options.rp;
        // Fills in the entry's CRC and size, so the entry joins the list only afterwards. The path
        // on disk keeps the UTF-8 name.
        if (!WriteCompressed(f, out + "fenu/" + e.rp + f.name + ".z", e, error)) return false;
        entries.push_back(std::move(e));
    }
    return WriteWhole(out + options.p0 + options.m0, DeflateZlib(FormatFileList(entries)), error) &&
           WriteWhole(out + "indexfenu.dat",
                      EncodeChunkContainer(FormatIndexInfo(options.p0, options.m0), {options.key, 64 * 1024, ChunkMode::Auto}),
                      error);
}

bool LayOutLibrary(const std::vector<DataFile>& files, const LayoutOptions& options, const std::string& outDir,
                   std::string& error) {
    // Each source refers to the bytes in `files` without copying them; the call below uses the
    // sources up before it returns.
    std::vector<DataSource> sources;
    for (const auto& f : files)
        sources.push_back({f.name, [&bytes = f.bytes](const ByteSink& sink, std::string&) { return sink(bytes); }});
    return LayOutLibrary(sources, options, outDir, error);
}

}  // namespace patchlib
