/*
 * Checks the path-based file functions against real files in a temporary folder that each test
 * fills for itself. Most tests pair a success with the refusals beside it, then read the disk back
 * to show that a refused call changed nothing. Setup and checking use narrow paths and the test
 * helpers, while the functions under test receive wide paths.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/files.h"
#include "support/temp_dir.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(Files, ModuleDirIsTheProgramFolder) {
    std::wstring dir = ModuleDir();
    ASSERT_FALSE(dir.empty());
    // The trailing slash is part of the result, so callers can append a file name directly.
    EXPECT_EQ(dir.back(), L'/');
    EXPECT_TRUE(IsDirectory(dir));
    EXPECT_EQ(ModulePath().substr(0, dir.size()), dir);
    EXPECT_EQ(DirOf(L"noslash"), L"");
}

TEST(Files, ExistenceCountsFilesAndFolders) {
    TempDir tmp;
    WriteFile(tmp / "f.txt", "x");
    EXPECT_TRUE(PathExists(tmp.wpath() + L"f.txt"));
    EXPECT_TRUE(PathExists(tmp.wpath()));
    EXPECT_FALSE(PathExists(tmp.wpath() + L"missing"));
    EXPECT_FALSE(PathExists(L""));
    EXPECT_TRUE(FileOpenable(tmp.wpath() + L"f.txt"));
    EXPECT_FALSE(FileOpenable(tmp.wpath() + L"missing"));
    EXPECT_EQ(FileSize(tmp.wpath() + L"f.txt"), 1u);
}

TEST(Files, CopyFailsWhenTheDestinationExists) {
    TempDir tmp;
    WriteFile(tmp / "src.bin", std::string(200000, 'a'));
    WriteFile(tmp / "dst.bin", "old");
    // Cleared so that EEXIST below can only come from this call.
    errno = 0;
    EXPECT_FALSE(CopyFileNoOverwrite(tmp.wpath() + L"src.bin", tmp.wpath() + L"dst.bin"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFile(tmp / "dst.bin"), "old");

    // The 200000 bytes would expose a copy that stops after a first small block, and the name
    // checks that non-ASCII wide paths reach the disk as UTF-8.
    EXPECT_TRUE(CopyFileNoOverwrite(tmp.wpath() + L"src.bin", tmp.wpath() + L"补丁.bin"));
    EXPECT_EQ(ReadFile(tmp / "补丁.bin"), std::string(200000, 'a'));

    EXPECT_FALSE(CopyFileNoOverwrite(tmp.wpath() + L"missing", tmp.wpath() + L"x"));
    // A copy without a source must not leave an empty destination behind.
    EXPECT_FALSE(PathExists(tmp.wpath() + L"x"));
}

TEST(Files, MakesEveryMissingFolder) {
    TempDir tmp;
    // What follows the last slash counts as a file name and is not created. With a trailing slash,
    // as in "a/b/c/", the last folder is included.
    EXPECT_TRUE(MakeSureDirectoryPathExists(tmp.wpath() + L"a/b/c/file.txt"));
    EXPECT_TRUE(IsDirectory(tmp.wpath() + L"a/b/c"));
    EXPECT_FALSE(PathExists(tmp.wpath() + L"a/b/c/file.txt"));
    EXPECT_TRUE(MakeSureDirectoryPathExists(tmp.wpath() + L"a/b/c/"));  // already there
    WriteFile(tmp / "plain", "x");
    // A plain file in the middle of the path cannot become a folder, so the call fails.
    EXPECT_FALSE(MakeSureDirectoryPathExists(tmp.wpath() + L"plain/sub/f"));
}

TEST(Files, MoveRefusesToReplace) {
    TempDir tmp;
    WriteFile(tmp / "a", "A");
    WriteFile(tmp / "b", "B");
    EXPECT_FALSE(MoveFileNoReplace(tmp.wpath() + L"a", tmp.wpath() + L"b"));
    EXPECT_EQ(ReadFile(tmp / "b"), "B");
    // This also relies on the refused move having left "a" in place.
    EXPECT_TRUE(MoveFileNoReplace(tmp.wpath() + L"a", tmp.wpath() + L"c"));
    EXPECT_FALSE(PathExists(tmp.wpath() + L"a"));
    EXPECT_EQ(ReadFile(tmp / "c"), "A");
}

TEST(Files, WholeFileWriteReplacesAtomicallyAndKeepsMode) {
    TempDir tmp;
    const std::wstring f = tmp.wpath() + L"cfg";
    ASSERT_TRUE(WriteWholeFile(f, "one"));
    // A mode other than the usual default, so a rewrite that puts a new file in place without
    // carrying the mode over fails the check below.
    chmod((tmp / "cfg").c_str(), 0600);
    ASSERT_TRUE(WriteWholeFile(f, "two"));
    EXPECT_EQ(ReadWholeFile(f), "two");
    struct stat st;
    ASSERT_EQ(stat((tmp / "cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A missing file gives a false result, distinct from the text of an empty file.
    EXPECT_FALSE(ReadWholeFile(tmp.wpath() + L"missing"));
    // Missing parent folders are not created on the way; the write just fails.
    EXPECT_FALSE(WriteWholeFile(tmp.wpath() + L"no/such/folder/f", "x"));
}

TEST(Files, ListsFileNamesOfAWholeTree) {
    TempDir tmp;
    WriteFile(tmp / "store/a.msu", "");
    WriteFile(tmp / "store/sub/deeper/B.EXE", "");
    WriteFile(tmp / "store/sub/.hidden", "");
    WriteFile(tmp / "store/.skip/c.msu", "");
    auto names = ListFileNamesRecursive(tmp.wpath() + L"store");
    // Sorted because the walk's order is not part of the contract; upper case sorts first, so
    // "B.EXE" precedes "a.msu".
    std::sort(names.begin(), names.end());
    // Dot names are left out at both levels: the file .hidden, and c.msu because its folder is
    // .skip. Names come without folders and keep their case.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"B.EXE", L"a.msu"}));
    EXPECT_TRUE(ListFileNamesRecursive(tmp.wpath() + L"missing").empty());
    EXPECT_TRUE(ListFileNamesRecursive(L"").empty());
}
