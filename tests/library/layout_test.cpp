// A server tree laid out by the publisher, read back the way the program's library update
// reads it: index container → m0/p0 → file list → data files checked against their CRCs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "layout.h"
#include "library/chunk_container.h"
#include "library/file_crc.h"
#include "library/index_ini.h"
#include "library/zlib_inflate.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// FN → inflated content of every data file whose CRC matches its list entry.
std::map<std::string, std::string> ReadTree(const std::string& root, const testsupport::TempDir& work) {
    std::map<std::string, std::string> files;
    std::wstring w = work.wpath();
    // This text names the file list: m0 is its file name and p0 its folder under the root. Data
    // files do not use p0; they lie under "fenu/" plus their own rp.
    EXPECT_TRUE(library::DecodeIndexContainerFile(testsupport::Widen(root + "indexfenu.dat"), w + L"indexfenu.txt"));
    std::wstring m0 = platform::GetProfileString(L"info", L"m0", L"", 260, w + L"indexfenu.txt");
    std::wstring p0 = platform::GetProfileString(L"info", L"p0", L"", 260, w + L"indexfenu.txt");
    EXPECT_TRUE(library::InflateFile(testsupport::Widen(root) + p0 + m0, w + L"index.txt"));
    library::IndexIni list;
    EXPECT_TRUE(library::ReadIndexIni(w + L"index.txt", list));
    for (auto& [section, keys] : list) {
        // A key missing from the section reads as empty, so without RP the file is looked for
        // directly in "fenu/".
        std::wstring fn = keys[L"fn"], sfn = keys[L"sfn"], rp = L"fenu/" + keys[L"rp"];
        EXPECT_TRUE(library::InflateFile(testsupport::Widen(root) + rp + sfn, w + fn)) << platform::WideToUtf8(fn);
        auto crc = library::FileCrc32(w + fn);
        // A file with a wrong checksum is left out without a failure here; the callers notice it
        // by the number of files.
        if (crc && std::to_wstring(*crc) == keys[L"c"]) {
            files[platform::WideToUtf8(fn)] = testsupport::ReadFile(work / platform::WideToUtf8(fn));
        }
    }
    return files;
}

TEST(Layout, TreeReadsBackAsTheProgramReadsIt) {
    std::string big(300000, '\0');
    // The values repeat every 251 bytes, a prime, so the pattern does not line up with blocks
    // sized in powers of two. Byte 251 is 0 again.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
    const std::vector<patchlib::DataFile> files = {{"fenu1.dat", "HLKB first"}, {"fenu2.dat", big}, {"补丁.dat", "x"}};
    testsupport::TempDir out, work;
    std::string error;
    ASSERT_TRUE(patchlib::LayOutLibrary(files, {0xC0FFEE11, "a/b/", "list.z", "v3/"}, out.path(), error)) << error;
    EXPECT_FALSE(testsupport::ReadFile(out / "a/b/list.z").empty());
    EXPECT_FALSE(testsupport::ReadFile(out / "fenu/v3/fenu2.dat.z").empty());
    auto read = ReadTree(out.path(), work);
    // Checked before the lookups below, because operator[] would add an empty entry for a missing
    // name.
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read["fenu1.dat"], "HLKB first");
    // Compared inside EXPECT_TRUE so that a failure does not print 300000 bytes.
    EXPECT_TRUE(read["fenu2.dat"] == big);
    EXPECT_EQ(read["补丁.dat"], "x");
}

TEST(Layout, RefusesNamesThatLeaveTheirFolder) {
    testsupport::TempDir out;
    const std::vector<patchlib::DataFile> good = {{"f.dat", "x"}};
    // Each case breaks one rule: p0 climbs, is absolute or lacks its final slash, m0 contains a
    // folder, rp climbs, or a data file is called "..".
    const std::pair<patchlib::LayoutOptions, std::vector<patchlib::DataFile>> cases[] = {
        {{0, "../up/", "index.z", ""}, good},
        {{0, "/abs/", "index.z", ""}, good},
        {{0, "v1", "index.z", ""}, good},  // a folder ends with "/"
        {{0, "v1/", "a/b.z", ""}, good},
        {{0, "v1/", "index.z", "../"}, good},
        {{0, "v1/", "index.z", ""}, {{"..", "x"}}},
    };
    for (const auto& [options, files] : cases) {
        std::string error;
        EXPECT_FALSE(patchlib::LayOutLibrary(files, options, out.path(), error)) << options.p0 << options.m0;
        EXPECT_FALSE(error.empty());
    }
}

TEST(Layout, CommandLine) {
    testsupport::TempDir data, out, work;
    testsupport::WriteFile(data / "fenu1.dat", "one");
    testsupport::WriteFile(data / "fenu2.dat", "two");
    const char* bin = std::getenv("PATCHDESK_BINARY_DIR");
    std::string program = std::string(bin ? bin : ".") + "/bin/patchlib";
    ASSERT_EQ(testsupport::RunProgram({program, "layout", "--key", "1234abcd", data.path(), out.path()}), 0);
    // No folder options were given, so the names are the tool's defaults; ReadTree learns p0 and
    // m0 from the index and need not know them.
    auto read = ReadTree(out.path(), work);
    EXPECT_EQ(read.size(), 2u);
    EXPECT_EQ(read["fenu2.dat"], "two");
    // The output goes to a log file, because the message is checked as well as the exit status.
    EXPECT_EQ(testsupport::RunProgram({program, "layout", "--p0", "../x/", data.path(), out.path()}, work / "log"), 1);
    EXPECT_NE(testsupport::ReadFile(work / "log").find("patchlib: folders must be relative"), std::string::npos);
    // The source folder does not exist, which must also end with status 1.
    EXPECT_EQ(testsupport::RunProgram({program, "layout", work.path() + "empty-missing", out.path()}, work / "log"), 1);
}

}  // namespace
