// A library on a carried medium is read below its folder only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "library/local_library.h"
#include "platform/text.h"
#include "support/temp_dir.h"

using testsupport::TempDir;
using testsupport::WriteFile;

// The tree holds two good files, then a file beside the library, a folder outside the medium, two
// symbolic links leading to them and a folder named like a file. The good files must come back
// whole before the table of refusals is tried, so a refusal cannot pass merely because nothing is
// readable.
TEST(LocalLibrary, ReadsOnlyRegularFilesBelowTheLibraryFolder) {
    TempDir tmp;
    namespace fs = std::filesystem;
    fs::create_directories(tmp / "medium/library/fenu/v");
    fs::create_directories(tmp / "elsewhere");
    WriteFile(tmp / "medium/library/indexfenu.dat", "index");
    WriteFile(tmp / "medium/library/fenu/v/system.dat.z", "data");
    WriteFile(tmp / "medium/secret", "secret");
    WriteFile(tmp / "elsewhere/system.dat.z", "planted");
    fs::create_symlink(tmp / "medium/secret", tmp / "medium/library/linked.z");
    // Here the link is a folder on the way, and the last path element is a regular file. A check
    // of that last element alone would return "planted".
    fs::create_symlink(tmp / "elsewhere", tmp / "medium/library/fenu/w");
    fs::create_directories(tmp / "medium/library/folder.z");

    // The base ends in a slash, so the cases below form a URL by plain appending.
    const std::wstring base = L"file://" + tmp.wpath() + L"medium/library/";
    EXPECT_TRUE(library::IsLocalLibraryUrl(base));
    // The scheme matches in any letter case.
    EXPECT_TRUE(library::IsLocalLibraryUrl(L"FILE:///x/"));
    EXPECT_FALSE(library::IsLocalLibraryUrl(L"http://host/lib/"));
    EXPECT_EQ(library::ReadLocalLibraryFile(base, base + L"indexfenu.dat", 100), "index");
    EXPECT_EQ(library::ReadLocalLibraryFile(base, base + L"fenu/v/system.dat.z", 100), "data");

    struct Case {
        const char* what;
        std::wstring base, url;
        // "index" has five bytes: a limit of 100 lets it through above, a limit of 4 refuses it
        // whole instead of cutting it.
        int64_t limit;
    } refused[] = {
        {"above the folder", base, base + L"../secret", 100},
        {"a folder above on the way", base, base + L"fenu/../../secret", 100},
        {"a link in the file's place", base, base + L"linked.z", 100},
        {"a link on the way", base, base + L"fenu/w/system.dat.z", 100},
        {"a folder", base, base + L"folder.z", 100},
        {"missing", base, base + L"fenu/v/office.dat.z", 100},
        {"another folder's address", base, L"file://" + tmp.wpath() + L"medium/secret", 100},
        {"a web address", base, L"http://host/lib/indexfenu.dat", 100},
        {"a relative library folder", L"file://medium/library/", L"file://medium/library/indexfenu.dat", 100},
        {"backslashes", base, base + L"fenu\\v\\system.dat.z", 100},
        {"larger than allowed", base, base + L"indexfenu.dat", 4},
    };
    for (const Case& c : refused) EXPECT_FALSE(library::ReadLocalLibraryFile(c.base, c.url, c.limit)) << c.what;
}
