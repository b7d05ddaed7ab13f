// The shortage in words: what the log and patchdesk-cli say about a file that did not fit.
#include <gtest/gtest.h>

#include "download/disk_space.h"

namespace {

// Checks the sentence built from a shortage, row by row: the units chosen, the parts named in the
// brackets and the rounding.
constexpr uint64_t kMiB = 1024 * 1024;

TEST(DiskShortageText, SaysWhatIsFreeWhatIsNeededAndWhatIsMissing) {
    const struct {
        // The numbers after the folder are free, file, in progress and reserve. The second row
        // needs 300000 + 600000 = 900000 bytes with 819200 free, so 80800 bytes (78.9 KiB) are
        // missing.
        DiskShortage shortage;
        const char* text;
    } cases[] = {
        {{L"/srv/patchdesk/KB/", 1229 * kMiB, 512 * kMiB, 0, 1024 * kMiB},
         "not enough disk space in /srv/patchdesk/KB/: 1.2 GiB free, 1.5 GiB needed (file 512 MiB + reserve 1024 MiB), "
         "307 MiB missing"},
        {{L"/store/", 819200, 300000, 600000, 0},
         "not enough disk space in /store/: 800.0 KiB free, 878.9 KiB needed (file 293.0 KiB + downloads in progress "
         "585.9 KiB + reserve 0 MiB), 78.9 KiB missing"},
        {{L"/kb/", 500, 20000, 0, kMiB},
         "not enough disk space in /kb/: 500 bytes free, 1.0 MiB needed (file 19.5 KiB + reserve 1 MiB), 1.0 MiB missing"},
    };
    for (const auto& c : cases) EXPECT_EQ(DiskShortageText(c.shortage), c.text);
}

}  // namespace
