// The digest a patch file's name carries, and the SHA-1 it is compared with.
#include <gtest/gtest.h>

#include "download/patch_digest.h"
#include "platform/sha1_digest.h"
#include "platform/text.h"

namespace {

// The digits must number exactly forty and end at the extension, the query or the end of the name,
// so 32 or 41 of them give an empty digest. Only the last underscore counts: in the "_final" name,
// the text after it is no digest.
TEST(PatchDigest, TheFortyHexDigitsAfterTheLastUnderscore) {
    struct Case {
        const wchar_t* name;
        const char* digest;
    } cases[] = {
        {L"windows6.1-kb4012212-x64_2decefaa02e2058dcd965702509a992d8c4e92b3.msu", "2decefaa02e2058dcd965702509a992d8c4e92b3"},
        {L"a_b_2DECEFAA02E2058DCD965702509A992D8C4E92B3.cab", "2decefaa02e2058dcd965702509a992d8c4e92b3"},  // lower-cased
        {L"x_2decefaa02e2058dcd965702509a992d8c4e92b3", "2decefaa02e2058dcd965702509a992d8c4e92b3"},           // no extension
        {L"x_2decefaa02e2058dcd965702509a992d8c4e92b3.msu?lang=zh", "2decefaa02e2058dcd965702509a992d8c4e92b3"},
        {L"windows10.0-kb5034441-x64_ed3fa6e6f5f1fc4a1e3a5b1e8c4a1d3a.cab", ""},  // 32 digits: no SHA-1
        {L"x_2decefaa02e2058dcd965702509a992d8c4e92b3a.msu", ""},                    // 41 digits
        {L"x_2decefaa02e2058dcd965702509a992d8c4e92bg.msu", ""},                     // not hex
        {L"2decefaa02e2058dcd965702509a992d8c4e92b3.msu", ""},                       // no "_"
        {L"x_2decefaa02e2058dcd965702509a992d8c4e92b3_final.msu", ""},               // not after the last "_"
        {L"word2007-kb4011055-fullfile-x86-glb.exe", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DigestInFileName(c.name), c.digest) << platform::WideToUtf8(c.name);
}

TEST(PatchDigest, Sha1KnownAnswersFedInPieces) {
    platform::Sha1Digest digest;
    EXPECT_EQ(digest.Hex(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // Update follows Hex without a Reset, and the pieces "a" and "bc" must give the answer for
    // "abc".
    digest.Update("a");
    digest.Update(std::string_view("bc"));
    EXPECT_EQ(digest.Hex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Starts over, so that "abc" does not count towards the next answer.
    digest.Reset();
    const std::string million(1000000, 'a');
    // SHA-1 works on blocks of 64 bytes, and 4099 is 64 times 64 plus 3, so the pieces keep ending
    // at different places within a block. The last one has only 3943 bytes, hence the min.
    for (size_t at = 0; at < million.size(); at += 4099) digest.Update(million.data() + at, std::min<size_t>(4099, million.size() - at));
    EXPECT_EQ(digest.Hex(), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(PatchDigest, CheckAgainstTheName) {
    EXPECT_EQ(CheckDigest(L"a_a9993e364706816aba3e25717850c26c9cd0d89d.msu", "a9993e364706816aba3e25717850c26c9cd0d89d"),
              DigestCheck::Match);
    EXPECT_EQ(CheckDigest(L"a_a9993e364706816aba3e25717850c26c9cd0d89d.msu", "da39a3ee5e6b4b0d3255bfef95601890afd80709"),
              DigestCheck::Mismatch);
    // A name that carries a digest needs one to compare with, so an empty digest is a mismatch and
    // not NoDigest.
    EXPECT_EQ(CheckDigest(L"a_a9993e364706816aba3e25717850c26c9cd0d89d.msu", ""), DigestCheck::Mismatch);  // unreadable
    // With no digest in the name, the second argument makes no difference, even when it is no
    // digest at all.
    EXPECT_EQ(CheckDigest(L"plain.msu", "anything"), DigestCheck::NoDigest);
}

}  // namespace
