// patchlib: makes the files of a patch library as the program's library update reads
// them, so that tests, the demo and an administrator's own update server have real files.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "container_writer.h"
#include "layout.h"
#include "library/chunk_container.h"
#include "library/file_crc.h"
#include "library/zlib_inflate.h"
#include "platform/files.h"
#include "platform/text.h"
#include "zlib_deflate.h"

namespace {

const char kUsage[] =
    "Usage: patchlib COMMAND [OPTIONS] ARGUMENTS\n"
    "\n"
    "Makes and checks the files of a Patchdesk patch library.\n"
    "\n"
    "Commands:\n"
    "  container [--key HEX] [--chunk-size BYTES] [--stored | --lzo] INPUT OUTPUT\n"
    "      Pack a text file (the library index: [info] with m0 and p0) into the chunked\n"
    "      index container (\"indexfenu.dat\"). Chunks are LZO1X-compressed where that\n"
    "      saves space; --stored or --lzo forces one kind. --key sets the key word\n"
    "      (default 0), --chunk-size the unpacked size of a chunk (default 65536).\n"
    "  layout [--key HEX] [--p0 DIR/] [--m0 NAME] [--rp DIR/] DATA_DIR OUT_DIR\n"
    "      Lay out the server tree of a library update from the finished data files in\n"
    "      DATA_DIR: OUT_DIR/indexfenu.dat (m0 and p0), OUT_DIR/<p0><m0> (the compressed\n"
    "      file list with every file's CRC-32) and OUT_DIR/fenu/<rp><name>.z. Defaults:\n"
    "      --p0 v1/ --m0 index.z, no --rp. Serve OUT_DIR as the library URL.\n"
    "  deflate INPUT OUTPUT\n"
    "      zlib-compress a file (the file list or a data file).\n"
    "  decode CONTAINER OUTPUT\n"
    "      Unpack a chunked index container, checking every chunk.\n"
    "  inflate INPUT OUTPUT\n"
    "      Inflate a zlib-compressed file.\n"
    "  crc FILE\n"
    "      Print the file's CRC-32 as the file list's \"C\" value.\n"
    "\n"
    "  --help    Show this text.\n"
    "\n"
    "Exit status: 0 success, 1 failure, 2 wrong usage.\n";

int Usage(const std::string& problem) {
    std::fprintf(stderr, "patchlib: %s\nTry 'patchlib --help'.\n", problem.c_str());
    return 2;
}

int Fail(const std::string& problem) {
    std::fprintf(stderr, "patchlib: %s\n", problem.c_str());
    return 1;
}

std::wstring Path(const std::string& arg) { return platform::Utf8ToWide(arg); }

bool ReadInput(const std::string& path, std::string& bytes) {
    auto data = platform::ReadWholeFile(Path(path));
    if (!data) return false;
    bytes = std::move(*data);
    return true;
}

int WriteOutput(const std::string& path, const std::string& bytes) {
    if (!platform::WriteWholeFile(Path(path), bytes)) return Fail("cannot write " + path + ": " + std::strerror(errno));
    return 0;
}

bool ParseNumber(const std::string& text, int base, unsigned long long max, unsigned long long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text.c_str(), &end, base);
    return errno == 0 && *end == '\0' && value <= max && text[0] != '-';
}

int Container(std::vector<std::string> args) {
    patchlib::ContainerOptions options;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        unsigned long long value = 0;
        if (a == "--key" || a == "--chunk-size") {
            if (i + 1 == args.size()) return Usage(a + " needs a value");
            const std::string& v = args[++i];
            if (a == "--key") {
                if (!ParseNumber(v.rfind("0x", 0) == 0 ? v.substr(2) : v, 16, 0xFFFFFFFFull, value)) {
                    return Usage("--key takes a 32-bit hexadecimal number, not '" + v + "'");
                }
                options.key = static_cast<uint32_t>(value);
            } else {
                if (!ParseNumber(v, 10, 64ull << 20, value) || value == 0) {
                    return Usage("--chunk-size takes a size from 1 to 67108864 bytes, not '" + v + "'");
                }
                options.chunkSize = static_cast<size_t>(value);
            }
        } else if (a == "--stored") {
            options.mode = patchlib::ChunkMode::Stored;
        } else if (a == "--lzo") {
            options.mode = patchlib::ChunkMode::Lzo;
        } else if (a.rfind("--", 0) == 0) {
            return Usage("unknown option " + a);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) return Usage("container needs INPUT and OUTPUT");
    std::string input;
    if (!ReadInput(files[0], input)) return Fail("cannot read " + files[0]);
    return WriteOutput(files[1], patchlib::EncodeChunkContainer(input, options));
}

int Layout(const std::vector<std::string>& args) {
    patchlib::LayoutOptions options;
    std::vector<std::string> folders;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--key" || a == "--p0" || a == "--m0" || a == "--rp") {
            if (i + 1 == args.size()) return Usage(a + " needs a value");
            const std::string& v = args[++i];
            unsigned long long value = 0;
            if (a == "--key") {
                if (!ParseNumber(v.rfind("0x", 0) == 0 ? v.substr(2) : v, 16, 0xFFFFFFFFull, value)) {
                    return Usage("--key takes a 32-bit hexadecimal number, not '" + v + "'");
                }
                options.key = static_cast<uint32_t>(value);
            } else {
                (a == "--p0" ? options.p0 : a == "--m0" ? options.m0 : options.rp) = v;
            }
        } else if (a.rfind("--", 0) == 0) {
            return Usage("unknown option " + a);
        } else {
            folders.push_back(a);
        }
    }
    if (folders.size() != 2) return Usage("layout needs DATA_DIR and OUT_DIR");
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folders[0], ec)) {
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    if (ec) return Fail("cannot list " + folders[0] + ": " + ec.message());
    if (names.empty()) return Fail(folders[0] + " holds no data files");
    std::sort(names.begin(), names.end());
    std::vector<patchlib::DataFile> files;
    for (const auto& name : names) {
        patchlib::DataFile f{name, {}};
        if (!ReadInput(folders[0] + "/" + name, f.bytes)) return Fail("cannot read " + folders[0] + "/" + name);
        files.push_back(std::move(f));
    }
    std::string error;
    if (!patchlib::LayOutLibrary(files, options, folders[1], error)) return Fail(error);
    return 0;
}

int Transform(const std::string& command, const std::vector<std::string>& args) {
    if (args.size() != 2) return Usage(command + " needs INPUT and OUTPUT");
    std::string input, output;
    if (!ReadInput(args[0], input)) return Fail("cannot read " + args[0]);
    if (command == "deflate") {
        output = patchlib::DeflateZlib(input);
    } else if (command == "inflate") {
        if (!library::InflateZlib(input, output)) return Fail(args[0] + " is not a complete zlib stream");
    } else if (!library::DecodeChunkContainer(input, output)) {
        return Fail(args[0] + " is not a valid index container (short, damaged chunk or wrong checksum)");
    }
    return WriteOutput(args[1], output);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage("no command given");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string command = args[0];
    args.erase(args.begin());
    if (command == "container") return Container(args);
    if (command == "layout") return Layout(args);
    if (command == "deflate" || command == "inflate" || command == "decode") return Transform(command, args);
    if (command == "crc") {
        if (args.size() != 1) return Usage("crc needs one FILE");
        auto crc = library::FileCrc32(Path(args[0]));
        if (!crc) return Fail("cannot read " + args[0]);
        std::printf("%u\n", *crc);
        return 0;
    }
    return Usage("unknown command '" + command + "'");
}
