// The library index and data file update against a published library.
#include <sys/stat.h>

#include <zlib.h>

#include "container_writer.h"
#include "index_writer.h"
#include "library/catalogue_parts.h"
#include "library/chunk_container.h"
#include "platform/files.h"
#include "support/process.h"
#include "sync_fixture.h"
#include "zlib_deflate.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {
const std::vector<std::wstring> kNames = {L"system.dat", L"office.dat"};

// The checksum a list gives under "C": zlib's CRC-32 over the inflated file.
uint32_t Crc(const std::string& bytes) {
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}
}  // namespace

TEST_F(SyncTest, CurrentFilesAreNotFetchedAgain) {
    patchlib::LayoutOptions options;
    options.p0 = "a/b/";
    options.m0 = "list.z";
    options.rp = "v9/";
    options.key = 0xA5C3E1F7;
    // With folders and names chosen here, the paths checked below can only come from the published
    // index.
    Publish({"http://x/1.msu"}, options);
    ASSERT_TRUE(logic.UpdateLibraryFiles(kNames));
    EXPECT_TRUE(logic.DataFileUpdated());
    EXPECT_TRUE(platform::PathExists(tmp.wpath() + L"app/PatchData/a/b/index.txt"));
    EXPECT_FALSE(platform::PathExists(tmp.wpath() + L"app/PatchData/a/b/list.z"));  // deleted after inflating
    EXPECT_FALSE(platform::PathExists(tmp.wpath() + L"app/PatchData/indexfenu.dat"));
    EXPECT_TRUE(platform::PathExists(tmp.wpath() + L"app/PatchData/fenu/system.dat"));
    // The installed file is a copy of the inflated one, which stays in PatchData.
    EXPECT_EQ(ReadFile(tmp / "app/system.dat"), ReadFile(tmp / "app/PatchData/fenu/system.dat"));
    // The server counts a request after answering it: wait for the count to settle.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return server.RequestCount() == 4; }));  // index, list, two data files
    const int requests = server.RequestCount();

    // A new object carries no flag over from the first run. It still has to read the index and the
    // list to learn that both installed files are current.
    NuvPatchLibraryLogic second;
    ASSERT_TRUE(second.UpdateLibraryFiles(kNames));
    EXPECT_FALSE(second.DataFileUpdated());
    EXPECT_TRUE(testsupport::WaitUntil([&] { return server.RequestCount() == requests + 2; }));  // index and list only
}

TEST_F(SyncTest, FileListRules) {
    // Handwritten list: a section without SFN is ignored; of two sections for one file the
    // one whose name sorts first wins; a wrong checksum of a missing file still fetches it.
    const std::string data = patchlib::BuildDataFile(CatalogueXml({"http://x/1.msu"}), 3);
    WriteFile(tmp / "server/fenu/good.z", patchlib::DeflateZlib(data));
    // An empty catalogue, so that the content of the installed file shows which of the two
    // sections was used.
    WriteFile(tmp / "server/fenu/other.z", patchlib::DeflateZlib(patchlib::BuildDataFile(CatalogueXml({}), 3)));
    const std::string list =
        "[zeta]\r\nFN=system.dat\r\nC=1\r\nSFN=other.z\r\n"
        "[Alpha]\r\nFN=SYSTEM.DAT\r\nC=" + std::to_string(Crc(data) + 1) + "\r\nSFN=good.z\r\n"
        "[office]\r\nFN=office.dat\r\nC=5\r\n";
    WriteFile(tmp / "server/v1/index.z", patchlib::DeflateZlib(list));
    WriteFile(tmp / "server/indexfenu.dat", patchlib::EncodeChunkContainer(patchlib::FormatIndexInfo("v1/", "index.z"), {}));
    ASSERT_TRUE(logic.UpdateLibraryFiles(kNames));
    // Both sections for system.dat stay in the list, "alpha" before "zeta" since names are
    // compared in lower case; only the section without SFN is gone. FN matches in either case too.
    ASSERT_EQ(logic.IndexEntries().size(), 2u);
    EXPECT_EQ(logic.IndexEntries()[0].SFN, L"good.z");
    // The checksum in the list is one too high, yet the file is installed: here it decides whether
    // to fetch, not whether to accept.
    EXPECT_EQ(ReadFile(tmp / "app/system.dat"), data);
    EXPECT_FALSE(platform::PathExists(tmp.wpath() + L"app/office.dat"));
    EXPECT_TRUE(logic.DataFileUpdated());
}

