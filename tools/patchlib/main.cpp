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
#include "output_file.h"
#include "publisher.h"
#include "serve.h"
#include "library/chunk_container.h"
#include "library/file_crc.h"
#include "library/zlib_inflate.h"
#include "platform/files.h"
#include "platform/sha1_digest.h"
#include "platform/text.h"
#include "zlib_deflate.h"

namespace {

// The defaults named here are text only. The values that count are the member initialisers of
// ContainerOptions and LayoutOptions, the 0x5A in DataFile and Publish, and the 65536 in
// PatchFile, so a changed default has to be changed here as well.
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
    "      file list with every file's CRC-32 and size) and OUT_DIR/fenu/<rp><name>.z.\n"
    "      Defaults: --p0 v1/ --m0 index.z, no --rp. Serve OUT_DIR as the library URL.\n"
    "  datafile [--data-key HEX] [--ansi] CATALOGUE OUTPUT\n"
    "      Make a library data file (\"HLKB\") from a catalogue XML. The catalogue is read\n"
    "      as UTF-8 and stored in the ANSI code page (GBK) unless --ansi says it is GBK\n"
    "      already. --data-key sets the file's key byte (default 5A).\n"
    "  publish [--data-key HEX] [--ansi] [--key HEX] [--p0 DIR/] [--m0 NAME] [--rp DIR/]\n"
    "          CATALOGUE_DIR OUT_DIR\n"
    "      Make a data file of every NAME.xml in CATALOGUE_DIR (as NAME.dat) and lay out\n"
    "      the library tree in OUT_DIR, as layout does.\n"
    "  serve [--port N] [--bind ADDRESS] DIR\n"
    "      Serve DIR over HTTP for tests and demos (default 127.0.0.1, port 8080; port 0\n"
    "      picks a free one) until interrupted, printing the library URL first and then\n"
    "      one line per request. GET and HEAD of files in DIR only. A library that\n"
    "      installations use is published with nginx: see patchlib(1).\n"
    "  deflate INPUT OUTPUT\n"
    "      zlib-compress a file (the file list or a data file).\n"
    "  decode CONTAINER OUTPUT\n"
    "      Unpack a chunked index container, checking every chunk.\n"
    "  inflate INPUT OUTPUT\n"
    "      Inflate a zlib-compressed file.\n"
    "  crc FILE\n"
    "      Print the file's CRC-32 as the file list's \"C\" value.\n"
    "  digest FILE\n"
    "      Print the file's SHA-1, the digest the maker puts in a patch file's name.\n"
    "  patchfile [--size BYTES] SEED NAME DIR\n"
    "      Make a patch file of invented content for tests and demos: BYTES (default\n"
    "      65536) bytes that depend only on SEED, stored in DIR as NAME with the content's\n"
    "      SHA-1 after a \"_\" before the extension (\"kb1-x64.msu\" becomes\n"
    "      \"kb1-x64_<sha1>.msu\"), as the maker names its files. Prints the name.\n"
    "\n"
    "  --help    Show this text.\n"
    "\n"
    "Exit status: 0 success, 1 failure, 2 wrong usage.\n";

// Returns the exit status for wrong usage, so that a command can report and leave in one
// statement: return Usage(...). Serve receives this function as an argument, so its signature
// matters there too.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "patchlib: %s\nTry 'patchlib --help'.\n", problem.c_str());
    return 2;
}

// The counterpart of Usage for a command that was called correctly but could not do its work; it
// gives status 1 and no hint about --help.
int Fail(const std::string& problem) {
    std::fprintf(stderr, "patchlib: %s\n", problem.c_str());
    return 1;
}

// Arguments are UTF-8, while the platform and library file functions are called with wide paths.
// The patchlib functions take the argument as it is, so they are called without this.
std::wstring Path(const std::string& arg) { return platform::Utf8ToWide(arg); }

