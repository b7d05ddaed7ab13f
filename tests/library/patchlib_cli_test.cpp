// The publisher's command line as an administrator meets it.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// CTest names the build folder; run by hand, set PATCHDESK_BINARY_DIR.
std::string Program() {
    // Without the variable the path names it, so the failure to start the program shows what has
    // to be set.
    const char* bin = std::getenv("PATCHDESK_BINARY_DIR");
    return std::string(bin ? bin : "PATCHDESK_BINARY_DIR-not-set") + "/bin/patchlib";
}

TEST(PatchlibCli, PacksAndUnpacksFilesWithClearErrors) {
    testsupport::TempDir dir;
    // The line ends are CR LF, so a round trip that translated them would fail the comparisons
    // below.
    const std::string text = "[info]\r\nm0=list.z\r\np0=v1/\r\n";
    testsupport::WriteFile(dir / "in.txt", text);
    // Each run replaces out.log, so a check of the output has to come before the next run.
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), Program());
        return testsupport::RunProgram(args, dir / "out.log");
    };
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(testsupport::ReadFile(dir / "out.log").find("Usage: patchlib"), std::string::npos);

    EXPECT_EQ(run({"container", "--key", "0xDEADBEEF", "--lzo", dir / "in.txt", dir / "indexfenu.dat"}), 0);
    // No key is passed to decode: it has to restore the text from the container file alone,
    // although that was made with a key and compression.
    EXPECT_EQ(run({"decode", dir / "indexfenu.dat", dir / "back.txt"}), 0);
    EXPECT_EQ(testsupport::ReadFile(dir / "back.txt"), text);
    EXPECT_EQ(run({"deflate", dir / "in.txt", dir / "in.z"}), 0);
    EXPECT_EQ(run({"inflate", dir / "in.z", dir / "back2.txt"}), 0);
    EXPECT_EQ(testsupport::ReadFile(dir / "back2.txt"), text);
    EXPECT_EQ(run({"crc", dir / "in.txt"}), 0);

    // Status 2 stands for a command line that cannot be used, such as an unknown command, a bad
    // number or a missing argument. Status 1 stands for a well-formed command whose input is
    // missing or not in the expected format.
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
        // The first row runs the program with no arguments at all, so there is no args[0] to print
        // for it.
        EXPECT_EQ(run(args), status) << (args.empty() ? "" : args[0]);
        EXPECT_NE(testsupport::ReadFile(dir / "out.log").find("patchlib: "), std::string::npos);
    }
}