TEST_F(SyncTest, FlagIsSetBeforeAFailedFetch) {
    // The server has no missing.z, so the fetch of the data file fails while index and list are
    // fine.
    WriteFile(tmp / "server/v1/index.z", patchlib::DeflateZlib("[a]\r\nFN=system.dat\r\nC=1\r\nSFN=missing.z\r\n"));
    WriteFile(tmp / "server/indexfenu.dat", patchlib::EncodeChunkContainer(patchlib::FormatIndexInfo("v1/", "index.z"), {}));
    // A failed data file does not fail the update, and the flag says that a file was due, not that
    // it arrived. The caller has to look at the file itself.
    EXPECT_TRUE(logic.UpdateLibraryFiles(kNames));
    EXPECT_TRUE(logic.DataFileUpdated());
    EXPECT_FALSE(platform::PathExists(tmp.wpath() + L"app/system.dat"));
}

TEST_F(SyncTest, BrokenIndexLeavesAnEmptyText) {
    std::string container = patchlib::EncodeChunkContainer(patchlib::FormatIndexInfo("v1/", "index.z"),
                                                           {0, 64 * 1024, patchlib::ChunkMode::Stored});
    // Clear the chunk's flags: neither stored nor LZO. The CRC covers only the stored bytes.
    const uint32_t first = library::ReadLe32(container.data() + 70);
    // The flags are at offset 16 of the chunk's header. The chunk's CRC stays right, so the
    // unknown mode is the only reason for the refusal.
    container[first + 16] = 0;
    WriteFile(tmp / "server/indexfenu.dat", container);
    EXPECT_FALSE(logic.UpdateLibraryFiles(kNames));
    EXPECT_EQ(ReadFile(tmp / "app/PatchData/indexfenu.txt"), "");
}

TEST_F(SyncTest, NamesFromTheServerStayInTheirFolders) {
    // The names climb or are absolute in turn: the list's folder twice, the list's own name, and
    // last the names of data files inside a well-formed list.
    struct Case {
        std::string p0, m0, list;
    } cases[] = {
        {"../../", "index.z", ""},
        {"/tmp/", "index.z", ""},
        {"v1/", "../index.z", ""},
        {"v1/", "index.z", "[a]\r\nFN=../evil.dat\r\nC=1\r\nSFN=x.z\r\n[b]\r\nFN=system.dat\r\nC=1\r\nSFN=../../x.z\r\n"},
    };
    for (const auto& c : cases) {
        WriteFile(tmp / "server/v1/index.z", patchlib::DeflateZlib(c.list));
        WriteFile(tmp / "server/x.z", patchlib::DeflateZlib("evil"));
        WriteFile(tmp / "server/indexfenu.dat", patchlib::EncodeChunkContainer(patchlib::FormatIndexInfo(c.p0, c.m0), {}));
        // A new object for each case, so that nothing read in the previous one is left over.
        NuvPatchLibraryLogic fresh;
        // The result is not checked; what counts is that no file appears outside its folder or
        // under an installed name.
        fresh.UpdateLibraryFiles(kNames);
        EXPECT_FALSE(platform::PathExists(tmp.wpath() + L"app/evil.dat")) << c.p0 << c.m0;
        EXPECT_FALSE(platform::PathExists(tmp.wpath() + L"app/system.dat"));
        EXPECT_FALSE(platform::PathExists(tmp.wpath() + L"index.z"));
    }
    EXPECT_NE(Log().find("]Refused unsafe name from the update server: "), std::string::npos);
}