// On failure `bytes` keeps what it held, and the caller words the message.
bool ReadInput(const std::string& path, std::string& bytes) {
    auto data = platform::ReadWholeFile(Path(path));
    if (!data) return false;
    bytes = std::move(*data);
    return true;
}

// Returns an exit status rather than a bool, so a command can end with it directly. The reason in
// the message comes from errno, so nothing may run between the failed write and the message that
// could change it.
int WriteOutput(const std::string& path, const std::string& bytes) {
    if (!platform::WriteWholeFile(Path(path), bytes)) return Fail("cannot write " + path + ": " + std::strerror(errno));
    return 0;
}

// The whole text must be a number: in base 10 "12k" stops at the "k" and is refused. A number
// above `max` is refused as well, as "100" in base 16 is 256 and does not fit a key byte's 0xFF.
// `value` is overwritten even when the result is false, so it may be used only after true.
bool ParseNumber(const std::string& text, int base, unsigned long long max, unsigned long long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text.c_str(), &end, base);
    // strtoull reports overflow through errno, which is why it is cleared before the call. It also
    // accepts a minus sign and wraps the number round, so a leading "-" is refused here.
    return errno == 0 && *end == '\0' && value <= max && text[0] != '-';
}

int Container(std::vector<std::string> args) {
    patchlib::ContainerOptions options;
    std::vector<std::string> files;
    // Options and file names may come in any order; whatever does not start with "--" counts as a
    // file name. When an option is repeated, or --stored and --lzo are both given, the last one
    // wins.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        unsigned long long value = 0;
        if (a == "--key" || a == "--chunk-size") {
            if (i + 1 == args.size()) return Usage(a + " needs a value");
            // `a` refers to the element and not to the index, so it still names the option after
            // the index has moved on to the value.
            const std::string& v = args[++i];
            if (a == "--key") {
                // An optional "0x" is cut off first, so "0x1F" and "1F" both give 31; a bare "0x"
                // leaves an empty text, which ParseNumber refuses.
                if (!ParseNumber(v.rfind("0x", 0) == 0 ? v.substr(2) : v, 16, 0xFFFFFFFFull, value)) {
                    return Usage("--key takes a 32-bit hexadecimal number, not '" + v + "'");
                }
                options.key = static_cast<uint32_t>(value);
            } else {
                // The limit 64 << 20 is the 67108864 of the message. Zero is refused because
                // EncodeChunkContainer would take it as "one chunk for everything".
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

// Options shared by layout and publish. Returns false when args[i] is not one of them;
// `status` is non-zero after a usage error.
bool TakeLayoutOption(const std::vector<std::string>& args, size_t& i, patchlib::LayoutOptions& options, int& status) {
    const std::string& a = args[i];
    // False leaves `i` and `status` alone, so the caller can go on to test the argument for
    // something else.
    if (a != "--key" && a != "--p0" && a != "--m0" && a != "--rp") return false;
    if (i + 1 == args.size()) {
        // True together with a status means that the option was recognised but is wrong; the
        // caller has to look at `status` before it goes on.
        status = Usage(a + " needs a value");
        return true;
    }
    // Leaves `i` on the value, so that the caller's own ++i moves to the next argument.
    const std::string& v = args[++i];
    if (a == "--key") {
        unsigned long long value = 0;
        if (!ParseNumber(v.rfind("0x", 0) == 0 ? v.substr(2) : v, 16, 0xFFFFFFFFull, value)) {
            status = Usage("--key takes a 32-bit hexadecimal number, not '" + v + "'");
            return true;
        }
        // Only the key is checked while parsing. Folder and list names are taken as they are; for
        // the layout command LayOutLibrary checks them, so a bad folder there ends with status 1
        // and not 2.
        options.key = static_cast<uint32_t>(value);
    } else {
        (a == "--p0" ? options.p0 : a == "--m0" ? options.m0 : options.rp) = v;
    }
    return true;
}

// The regular files of a folder with the given ending ("" for all), sorted by name.
bool ListFiles(const std::string& folder, const std::string& ending, std::vector<std::string>& names, int& status) {
    std::error_code ec;
    // When the folder cannot be opened, the iterator equals the end iterator and the loop does not
    // run; the reason is in `ec`, which is tested after it.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The name must be longer than the ending, so a file called just ".xml" is passed over and
        // the part before the ending is never empty. The comparison minds case: "A.XML" does not
        // match ".xml".
        if (entry.is_regular_file() && name.size() > ending.size() &&
            name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            names.push_back(name);
    }
    if (ec) {
        status = Fail("cannot list " + folder + ": " + ec.message());
        return false;
    }
    // A folder without matching files counts as a failure, so a mistyped folder does not end in an
    // empty library.
    if (names.empty()) {
        status = Fail(folder + " holds no " + (ending.empty() ? "data files" : ending + " files"));
        return false;
    }
    // Directory order is unspecified; sorting gives the same list for the same set of files.
    std::sort(names.begin(), names.end());
    return true;
}

// Sets `key` only on success; on failure the usage error has already been printed and its exit
// status is in `status`.
bool ParseKeyByte(const std::string& v, unsigned char& key, int& status) {
    unsigned long long value = 0;
    if (!ParseNumber(v.rfind("0x", 0) == 0 ? v.substr(2) : v, 16, 0xFF, value)) {
        status = Usage("--data-key takes a hexadecimal byte, not '" + v + "'");
        return false;
    }
    key = static_cast<unsigned char>(value);
    return true;
}

// Options of the commands that read catalogues: the data files' key byte and --ansi.
bool TakeCatalogueOption(const std::vector<std::string>& args, size_t& i, unsigned char& key, bool& ansi, int& status) {
    if (args[i] == "--ansi") {
        ansi = true;
        return true;
    }
    if (args[i] != "--data-key") return false;
    if (i + 1 == args.size()) {
        status = Usage("--data-key needs a value");
        return true;
    }
    // The bool can be ignored: a bad value has set `status`, which the caller tests after true.
    ParseKeyByte(args[++i], key, status);
    return true;
}

int Layout(const std::vector<std::string>& args) {
    patchlib::LayoutOptions options;
    std::vector<std::string> folders;
    for (size_t i = 0; i < args.size(); ++i) {
        // Starts at 0 for each argument, so that a non-zero value can only come from this one.
        int status = 0;
        if (TakeLayoutOption(args, i, options, status)) {
            if (status) return status;
        } else if (args[i].rfind("--", 0) == 0) {
            return Usage("unknown option " + args[i]);
        } else {
            folders.push_back(args[i]);
        }
    }
    if (folders.size() != 2) return Usage("layout needs DATA_DIR and OUT_DIR");
    std::vector<std::string> names;
    int status = 0;
    if (!ListFiles(folders[0], "", names, status)) return status;
    std::vector<patchlib::DataSource> files;
    // Nothing is read yet: each source opens its file only when LayOutLibrary asks for the bytes,
    // so a large folder costs no more here than its names.
    for (const auto& name : names) files.push_back(patchlib::DataFileOnDisk(name, folders[0] + "/" + name));
    std::string error;
    if (!patchlib::LayOutLibrary(files, options, folders[1], error)) return Fail(error);
    return 0;
}

int DataFile(const std::vector<std::string>& args) {
    unsigned char key = 0x5A;
    bool ansi = false;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        int status = 0;
        if (TakeCatalogueOption(args, i, key, ansi, status)) {
            if (status) return status;
        } else if (args[i].rfind("--", 0) == 0) {
            return Usage("unknown option " + args[i]);
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) return Usage("datafile needs CATALOGUE and OUTPUT");
    std::string error;
    // The initialiser takes the output before the catalogue, the reverse of the order on the
    // command line.
    if (!patchlib::WriteDataFile({files[1], files[0], ansi, key}, files[1], error)) return Fail(error);
    return 0;
}

int Publish(const std::vector<std::string>& args) {
    patchlib::LayoutOptions options;
    unsigned char key = 0x5A;
    bool ansi = false;
    std::vector<std::string> folders;
    for (size_t i = 0; i < args.size(); ++i) {
        int status = 0;
        // The two option readers share no option name, so their order does not matter. The test
        // for unknown options has to come after both, since it would catch every "--" argument.
        if (TakeLayoutOption(args, i, options, status)) {
            if (status) return status;
        } else if (TakeCatalogueOption(args, i, key, ansi, status)) {
            if (status) return status;
        } else if (args[i].rfind("--", 0) == 0) {
            return Usage("unknown option " + args[i]);
        } else {
            folders.push_back(args[i]);
        }
    }
    if (folders.size() != 2) return Usage("publish needs CATALOGUE_DIR and OUT_DIR");
    std::vector<std::string> names;
    int status = 0;
    if (!ListFiles(folders[0], ".xml", names, status)) return status;
    std::vector<patchlib::CatalogueOnDisk> files;
    // ListFiles has made sure of the ".xml" ending, so cutting four characters is right: "a.xml"
    // becomes "a.dat".
    for (const auto& name : names)
        files.push_back({name.substr(0, name.size() - 4) + ".dat", folders[0] + "/" + name, ansi, key});
    std::string error;
    if (!patchlib::Publish(files, options, folders[1], error)) return Fail(error);
    std::printf("published %zu data file(s) into %s\n", files.size(), folders[1].c_str());
    return 0;
}

// Compresses a file into another as it reads it.
int DeflateFile(const std::string& input, const std::string& output) {
    patchlib::OutputFile file;
    std::string error;
    if (!file.Open(output, error)) return Fail(error);
    patchlib::ZlibDeflater deflater([&file](std::string_view packed) { return file.Write(packed); });
    // Tells the two causes of a false `read` apart: the input failed, or the deflater could not
    // pass its output on.
    bool written = true;
    const bool read = patchlib::ReadInPieces(input, [&](std::string_view block) { return written = deflater.Write(block); });
    // The write failure is tested first, because a stopped write makes `read` false too and would
    // otherwise be blamed on the input. Finish runs before Commit, so that the end of the zlib
    // stream is in the file.
    if (!written || !deflater.Finish()) return Fail("cannot write " + output);
    if (!read) return Fail("cannot read " + input);
    return file.Commit(error) ? 0 : Fail(error);
}

int Transform(const std::string& command, const std::vector<std::string>& args) {
    if (args.size() != 2) return Usage(command + " needs INPUT and OUTPUT");
    // This command takes its paths as given and works in blocks, so it leaves before the wide-path
    // check that the other two share.
    if (command == "deflate") return DeflateFile(args[0], args[1]);
    // Gives an unreadable input its own message; a false from InflateFile below is reported as a
    // bad stream.
    if (!platform::FileOpenable(Path(args[0]))) return Fail("cannot read " + args[0]);
    if (command == "inflate") {
        // A bare file name is one in the current folder.
        auto local = [](const std::string& path) { return path.find('/') == std::string::npos ? "./" + path : path; };
        if (!library::InflateFile(Path(local(args[0])), Path(local(args[1]))))
            return Fail(args[0] + " is not a complete zlib stream");
        return 0;
    }
    // Only decode gets this far, as main passes no other command names. It holds the container and
    // its content in memory, and writes the output only after the container has decoded.
    std::string input, output;
    if (!ReadInput(args[0], input)) return Fail("cannot read " + args[0]);
    if (!library::DecodeChunkContainer(input, output))
        return Fail(args[0] + " is not a valid index container (short, damaged chunk or wrong checksum)");
    return WriteOutput(args[1], output);
}

// Bytes that depend only on the seed: a xorshift stream started from the seed's FNV-1a hash.
std::string InventedContent(const std::string& seed, size_t size) {
    // The start value, the multiplier, the shifts and the choice of byte together fix the content.
    // Changing any of them changes the bytes for a given seed, and with them the SHA-1 in the
    // file's name.
    uint64_t state = 1469598103934665603ull;
    for (unsigned char c : seed) state = (state ^ c) * 1099511628211ull;
    std::string bytes(size, '\0');
    // Each step gives one byte and does not depend on `size`, so a shorter file is the beginning
    // of a longer one made from the same seed.
    for (size_t i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Takes the highest of the eight bytes of the state: 0xAB00000000000000 gives 0xAB.
        bytes[i] = static_cast<char>(state >> 56);
    }
    return bytes;
}

int PatchFile(const std::vector<std::string>& args) {
    unsigned long long size = 65536;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--size") {
            // The bounds test comes first, so args[i + 1] is read only when it exists. The limit
            // is 2^36 bytes (64 GiB), and 0 is allowed and makes an empty file.
            if (i + 1 == args.size() || !ParseNumber(args[i + 1], 10, 1ull << 36, size))
                return Usage("--size takes a number of bytes");
            ++i;
        } else if (args[i].rfind("--", 0) == 0) {
            return Usage("unknown option " + args[i]);
        } else {
            rest.push_back(args[i]);
        }
    }
    if (rest.size() != 3) return Usage("patchfile needs SEED, NAME and DIR");
    // The content is made whole in memory, because its digest has to be known before the file can
    // be named.
    const std::string bytes = InventedContent(rest[0], static_cast<size_t>(size));
    platform::Sha1Digest digest;
    digest.Update(bytes);
    const std::string& name = rest[1];
    // The last dot counts: "a.tar.gz" becomes "a.tar_<sha1>.gz", and a name without a dot gets the
    // digest at its end.
    const size_t dot = name.rfind('.');
    const std::string named = dot == std::string::npos ? name + "_" + digest.Hex()
                                                       : name.substr(0, dot) + "_" + digest.Hex() + name.substr(dot);
    // The digest is hexadecimal, so a "/" can only have come from NAME. The test stands before the
    // write, so a refused name leaves no file.
    if (named.find('/') != std::string::npos) return Usage("NAME is a file name, not a path");
    if (int status = WriteOutput(rest[2] + "/" + named, bytes)) return status;
    // Printed only after the write succeeded, so a script that reads the name can count on the
    // file being there.
    std::printf("%s\n", named.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage("no command given");
    // Help is looked for in the first argument only; "layout --help" is refused as an unknown
    // option.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A copy, because the erase below moves the next argument into args[0].
    std::string command = args[0];
    args.erase(args.begin());
    if (command == "container") return Container(args);
    if (command == "layout") return Layout(args);
    if (command == "datafile") return DataFile(args);
    if (command == "publish") return Publish(args);
    // Serve is given the two reporting functions, so that it can use the same message form and
    // exit statuses as the commands here.
    if (command == "serve") return Serve(args, Usage, Fail);
    if (command == "deflate" || command == "inflate" || command == "decode") return Transform(command, args);
    if (command == "digest") {
        if (args.size() != 1) return Usage("digest needs one FILE");
        std::string bytes;
        if (!ReadInput(args[0], bytes)) return Fail("cannot read " + args[0]);
        platform::Sha1Digest digest;
        digest.Update(bytes);
        std::printf("%s\n", digest.Hex().c_str());
        return 0;
    }
    if (command == "patchfile") return PatchFile(args);
    if (command == "crc") {
        if (args.size() != 1) return Usage("crc needs one FILE");
        auto crc = library::FileCrc32(Path(args[0]));
        if (!crc) return Fail("cannot read " + args[0]);
        // Printed in decimal without a sign, the form FormatFileList writes after "C=": 0xCBF43926
        // appears as 3421780262.
        std::printf("%u\n", *crc);
        return 0;
    }
    return Usage("unknown command '" + command + "'");
}
