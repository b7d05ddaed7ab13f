// How a patch address becomes its mirror address.
#include <gtest/gtest.h>

#include "download/patch_mirror.h"

// The mirror address is the prefix plus everything from the first slash after the host, query
// included, so the slash inside "y=/2" does not matter.
TEST(MirrorUrl, SamePathOnTheMirrorOrNone) {
    const std::string prefix = "http://mirror.example:8080";
    struct Case {
        const char* url;
        MirrorUrlResult result;
        const char* mirror;
    } cases[] = {
        {"http://download.windowsupdate.com/d/msdownload/kb1.msu", MirrorUrlResult::Ok,
         "http://mirror.example:8080/d/msdownload/kb1.msu"},
        {"https://dl.example.com/a/b.exe?x=1&y=/2", MirrorUrlResult::Ok, "http://mirror.example:8080/a/b.exe?x=1&y=/2"},
        {"http://mirror.example:8080/d/kb1.msu", MirrorUrlResult::AlreadyMirror, ""},
        {"files/kb1.msu", MirrorUrlResult::OutOfFormat, ""},
        {"http://host-without-path", MirrorUrlResult::OutOfFormat, ""},
    };
    for (const auto& c : cases) {
        // A fresh string for each case: one reused from the case before would still hold that
        // mirror when the empty result is expected.
        std::string mirror;
        EXPECT_EQ(MakeMirrorUrl(c.url, prefix, mirror), c.result) << c.url;
        EXPECT_EQ(mirror, c.mirror) << c.url;
    }
}
