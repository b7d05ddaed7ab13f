// The publisher's command line as an administrator meets it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// CTest names the build folder; run by hand, set PATCHDESK_BINARY_DIR.
std::string Program() {
    const char* bin = std::getenv("PATCHDESK_BINARY_DIR");
    return std::string(bin ? bin : "PATCHDESK_BINARY_DIR-not-set") + "/bin/patchlib";
}

TEST(PatchlibCli, PacksAndUnpacksFilesWithClearErrors) {
    testsupport::TempDir dir;
    const std::string text = "[info]\r\nm0=list.z\r\np0=v1/\r\n";
    testsupport::WriteFile(dir / "in.txt", text);
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), Program());
        return testsupport::RunProgram(args, dir / "out.log");
    };
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(testsupport::ReadFile(dir / "out.log").find("Usage: patchlib"), std::string::npos);

    EXPECT_EQ(run({"container", "--key", "0xDEADBEEF", "--lzo", dir / "in.txt", dir / "indexfenu.dat"}), 0);
    EXPECT_EQ(run({"decode", dir / "indexfenu.dat", dir / "back.txt"}), 0);
    EXPECT_EQ(testsupport::ReadFile(dir / "back.txt"), text);
    EXPECT_EQ(run({"deflate", dir / "in.txt", dir / "in.z"}), 0);
    EXPECT_EQ(run({"inflate", dir / "in.z", dir / "back2.txt"}), 0);
    EXPECT_EQ(testsupport::ReadFile(dir / "back2.txt"), text);
    EXPECT_EQ(run({"crc", dir / "in.txt"}), 0);

    const std::pair<std::vector<std::string>, int> failures[] = {
        {{}, 2},
        {{"publishh"}, 2},
        {{"container", "--key", "xyz", dir / "in.txt", dir / "o"}, 2},
        {{"container", "--chunk-size", "0", dir / "in.txt", dir / "o"}, 2},
        {{"container", dir / "in.txt"}, 2},
        {{"container", dir / "missing.txt", dir / "o"}, 1},
        {{"decode", dir / "in.txt", dir / "o"}, 1},
        {{"inflate", dir / "in.txt", dir / "o"}, 1},
    };
    for (const auto& [args, status] : failures) {
        EXPECT_EQ(run(args), status) << (args.empty() ? "" : args[0]);
        EXPECT_NE(testsupport::ReadFile(dir / "out.log").find("patchlib: "), std::string::npos);
    }
}

}  // namespace
