// The checksums of the installed data files are remembered only while the file is the one
// they were computed from.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "library/file_crc.h"
#include "library/file_crc_cache.h"
#include "support/temp_dir.h"

namespace {

using testsupport::WriteFile;

// Sets a file's times into the past, as if it had been written a while ago; its change
// time becomes now, which the cache must notice as well.
void Age(const std::filesystem::path& file) {
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), past, 0), 0);
}

TEST(FileCrcCache, RemembersAFileUntilItChanges) {
    testsupport::TempDir tmp;
    const auto file = tmp / "system.dat";
    const std::wstring path = tmp.wpath() + L"system.dat";
    WriteFile(file, "first content");
    library::FileCrcCache cache;

    // A file written a moment ago may still change within the same clock tick: not kept.
    EXPECT_EQ(cache.Crc(path), library::Crc32("first content"));
    EXPECT_FALSE(cache.Changed());

    // Settled: kept, and handed on through the saved text without reading the file.
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    while (time(nullptr) - st.st_ctime < 3) usleep(100000);
    library::FileCrcCache settled;
    EXPECT_EQ(settled.Crc(path), library::Crc32("first content"));
    EXPECT_TRUE(settled.Changed());
    library::FileCrcCache later;
    later.Load(settled.Save());
    EXPECT_EQ(later.Crc(path), library::Crc32("first content"));
    EXPECT_FALSE(later.Changed());

    // Rewritten with the same size and its old times put back: the change time tells.
    WriteFile(file, "other content");
    Age(file);
    EXPECT_EQ(later.Crc(path), library::Crc32("other content"));

    // Gone: nothing, and forgotten.
    std::filesystem::remove(file);
    EXPECT_EQ(later.Crc(path), std::nullopt);
    EXPECT_TRUE(later.Changed());
    EXPECT_EQ(later.Save(), "");

    // Text that is not the cache's own is ignored.
    later.Load("garbage\n1 2 3\n");
    EXPECT_EQ(later.Save(), "");
}

}  // namespace

namespace {

// A file the program has just installed is known by the checksum it computed on the way.
TEST(FileCrcCache, TakesTheChecksumOfAFileJustInstalled) {
    testsupport::TempDir tmp;
    WriteFile(tmp / "office.dat", "installed");
    library::FileCrcCache cache;
    cache.Remember(tmp.wpath() + L"office.dat", 1234);
    EXPECT_TRUE(cache.Changed());
    library::FileCrcCache later;
    later.Load(cache.Save());
    EXPECT_EQ(later.Crc(tmp.wpath() + L"office.dat"), 1234u);  // taken, not read
    WriteFile(tmp / "office.dat", "rewritten since");
    EXPECT_EQ(later.Crc(tmp.wpath() + L"office.dat"), library::Crc32("rewritten since"));
}

}  // namespace
