/*
 * Checks that zlib streams inflate to exactly the original bytes, that damaged or oversized ones
 * are refused, and that a refusal leaves an existing target file untouched. Inputs are compressed
 * on the spot with patchlib, so each expected size and checksum comes from the text itself. The
 * growth cap is tested first as plain arithmetic, then on strings, then through files of up to 600
 * MiB, which Pack builds without holding the whole text in memory. The last test compares the file
 * checksum with zlib's own.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/stat.h>

#include <functional>
#include <optional>

#include "library/file_crc.h"
#include "library/zlib_inflate.h"
#include "platform/folder.h"
#include "support/temp_dir.h"
#include "zlib_deflate.h"

namespace {

TEST(Inflate, RoundTripsAndRefusesDamage) {
    std::string big;
    // Squares modulo 23 give letters from A to W, for example i = 5 gives 25 % 23 = 2, a C.
    for (size_t i = 0; i < 300000; ++i) big += static_cast<char>('A' + (i * i) % 23);
    for (const std::string& raw : {std::string(), std::string("x"), big}) {
        // Old content in the output must be replaced, not appended to; the empty input would show
        // it at once.
        std::string out = "stale";
        ASSERT_TRUE(library::InflateZlib(patchlib::DeflateZlib(raw), out)) << raw.size();
        EXPECT_TRUE(out == raw) << raw.size();
    }
    std::string packed = patchlib::DeflateZlib(big);
    std::string corrupt = packed;
    // XOR with a nonzero value is certain to change the byte, while the stream keeps its length.
    corrupt[corrupt.size() / 2] ^= 0x55;
    // Losing ten bytes takes away the four-byte Adler-32 trailer and the end of the compressed
    // data; two bytes are just the zlib header.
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
    // The three sizes land on the three parts of the rule: a tiny stream gets the floor, a
    // middling one its size times the ratio, a huge one the ceiling.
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
    // A run of one letter packs so tightly that the floor is its cap, and output of exactly that
    // size passes. The flag is still true from the bomb, so success must also reset it.
    EXPECT_TRUE(library::InflateZlib(patchlib::DeflateZlib(exact), out, &tooLarge));
    EXPECT_FALSE(tooLarge);
    EXPECT_EQ(out.size(), exact.size());

    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "bomb.z", bomb);
    testsupport::WriteFile(dir / "out", "kept");
    EXPECT_FALSE(library::InflateFile(dir.wpath() + L"bomb.z", dir.wpath() + L"out"));
    EXPECT_EQ(testsupport::ReadFile(dir / "out"), "kept");
}

TEST(Inflate, TheFileListsDeclaredSizeSetsTheCap) {
    EXPECT_EQ(library::DeclaredInflateLimit(0), library::kDeclaredMarginBytes);
    // The allowance grows with the declared size: 100 MiB gets 1 MiB more on top of the fixed
    // margin, while a declared 0 gets the margin alone.
    EXPECT_EQ(library::DeclaredInflateLimit(size_t{100} << 20), (size_t{101} << 20) + library::kDeclaredMarginBytes);
    EXPECT_EQ(library::DeclaredInflateLimit(uint64_t{5} << 30), library::kInflateCeiling);
}

// Lines of catalogue-like text with a scrambled number in each: they shrink about as much
// as real catalogues do, far less than the ratio a crafted stream reaches.
void HonestText(size_t size, const std::function<void(std::string_view)>& take) {
    std::string block;
    uint64_t state = 88172645463325252ull;
    for (size_t made = 0; made < size;) {
        block.clear();
        while (block.size() < (1 << 20)) {
            // A xorshift generator with a fixed seed, so every run produces the same text. The
            // seed must not be zero, because zero would stay zero.
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            block += "<Item><KBID>" + std::to_string(3000000 + state % 1000000) +
                     "</KBID><DownURL>http://download.windowsupdate.com/d/msdownload/update/software/secu/" +
                     std::to_string(2008 + state % 15) + "/windows-kb" + std::to_string(state % 10000) +
                     "-x64.msu</DownURL></Item>\r\n";
        }
        // The inner loop stops after the line that crosses 1 MiB, so blocks run slightly over.
        // Trimming the last one makes the total exactly the requested size.
        block.resize(std::min(block.size(), size - made));
        // The block is reused on the next round, so the callee must not keep the view.
        take(block);
        made += block.size();
    }
}

// Compressed without holding the whole text: the stream, its size, and the text's CRC-32.
struct Packed {
    std::string stream;
    size_t size = 0;
    uint32_t crc = 0;
};
Packed Pack(size_t size, bool zeros) {
    Packed p;
    uLong crc = crc32(0, nullptr, 0);
    // Quick compression for the text; zeros shrink a thousandfold at any level.
    patchlib::ZlibDeflater deflater([&p](std::string_view bytes) { return p.stream.append(bytes), true; }, zeros ? 9 : 1);
    // Size and checksum are taken from the plain text before compression, which makes them
    // independent of the inflating code under test.
    auto take = [&](std::string_view text) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
        p.size += text.size();
        deflater.Write(text);
    };
    if (zeros) {
        const std::string block(1 << 20, '\0');
        // substr clamps its length, so full blocks pass whole and only a last partial one would be
        // cut.
        for (size_t made = 0; made < size; made += block.size()) take(std::string_view(block).substr(0, size - made));
    } else {
        HonestText(size, take);
    }
    // Finishing sends the remaining compressed bytes through the callback into p.stream, so it has
    // to come before p is returned.
    EXPECT_TRUE(deflater.Finish());
    p.crc = static_cast<uint32_t>(crc);
    return p;
}

TEST(Inflate, DataFilesInflateToDiskWithinTheirCap) {
    constexpr size_t MiB = size_t{1} << 20;
    // For 3 MiB of text, a declared 2 MiB + 100 passes and a declared 1 MiB does not, which puts
    // the tolerated excess between roughly one and two MiB. Without a declared size, the cap
    // follows from the size of the packed file.
    const struct Case {
        const char* what;
        size_t size;
        bool zeros;
        std::optional<uint64_t> declared;
        bool accepted;
    } cases[] = {
        {"declared size honoured", 3 * MiB, false, 3 * MiB, true},
        {"within the margin", 3 * MiB, false, 2 * MiB + 100, true},
        {"declared size lets a high ratio through", 64 * MiB, true, 64 * MiB, true},
        {"stream past the declared size", 3 * MiB, false, MiB, false},
        {"bomb past its declared size", 64 * MiB, true, 3 * MiB, false},
        {"bomb without a declared size", 64 * MiB, true, std::nullopt, false},
        // Larger than any data file used to be allowed to grow (512 MiB).
        {"no declared size, large honest file", 600 * MiB, false, std::nullopt, true},
    };
    testsupport::TempDir dir;
    const platform::Folder folder = platform::Folder::Open(dir.wpath());
    ASSERT_TRUE(folder.IsOpen());
    for (const auto& c : cases) {
        const Packed packed = Pack(c.size, c.zeros);
        if (!c.zeros) {  // shrinks as real catalogues do
            // Guards the test data: text packed tighter than this would hit the ratio cap and make
            // the undeclared 600 MiB case fail for the wrong reason.
            EXPECT_LT(packed.size, packed.stream.size() * library::kInflateRatio) << c.what;
        }
        testsupport::WriteFile(dir / "data.z", packed.stream);
        // Written anew for each case, since an accepted one replaces it.
        testsupport::WriteFile(dir / "data.dat", "kept");
        bool tooLarge = false;
        const auto inflated =
            library::InflateInto(folder, L"data.z", folder, L"data.dat", c.declared, L"data.z", &tooLarge);
        EXPECT_EQ(inflated.has_value(), c.accepted) << c.what;
        // Every refusal in the table is about size, so the flag must be the exact opposite of
        // acceptance.
        EXPECT_EQ(tooLarge, !c.accepted) << c.what;
        struct stat st;
        ASSERT_EQ(stat((dir / "data.dat").c_str(), &st), 0) << c.what;
        if (inflated) {
            EXPECT_EQ(inflated->size, packed.size) << c.what;
            EXPECT_EQ(inflated->crc, packed.crc) << c.what;
            EXPECT_EQ(static_cast<size_t>(st.st_size), packed.size) << c.what;
            // Reads the file back, so the bytes on disk are checked and not just the values
            // returned.
            EXPECT_EQ(library::FileCrc32(dir.wpath() + L"data.dat"), packed.crc) << c.what;
        } else {
            EXPECT_EQ(testsupport::ReadFile(dir / "data.dat"), "kept") << c.what;
        }
        EXPECT_FALSE(folder.IsRegularFile(L"data.dat.inflating")) << c.what;
    }
    // A stream cut short is damaged, not too large.
    const Packed packed = Pack(MiB, false);
    testsupport::WriteFile(dir / "data.z", packed.stream.substr(0, packed.stream.size() / 2));
    // Starts as true so that the call has to clear it.
    bool tooLarge = true;
    EXPECT_FALSE(library::InflateInto(folder, L"data.z", folder, L"data.dat", std::nullopt, L"data.z", &tooLarge));
    EXPECT_FALSE(tooLarge);
}

TEST(Inflate, FailureLeavesTheTargetAsItWas) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "index.txt", "from the last run");
    testsupport::WriteFile(dir / "list.z", "garbage");
    EXPECT_FALSE(library::InflateFile(dir.wpath() + L"list.z", dir.wpath() + L"index.txt"));
    EXPECT_FALSE(library::InflateFile(dir.wpath() + L"missing.z", dir.wpath() + L"index.txt"));
    EXPECT_EQ(testsupport::ReadFile(dir / "index.txt"), "from the last run");

    // The new text is 11 bytes against 17 in the old file, so a target overwritten without
    // truncation would show a leftover tail.
    testsupport::WriteFile(dir / "list.z", patchlib::DeflateZlib("[a]\r\nFN=x\r\n"));
    EXPECT_TRUE(library::InflateFile(dir.wpath() + L"list.z", dir.wpath() + L"index.txt"));
    EXPECT_EQ(testsupport::ReadFile(dir / "index.txt"), "[a]\r\nFN=x\r\n");
}

TEST(FileCrc, MatchesZlibAcrossBlocks) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "check", "123456789");
    // The standard check value of CRC-32 for these nine digits.
    EXPECT_EQ(library::FileCrc32(dir.wpath() + L"check"), 0xCBF43926u);
    // Two full blocks and 17 bytes make the running checksum cross two block boundaries and end on
    // a short read.
    std::string big(library::kCrcBlockSize * 2 + 17, '\0');
    // Without i / 7 the pattern would repeat every 256 bytes, and mixed-up blocks could go
    // unnoticed.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + i / 7);
    testsupport::WriteFile(dir / "big", big);
    EXPECT_EQ(library::FileCrc32(dir.wpath() + L"big"),
              static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(big.data()), big.size())));
    testsupport::WriteFile(dir / "empty", "");
    // Zero is a valid checksum, that of an empty file, so a missing file is reported by the
    // absence of a value.
    EXPECT_EQ(library::FileCrc32(dir.wpath() + L"empty"), 0u);
    EXPECT_FALSE(library::FileCrc32(dir.wpath() + L"missing").has_value());
}

}  // namespace