TEST_F(SyncTest, DataFilesInflateNoFurtherThanTheListDeclares) {
    // The publisher declares each file's size; the update reads it.
    Publish({"http://x/1.msu"});
    ASSERT_TRUE(logic.UpdateLibraryFiles(kNames));
    ASSERT_EQ(logic.IndexEntries().size(), 2u);
    // Sections come in name order, office.dat before system.dat, so system.dat is entry 1.
    EXPECT_EQ(logic.IndexEntries()[1].FN, L"system.dat");
    EXPECT_EQ(logic.IndexEntries()[1].S, std::to_wstring(ReadFile(tmp / "app/system.dat").size()));
    // Kept as the starting state for every case below.
    const std::string installed = ReadFile(tmp / "app/system.dat");

    // A real catalogue padded with blanks shrinks far past the ratio a stream may grow by.
    const std::string padded =
        patchlib::BuildDataFile(CatalogueXml({"http://x/2.msu"}) + "<!--" + std::string(size_t{4} << 20, ' ') + "-->", 0x5A);
    WriteFile(tmp / "server/fenu/system.dat.z", patchlib::DeflateZlib(padded));
    // The blanks alone are 4 MiB. The third case declares 2 MiB less than the file has, so
    // inflating must stop at the declared size; "4.5e6" is no whole number and counts as no size
    // at all.
    const struct {
        const char* what;
        std::string size;  // "S" of the list, empty for none
        bool installed;
    } cases[] = {
        {"no declared size: the ratio refuses it", "", false},
        {"declared: it goes in", std::to_string(padded.size()), true},
        {"declared smaller than it inflates", std::to_string(padded.size() - (size_t{2} << 20)), false},
        {"not a number: the ratio applies", "4.5e6", false},
    };
    for (const auto& c : cases) {
        // Puts the old file back after a case that replaced it. The list gives C=1, which does not
        // match, so a fetch is due each time.
        WriteFile(tmp / "app/system.dat", installed);
        const std::string list = "[a]\r\nFN=system.dat\r\nC=1\r\nSFN=system.dat.z\r\n" +
                                 (c.size.empty() ? std::string() : "S=" + c.size + "\r\n");
        WriteFile(tmp / "server/v1/index.z", patchlib::DeflateZlib(list));
        NuvPatchLibraryLogic fresh;
        ASSERT_TRUE(fresh.UpdateLibraryFiles(kNames)) << c.what;
        // Together with the next check: the file is either entirely the new one or entirely the
        // old one, never a part of the new.
        EXPECT_EQ(ReadFile(tmp / "app/system.dat") == padded, c.installed) << c.what;
        EXPECT_EQ(ReadFile(tmp / "app/system.dat") == installed, !c.installed) << c.what;
        // The update as a whole returns true even when the data file is refused; LastSyncFailure
        // is where the refusal shows.
        EXPECT_EQ(fresh.LastSyncFailure() == SyncFailure::None, c.installed) << c.what;
    }
    EXPECT_NE(Log().find("system.dat.z: it inflates to more than"), std::string::npos);
}

TEST_F(SyncTest, AChangedFileIsRefreshedAndABrokenIndexKeepsTheOldFiles) {
    Publish({"http://x/1.msu"});
    ASSERT_TRUE(logic.UpdateLibraryFiles(kNames));
    const std::string office = ReadFile(tmp / "app/office.dat");

    // The library changes one file: only that one is fetched again.
    Publish({"http://x/1.msu", "http://x/2.msu"});
    NuvPatchLibraryLogic second;
    // Counted after the first update, so that the difference below belongs to the second one.
    const int before = server.RequestCount();
    ASSERT_TRUE(second.UpdateLibraryFiles(kNames));
    EXPECT_TRUE(second.DataFileUpdated());
    EXPECT_TRUE(testsupport::WaitUntil([&] { return server.RequestCount() == before + 3; }));  // index, list, system.dat
    const std::string system = ReadFile(tmp / "app/system.dat");
    // 0x5A is the key the fixture publishes system.dat with; another key would give other bytes
    // for the same catalogue.
    EXPECT_EQ(system, patchlib::BuildDataFile(CatalogueXml({"http://x/1.msu", "http://x/2.msu"}), 0x5A));
    EXPECT_EQ(ReadFile(tmp / "app/office.dat"), office);

    // A chunk whose CRC does not match: the index decodes to nothing and the installed
    // files stay as they are.
    Publish({"http://x/3.msu"});
    std::string container = ReadFile(tmp / "server/indexfenu.dat");
    // The header field at offset 70 says where the first chunk starts; the chunk's CRC is 12 bytes
    // further on.
    const uint32_t first = library::ReadLe32(container.data() + 70);
    // XOR with a nonzero value changes the byte whatever it was, so the CRC cannot match by
    // chance.
    container[first + 12] ^= 0x55;
    WriteFile(tmp / "server/indexfenu.dat", container);
    NuvPatchLibraryLogic third;
    EXPECT_FALSE(third.UpdateLibraryFiles(kNames));
    // The data files of the third library are on the server, but without an index they are not
    // reached.
    EXPECT_EQ(ReadFile(tmp / "app/system.dat"), system);
    EXPECT_EQ(ReadFile(tmp / "app/PatchData/indexfenu.txt"), "");
}

