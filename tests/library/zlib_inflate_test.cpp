#include <gtest/gtest.h>
#include <zlib.h>

#include "library/file_crc.h"
#include "library/zlib_inflate.h"
#include "support/temp_dir.h"
#include "zlib_deflate.h"

namespace {

TEST(Inflate, RoundTripsAndRefusesDamage) {
    std::string big;
    for (size_t i = 0; i < 300000; ++i) big += static_cast<char>('A' + (i * i) % 23);
    for (const std::string& raw : {std::string(), std::string("x"), big}) {
        std::string out = "stale";
        ASSERT_TRUE(library::InflateZlib(patchlib::DeflateZlib(raw), out)) << raw.size();
        EXPECT_TRUE(out == raw) << raw.size();
    }
    std::string packed = patchlib::DeflateZlib(big);
    std::string corrupt = packed;
    corrupt[corrupt.size() / 2] ^= 0x55;
    const std::pair<const char*, std::string> bad[] = {
        {"cut short", packed.substr(0, packed.size() - 10)},
        {"header only", packed.substr(0, 2)},
        {"empty", ""},
        {"not zlib", "plain text, not compressed"},
        {"damaged", corrupt},
    };
    for (const auto& [what, input] : bad) {
        std::string out;
        EXPECT_FALSE(library::InflateZlib(input, out)) << what;
    }
}

TEST(Inflate, GrowthIsCapped) {
    EXPECT_EQ(library::InflateLimit(10), library::kInflateFloor);
    EXPECT_EQ(library::InflateLimit(100000), 100000 * library::kInflateRatio);
    EXPECT_EQ(library::InflateLimit(size_t{1} << 30), library::kInflateCeiling);
    // Zeros shrink a thousandfold: 64 MiB from about 64 KiB is past the ratio.
    const std::string bomb = patchlib::DeflateZlib(std::string(size_t{64} << 20, '\0'));
    std::string out;
    bool tooLarge = false;
    EXPECT_FALSE(library::InflateZlib(bomb, out, &tooLarge));
    EXPECT_TRUE(tooLarge);
    EXPECT_TRUE(out.empty());
    // Right at the limit still inflates.
    const std::string exact(library::kInflateFloor, 'z');
    EXPECT_TRUE(library::InflateZlib(patchlib::DeflateZlib(exact), out, &tooLarge));
    EXPECT_FALSE(tooLarge);
    EXPECT_EQ(out.size(), exact.size());

    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "bomb.z", bomb);
    testsupport::WriteFile(dir / "out", "kept");
    EXPECT_FALSE(library::InflateFile(dir.wpath() + L"bomb.z", dir.wpath() + L"out"));
    EXPECT_EQ(testsupport::ReadFile(dir / "out"), "kept");
}

TEST(Inflate, FailureLeavesTheTargetAsItWas) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "index.txt", "from the last run");
    testsupport::WriteFile(dir / "list.z", "garbage");
    EXPECT_FALSE(library::InflateFile(dir.wpath() + L"list.z", dir.wpath() + L"index.txt"));
    EXPECT_FALSE(library::InflateFile(dir.wpath() + L"missing.z", dir.wpath() + L"index.txt"));
    EXPECT_EQ(testsupport::ReadFile(dir / "index.txt"), "from the last run");

    testsupport::WriteFile(dir / "list.z", patchlib::DeflateZlib("[a]\r\nFN=x\r\n"));
    EXPECT_TRUE(library::InflateFile(dir.wpath() + L"list.z", dir.wpath() + L"index.txt"));
    EXPECT_EQ(testsupport::ReadFile(dir / "index.txt"), "[a]\r\nFN=x\r\n");
}

TEST(FileCrc, MatchesZlibAcrossBlocks) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "check", "123456789");
    EXPECT_EQ(library::FileCrc32(dir.wpath() + L"check"), 0xCBF43926u);
    std::string big(library::kCrcBlockSize * 2 + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + i / 7);
    testsupport::WriteFile(dir / "big", big);
    EXPECT_EQ(library::FileCrc32(dir.wpath() + L"big"),
              static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(big.data()), big.size())));
    testsupport::WriteFile(dir / "empty", "");
    EXPECT_EQ(library::FileCrc32(dir.wpath() + L"empty"), 0u);
    EXPECT_FALSE(library::FileCrc32(dir.wpath() + L"missing").has_value());
}

}  // namespace
