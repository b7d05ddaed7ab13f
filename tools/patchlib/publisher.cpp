/*
 * Turns catalogues into data files, a header followed by the keyed body, and hands them to
 * LayOutLibrary as sources that produce their bytes on request. Catalogues in memory have a known
 * length, so their header goes straight to the sink. Those on disk pass through WriteDataFile,
 * which learns the length while writing and fills in the header last.
 */
#include "publisher.h"

#include <unistd.h>

#include <cstdint>

#include "library/bk_dat_lib_content.h"
#include "output_file.h"
#include "platform/text.h"

namespace patchlib {
namespace {

// The body of a data file is the catalogue with every byte combined with the key byte.
ByteSink Keyed(const ByteSink& sink, unsigned char key) {
    // The text is copied into scratch before the XOR because the view is read-only, and in pieces
    // so the copy stays at 1 MiB: 2.5 MiB of text reaches sink as 1, 1 and 0.5 MiB. Empty text
    // makes no call and succeeds.
    return [sink, key, scratch = std::string()](std::string_view text) mutable {
        constexpr size_t kBlock = 1 << 20;
        for (size_t pos = 0; pos < text.size(); pos += kBlock) {
            scratch.assign(text.substr(pos, kBlock));
            for (char& c : scratch) c = static_cast<char>(c ^ static_cast<char>(key));
            if (!sink(scratch)) return false;
        }
        return true;
    };
}

// The data file's header holds 32-bit sizes.
bool FitsDataFile(uint64_t bodyLength, const std::string& name, std::string& error) {
    // The limit leaves room for the header, so header and body together still fit in 32 bits.
    // Callers check this before they narrow the length to uint32_t.
    if (bodyLength <= UINT32_MAX - BkDatLibContent::kHeaderSize) return true;
    error = "catalogue " + name + " is too large for a data file (4 GiB at most)";
    return false;
}

}  // namespace

std::string BuildDataFile(const std::string& catalogueXml, unsigned char key) {
    return BkDatLibContent::Encode(catalogueXml, key);
}

bool WriteDataFile(const CatalogueOnDisk& catalogue, const std::string& outPath, std::string& error) {
    OutputFile file;
    if (!file.Open(outPath, error)) return false;
    // The header holds the body's length, known once the body is written.
    uint64_t length = 0;
    // Zeros reserve the header's place, so the body starts at its final offset and WriteAt can
    // replace them later.
    bool written = file.Write(std::string(BkDatLibContent::kHeaderSize, '\0'));
    const ByteSink keyed = Keyed([&](std::string_view body) { return written = file.Write(body); }, catalogue.key);
    // The length is counted here, after any conversion and before the XOR, which keeps the size.
    // It is therefore the body's length even where the converted text differs in size from the
    // file read.
    const ByteSink body = [&](std::string_view text) {
        length += text.size();
        return keyed(text);
    };
    AnsiCatalogueConverter converter(body);
    const bool read = ReadInPieces(catalogue.path, [&](std::string_view block) {
        return written && (catalogue.ansi ? body(block) : converter.Add(block));
    });
    // Text that Finish still passes on goes through body as well, so written and length are final
    // only after this line.
    if (read && written && !catalogue.ansi) converter.Finish();
    // Tested before read, because a failed write also stops ReadInPieces and would otherwise be
    // reported as an unreadable catalogue.
    if (!written) {
        error = "cannot write " + outPath;
        return false;
    }
    if (!read) {
        error = "cannot read " + catalogue.path;
        return false;
    }
    return FitsDataFile(length, catalogue.path, error) &&
           file.WriteAt(0, BkDatLibContent::EncodeHeader(static_cast<uint32_t>(length), catalogue.key)) &&
           file.Commit(error);
}

bool Publish(const std::vector<CatalogueFile>& files, const LayoutOptions& options, const std::wstring& outDir,
             std::string& error) {
    std::vector<DataSource> sources;
    // The sources refer to the elements of files rather than copying the catalogues, so they must
    // not outlive this call.
    for (const auto& file : files) {
        sources.push_back({file.name, [&file](const ByteSink& sink, std::string& error) {
                               if (!FitsDataFile(file.catalogueXml.size(), file.name, error)) return false;
                               const auto length = static_cast<uint32_t>(file.catalogueXml.size());
                               return sink(BkDatLibContent::EncodeHeader(length, file.key)) &&
                                      Keyed(sink, file.key)(file.catalogueXml);
                           }});
    }
    return LayOutLibrary(sources, options, platform::WideToUtf8(outDir), error);
}

bool Publish(const std::vector<CatalogueOnDisk>& files, const LayoutOptions& options, const std::string& outDir,
             std::string& error) {
    // A catalogue that cannot be read fails the publication before the tree is touched.
    for (const auto& file : files) {
        if (access(file.path.c_str(), R_OK) != 0) {
            error = "cannot read " + file.path;
            return false;
        }
    }
    // Each data file is made on disk beside the tree first (its header needs the length of
    // the converted text), then compressed into the tree and removed.
    const std::string out = outDir.empty() || outDir.back() == '/' ? outDir : outDir + "/";
    std::vector<DataSource> sources;
    for (const auto& file : files) {
        sources.push_back({file.name, [&file, made = out + ".patchlib-" + file.name](const ByteSink& sink,
                                                                                     std::string& error) {
                               const bool ok = WriteDataFile(file, made, error) &&
                                               DataFileOnDisk(file.name, made).write(sink, error);
                               // Runs whether or not the steps above succeeded, so the
                               // intermediate file does not stay in the output folder.
                               unlink(made.c_str());
                               return ok;
                           }});
    }
    return LayOutLibrary(sources, options, outDir, error);
}

}  // namespace patchlib