TEST_F(SyncTest, DrippingOrEndlessLibraryFilesAreCutShort) {
    testservers::TestHttpServer hostile;
    hostile.routes().Get("/drip/indexfenu.dat", [&](const httplib::Request&, httplib::Response& res) {
        // Two bytes every half second: the connection is never silent for long, so only a limit on
        // the whole transfer ends it.
        res.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
            return hostile.SleepUnlessStopping(std::chrono::milliseconds(500)) && sink.write("ab", 2);
        });
    });
    const std::string block(64 * 1024, 'x');
    hostile.routes().Get("/endless/indexfenu.dat", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
            // The wait of zero is there for its result, which ends the loop once the server is
            // stopping.
            return hostile.SleepUnlessStopping(std::chrono::milliseconds(0)) && sink.write(block.data(), block.size());
        });
    });
    ASSERT_TRUE(hostile.Start()) << hostile.error();
    // Two seconds each for the probe and a file, and 1 << 20 = 1048576 bytes for the index, the
    // number the log line below must show. Sixteen blocks of 64 KiB reach that limit and the next
    // one passes it.
    LibraryTransferLimits limits;
    limits.probeSeconds = 2;
    limits.fileSeconds = 2;
    limits.indexBytes = 1 << 20;
    logic.SetTransferLimits(limits);
    for (const char* base : {"/drip/", "/endless/"}) {
        // The address is taken from the settings file, so each round sends the same object to
        // another route.
        WriteFile(tmp / "app/Config.INI", "[Leaks]\r\nURL=" + hostile.Url(base) + "\r\nList=system.dat\r\n");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(logic.ProbeNetwork()) << base;
        EXPECT_FALSE(logic.UpdateLibraryFiles(kNames)) << base;
        // Two limits of two seconds make four; the rest is slack for a slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8)) << base;
    }
    EXPECT_NE(Log().find("]Transfer stopped: larger than 1048576 bytes\r\n"), std::string::npos);
    // Stopped by hand because the handler reads block by reference, and block, declared later, is
    // destroyed before the server.
    hostile.Stop();
}

