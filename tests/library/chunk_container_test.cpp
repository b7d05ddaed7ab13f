/*
 * Round trips, a container built by hand and damaged copies pin down the chunk container from both
 * sides, the writer EncodeChunkContainer and the reader DecodeChunkContainer. After 70 leading
 * bytes come three little-endian words: the offset of the first chunk, the offset where the chunks
 * end, and the key. Each chunk is a 20-byte header (magic, stored length, unpacked length,
 * checksum, kind) followed by its stored bytes. The tests find and alter words by these offsets,
 * with the first chunk at 82. The last test decodes from file to file, where a failure leaves an
 * empty text file.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "container_writer.h"
#include "library/chunk_container.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

using library::AppendLe32;
using library::DecodeChunkContainer;
using patchlib::ChunkMode;
using patchlib::ContainerOptions;
using patchlib::EncodeChunkContainer;

// Text that packs well followed by bytes that do not, so Auto makes both chunk kinds.
std::string MixedPayload() {
    // The text is 3000 times 26 bytes, 78,000 in all, and 70,000 generated bytes follow. In chunks
    // of 65536 the first is pure text and the third, 16,928 bytes, is purely generated; the second
    // holds some of both.
    std::string s;
    for (int i = 0; i < 3000; ++i) s += "[KB" + std::to_string(4000000 + i % 50) + "]\r\nFN=fenu.dat\r\n";
    uint32_t x = 12345;
    for (int i = 0; i < 70000; ++i) {
        // Unsigned arithmetic wraps at 32 bits, and the fixed seed gives the same bytes on every
        // run. The byte is taken from bit 16 up because the low bits of such a generator repeat
        // after short periods and would pack.
        x = x * 1103515245 + 12345;
        s.push_back(static_cast<char>(x >> 16));
    }
    return s;
}

// Steps from header to header by 20 plus the stored length at +4 and collects the kind at +16.
// Lengths are used as they are found, so this is meant for files the encoder just made.
std::vector<uint32_t> ChunkFlags(const std::string& file) {
    std::vector<uint32_t> flags;
    size_t pos = library::ReadLe32(file.data() + 70), end = library::ReadLe32(file.data() + 74);
    while (pos < end) {
        flags.push_back(library::ReadLe32(file.data() + pos + 16));
        pos += library::kChunkHeaderSize + library::ReadLe32(file.data() + pos + 4);
    }
    return flags;
}

TEST(ChunkContainer, RoundTripsEveryPayloadModeKeyAndChunkSize) {
    const std::string payloads[] = {"", "abc", "abcdefgh", std::string(100001, 'q'), MixedPayload()};
    for (const auto& payload : payloads) {
        for (ChunkMode mode : {ChunkMode::Auto, ChunkMode::Stored, ChunkMode::Lzo}) {
            for (uint32_t key : {0u, 0xA5C3F00Du}) {
                // Seven is no multiple of the 4-byte key group, so chunks end in leftover bytes,
                // and "abcdefgh" splits into 7 and 1.
                for (size_t chunk : {size_t(7), size_t(65536)}) {
                    // The 100,001-byte payload alone would make 14,286 chunks of seven.
                    if (chunk == 7 && payload.size() > 1000) continue;
                    std::string out;
                    std::string file = EncodeChunkContainer(payload, {key, chunk, mode});
                    ASSERT_TRUE(DecodeChunkContainer(file, out)) << payload.size() << " " << int(mode) << " " << key;
                    // Comparing inside EXPECT_TRUE keeps a failure from printing the whole
                    // payload.
                    EXPECT_TRUE(out == payload) << payload.size() << " " << int(mode) << " " << key << " " << chunk;
                }
            }
        }
    }
    // Makes sure the mixed payload really exercises both kinds in Auto mode; the round trip alone
    // would pass with just one.
    auto flags = ChunkFlags(EncodeChunkContainer(MixedPayload(), {0, 65536, ChunkMode::Auto}));
    EXPECT_NE(std::find(flags.begin(), flags.end(), library::kChunkLzo), flags.end());
    EXPECT_NE(std::find(flags.begin(), flags.end(), library::kChunkStored), flags.end());
}

// Built by hand, not by the writer: the key word meets whole groups as a little-endian
// word and the remaining bytes from its lowest byte up.
TEST(ChunkContainer, KeyWordAppliesAsTheFormatSays) {
    const std::string plain = "ABCDEFG";  // one group of 4, three left over
    const uint32_t key = 0x04030201;
    std::string stored = plain;
    const char keyBytes[] = {1, 2, 3, 4};
    // The key 0x04030201 lies in memory as 1, 2, 3, 4. "A" (0x41) becomes 0x40, and the leftover
    // "E" (0x45) starts again at the lowest byte and becomes 0x44.
    for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<char>(stored[i] ^ keyBytes[i % 4]);
    std::string file(70, 'x');
    // The three words fill offsets 70 to 81, so the chunk starts at 82 and the chunks end at 82 +
    // 20 + 7 = 109.
    AppendLe32(file, 82);
    AppendLe32(file, 82 + 20 + static_cast<uint32_t>(stored.size()));
    AppendLe32(file, key);
    AppendLe32(file, 0x556E6920);
    AppendLe32(file, static_cast<uint32_t>(stored.size()));
    AppendLe32(file, static_cast<uint32_t>(stored.size()));
    // The checksum covers the bytes as stored, with the key already applied, not the plain text.
    AppendLe32(file, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(stored.data()), stored.size())));
    AppendLe32(file, 1);
    file += stored;
    EXPECT_EQ(file.substr(82, 4), " inU");
    std::string out;
    ASSERT_TRUE(DecodeChunkContainer(file, out));
    EXPECT_EQ(out, plain);
    // Compared from the first chunk on, since the 70 leading bytes here are mere filler that the
    // reader accepts.
    EXPECT_EQ(EncodeChunkContainer(plain, {key, 65536, ChunkMode::Stored}).substr(82), file.substr(82));
}

TEST(ChunkContainer, DamagedFilesFail) {
    const std::string good = EncodeChunkContainer(MixedPayload(), {0x11223344, 65536, ChunkMode::Auto});
    // Takes the file by value, so each case damages its own copy and calls can be nested to change
    // two words.
    auto withWord = [](std::string f, size_t at, uint32_t value) {
        std::string w;
        AppendLe32(w, value);
        f.replace(at, 4, w);
        return f;
    };
    const size_t c = 82;  // first chunk
    uint32_t stored = library::ReadLe32(good.data() + c + 4);
    uint32_t unpacked = library::ReadLe32(good.data() + c + 8);
    std::string flipped = good;
    // Flips one bit in the sixth stored byte and leaves the header alone, so the lengths still fit
    // and the checksum no longer does.
    flipped[c + 20 + 5] ^= 0x40;
    const std::pair<std::string, std::string> cases[] = {
        {"header cut short", good.substr(0, 81)},
        {"chunk header cut short", good.substr(0, c + 19)},
        {"stored bytes cut short", good.substr(0, c + 20 + stored - 1)},
        {"wrong magic", withWord(good, c, 0x556E6921)},
        {"wrong checksum", flipped},
        {"neither stored nor LZO", withWord(good, c + 16, 0)},
        {"LZO chunk claiming more", withWord(good, c + 8, unpacked + 1)},
        {"LZO chunk claiming less", withWord(good, c + 8, unpacked - 1)},
        {"absurd unpacked length", withWord(good, c + 8, 0xFFFFFFF0)},
        {"stored chunk with other length", withWord(good, c + 16, 1)},
        {"end beyond the file", withWord(good, 74, static_cast<uint32_t>(good.size() + 100))},
        {"first chunk beyond the file",
         withWord(withWord(good, 74, static_cast<uint32_t>(good.size() + 200)), 70,
                  static_cast<uint32_t>(good.size() + 100))},
    };
    // The cases with a changed unpacked length or kind assume that the first chunk is packed; if
    // the writer stored it instead, they would test something else.
    ASSERT_EQ(library::ReadLe32(good.data() + c + 16), library::kChunkLzo);
    for (const auto& [what, file] : cases) {
        std::string out;
        EXPECT_FALSE(DecodeChunkContainer(file, out)) << what;
    }
    // The old content shows that a container with no chunks succeeds and still clears the output.
    std::string out = "stale";
    EXPECT_TRUE(DecodeChunkContainer(withWord(good, 70, library::ReadLe32(good.data() + 74)), out));
    EXPECT_EQ(out, "");  // first chunk at the end: nothing in it
}

TEST(ChunkContainer, FileDecodeWritesTextAndZeroOrAnEmptyFile) {
    testsupport::TempDir dir;
    std::wstring dat = dir.wpath() + L"indexfenu.dat", txt = dir.wpath() + L"indexfenu.txt";
    testsupport::WriteFile(dir / "indexfenu.dat", EncodeChunkContainer("[info]\r\nm0=l.z\r\n", {7, 65536, ChunkMode::Lzo}));
    EXPECT_TRUE(library::DecodeIndexContainerFile(dat, txt));
    // Sixteen characters of text and the closing zero make 17. The length is given because a plain
    // literal would end before that zero.
    EXPECT_EQ(testsupport::ReadFile(dir / "indexfenu.txt"), std::string("[info]\r\nm0=l.z\r\n\0", 17));

    testsupport::WriteFile(dir / "indexfenu.dat", "not a container");
    EXPECT_FALSE(library::DecodeIndexContainerFile(dat, txt));
    // The text file of the successful decode is still there but emptied, so existence and content
    // are checked separately.
    EXPECT_TRUE(platform::PathExists(txt));
    EXPECT_EQ(testsupport::ReadFile(dir / "indexfenu.txt"), "");

    // Even when the input does not exist, the previous text is wiped, so a stale index cannot pass
    // for a fresh one.
    testsupport::WriteFile(dir / "indexfenu.txt", "old");
    EXPECT_FALSE(library::DecodeIndexContainerFile(dir.wpath() + L"missing.dat", txt));
    EXPECT_EQ(testsupport::ReadFile(dir / "indexfenu.txt"), "");
}

}  // namespace