// Publishing comes first because the server at the end serves the lib folder made here. The steps
// between work on their own output paths and leave that folder as it was, so the fetched file can
// be compared with it.
TEST(PatchlibCli, PublishesCataloguesAndServesTheTree) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "cat/system.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><lib><Updates><u><KBID>1</KBID>"
                           "<Name>补丁</Name></u></Updates></lib>");
    // A file without the .xml ending must not make the publication fail.
    testsupport::WriteFile(dir / "cat/notes.txt", "not a catalogue");
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), Program());
        return testsupport::RunProgram(args, dir / "out.log");
    };
    // The p0 value becomes the folder of index.z in the tree, which is why v2/index.z is looked
    // for below.
    ASSERT_EQ(run({"publish", "--data-key", "7f", "--p0", "v2/", dir / "cat", dir / "lib"}), 0)
        << testsupport::ReadFile(dir / "out.log");
    for (const char* f : {"lib/indexfenu.dat", "lib/v2/index.z", "lib/fenu/system.dat.z"})
        EXPECT_FALSE(testsupport::ReadFile(dir / f).empty()) << f;

    // The data file holds the catalogue in GBK, declared so, under the key byte.
    ASSERT_EQ(run({"datafile", "--data-key", "0", dir / "cat/system.xml", dir / "system.dat"}), 0);
    const std::string data = testsupport::ReadFile(dir / "system.dat");
    EXPECT_EQ(data.substr(0, 4), "HLKB");
    EXPECT_NE(data.find("encoding=\"GBK\""), std::string::npos);
    // Each of the two characters takes two bytes in GBK, where the UTF-8 source has three.
    EXPECT_NE(data.find("<Name>\xB2\xB9\xB6\xA1</Name>"), std::string::npos);

    // Data keys are hexadecimal and one byte wide: 7f was accepted above, while 100 is one more
    // than ff.
    const std::pair<std::vector<std::string>, int> failures[] = {
        {{"publish", "--data-key", "100", dir / "cat", dir / "o"}, 2},
        {{"publish", "--p0", "../up/", dir / "cat", dir / "o"}, 1},
        {{"publish", dir / "lib", dir / "o"}, 1},  // no .xml files there
        {{"datafile", dir / "cat/system.xml"}, 2},
        {{"serve", "--port", "x", dir / "lib"}, 2},
        {{"serve", dir / "missing"}, 1},
    };
    for (const auto& [args, status] : failures) EXPECT_EQ(run(args), status) << args[0] << " " << args[1];

    // Port 0 lets the system pick a free port, so the address is known only from the line the
    // server writes to its log.
    testsupport::Child server({Program(), "serve", "--port", "0", dir / "lib"}, dir / "serve.log");
    std::string url;
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        const std::string log = testsupport::ReadFile(dir / "serve.log");
        auto at = log.find(" at http://");
        if (at == std::string::npos) return false;
        // The four characters of " at " are skipped: with the match at 20 the address starts at 24
        // and runs up to the line end. It ends in a slash, as a relative path is appended to it
        // below.
        url = log.substr(at + 4, log.find('\n', at) - at - 4);
        return true;
    }));
    // With -f curl exits with an error on an HTTP error status, so an error page cannot pass for
    // the file.
    EXPECT_EQ(testsupport::RunProgram({"/usr/bin/curl", "-sSf", "-o", dir / "fetched", url + "v2/index.z"}), 0) << url;
    EXPECT_EQ(testsupport::ReadFile(dir / "fetched"), testsupport::ReadFile(dir / "lib/v2/index.z"));
    // SIGTERM is the normal way to stop the server: it has to end with status 0, not die from the
    // signal.
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(), 0);
}

}  // namespace

namespace {

// The file name is the given name with an underscore and 40 digest characters put before the
// extension. The command prints that name, and the test takes the digest from it to check the
// other commands.
TEST(PatchlibCli, PatchFilesAreNamedAfterTheirContentsDigest) {
    testsupport::TempDir dir;
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), Program());
        return testsupport::RunProgram(args, dir / "out.log");
    };
    ASSERT_EQ(run({"patchfile", "--size", "3", "seed", "kb1-x64.msu", dir.path()}), 0);
    std::string name = testsupport::ReadFile(dir / "out.log");
    name.pop_back();  // the line end
    // The fixed parts take 12 characters, so 52 are expected. This is asserted because the cuts at
    // position 8 below rely on the length.
    ASSERT_EQ(name.size(), std::string("kb1-x64_.msu").size() + 40) << name;
    EXPECT_EQ(name.substr(0, 8), "kb1-x64_");
    const std::string content = testsupport::ReadFile(dir / name);
    EXPECT_EQ(content.size(), 3u);
    // The same seed makes the same file; the digest command agrees with the name.
    ASSERT_EQ(run({"patchfile", "--size", "3", "seed", "again.msu", dir.path()}), 0);
    // From position 8 on, the name holds the digest and ".msu", so only the part before it differs
    // between the two files.
    EXPECT_EQ(testsupport::ReadFile(dir / ("again_" + name.substr(8))), content);
    ASSERT_EQ(run({"digest", dir / name}), 0);
    EXPECT_EQ(testsupport::ReadFile(dir / "out.log"), name.substr(8, 40) + "\n");
    // The name must be a plain file name; one with a folder in it counts as a wrong command line.
    EXPECT_EQ(run({"patchfile", "seed", "a/b.msu", dir.path()}), 2);
    EXPECT_EQ(run({"digest", dir / "missing"}), 1);
}

}  // namespace