TEST_F(SyncTest, LinksPlantedInTheLibraryFoldersAreNeverFollowed) {
    Publish({"http://x/1.msu"});
    mkdir((tmp / "outside").c_str(), 0755);
    // The folders are made in advance so that links can be put into them before the first update.
    mkdir((tmp / "app/PatchData").c_str(), 0755);
    mkdir((tmp / "app/PatchData/fenu").c_str(), 0755);
    WriteFile(tmp / "outside/index.z", "an outside file named like the list");
    WriteFile(tmp / "outside/target", "an outside file");
    // An unusual mode, so that a chmod through a link would show as well as a write.
    chmod((tmp / "outside/target").c_str(), 0600);
    // index.z has the name of the downloaded list, which is overwritten and then deleted after
    // inflating, and index.txt is what inflating would create. Either change means that the link
    // was followed.
    auto outsideUntouched = [&] {
        struct stat st;
        return ReadFile(tmp / "outside/index.z") == "an outside file named like the list" &&
               ReadFile(tmp / "outside/target") == "an outside file" && stat((tmp / "outside/target").c_str(), &st) == 0 &&
               (st.st_mode & 0777) == 0600 && !platform::PathExists(tmp.wpath() + L"outside/index.txt");
    };

    // The list's folder is a link: refused, nothing written or deleted outside.
    ASSERT_EQ(symlink((tmp / "outside").c_str(), (tmp / "app/PatchData/v1").c_str()), 0);
    EXPECT_FALSE(logic.UpdateLibraryFiles(kNames));
    EXPECT_TRUE(outsideUntouched());
    EXPECT_NE(Log().find("]Refused the folder " + tmp.path() + "app/PatchData/v1/: missing, or a link\r\n"),
              std::string::npos);
    // Only the link goes, not the folder behind it; the next update can then make a real v1
    // folder.
    unlink((tmp / "app/PatchData/v1").c_str());

    // A link in a downloaded file's place, and an installed data file that is a link: the
    // links are replaced, their targets stay as they were.
    ASSERT_EQ(symlink((tmp / "outside/target").c_str(), (tmp / "app/PatchData/fenu/system.dat.z").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "outside/target").c_str(), (tmp / "app/system.dat").c_str()), 0);
    NuvPatchLibraryLogic second;
    EXPECT_TRUE(second.UpdateLibraryFiles(kNames));
    EXPECT_TRUE(outsideUntouched());
    struct stat st;
    // lstat looks at the entry itself; stat would follow a link and report a regular file either
    // way.
    ASSERT_EQ(lstat((tmp / "app/system.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile(tmp / "app/system.dat"), patchlib::BuildDataFile(CatalogueXml({"http://x/1.msu"}), 0x5A));

    // The data files' folder is a link: refused.
    ASSERT_EQ(rename((tmp / "app/PatchData/fenu").c_str(), (tmp / "fenu.old").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "outside").c_str(), (tmp / "app/PatchData/fenu").c_str()), 0);
    // With the installed file gone a fetch is due, so the update has a reason to use the linked
    // folder.
    unlink((tmp / "app/system.dat").c_str());
    NuvPatchLibraryLogic third;
    third.UpdateLibraryFiles(kNames);
    EXPECT_TRUE(outsideUntouched());
    EXPECT_FALSE(platform::PathExists(tmp.wpath() + L"outside/system.dat.z"));
    EXPECT_FALSE(platform::PathExists(tmp.wpath() + L"outside/system.dat"));
    // Nothing is installed from a refused folder, so the file removed above stays missing.
    EXPECT_FALSE(platform::PathExists(tmp.wpath() + L"app/system.dat"));
}

TEST_F(SyncTest, AnIndexWithoutAFinalLineEndIsRead) {
    Publish({"http://x/1.msu"});
    // The decoded text then ends "p0=v1/" and the zero byte written after it.
    WriteFile(tmp / "server/indexfenu.dat", patchlib::EncodeChunkContainer("[info]\r\nm0=index.z\r\np0=v1/", {}));
    // The zero byte must not count as part of p0: the folder would no longer end with a slash and
    // would be refused as unsafe, which the log check below rules out.
    ASSERT_TRUE(logic.UpdateLibraryFiles(kNames));
    EXPECT_EQ(ReadFile(tmp / "app/system.dat"), patchlib::BuildDataFile(CatalogueXml({"http://x/1.msu"}), 0x5A));
    EXPECT_EQ(Log().find("Refused unsafe name"), std::string::npos);
}

// A new data file whose catalogue breaks in a later part is refused before it replaces the
// installed one, as one that breaks anywhere is.
TEST_F(SyncTest, ANewFileBrokenInAPartIsNotInstalled) {
    Publish({"http://x/1.msu"});
    ASSERT_TRUE(logic.UpdateLibraryFiles(kNames));
    const std::string system = ReadFile(tmp / "app/system.dat");

    std::string broken = CatalogueXml({"http://x/1.msu", "http://x/2.msu"});
    // Both tags have ten characters, so only the letter case changes. XML names are
    // case-sensitive, so the last element is no longer closed by its own name, while everything
    // before it reads well.
    broken.replace(broken.rfind("</DownURL>"), 10, "</DownUrl>");
    std::string error;
    ASSERT_TRUE(patchlib::Publish({{"system.dat", broken, 0x5A}, {"office.dat", CatalogueXml({}), 0x21}}, {},
                                  tmp.wpath() + L"server", error))
        << error;
    // Parts of one byte cut the catalogue as finely as possible, so the break lies in a later part
    // than the first.
    library::SetCataloguePartBytes(1);
    NuvPatchLibraryLogic second;
    second.UpdateLibraryFiles(kNames);
    // The setting is shared by the whole process; it is put back before the checks so that other
    // tests get the usual 8 MiB.
    library::SetCataloguePartBytes(size_t{8} << 20);
    EXPECT_EQ(ReadFile(tmp / "app/system.dat"), system);
    EXPECT_NE(Log().find("does not read as a catalogue; the installed one stays"), std::string::npos);
}
