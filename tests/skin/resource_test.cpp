// Finding resources: OEM folder, second folder and the program's own resources; every
// copy in priority order for the tables; Webpane's OEM folder choice; the reload order.
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "skin/resource/bk_resource_loader.h"
#include "skin/resource/lorq_skin_manager.h"
#include "skin/resource/oem_folder.h"
#include "skin/resource/skin_reload.h"
#include "skin/skins/bk_image_pools.h"
#include "skin/skins/bk_skin_registry.h"
#include "skin/style/bk_string.h"
#include "skin/style/bk_style_pool.h"
#include "skin_fixture.h"
#include "support/temp_dir.h"

using namespace skin;
using testsupport::WriteFile;

namespace {

// Checks where skin resources are found and which copy wins when several places hold one. Tests
// write files into the temporary OEM folder, ask the loader for one copy or for all copies in
// priority order, and feed the documents to the style and string tables, where the first
// definition of an entry wins. The loader, pools and tables are process-wide instances, so a test
// that redirects the loader to an object or root of its own sets it back. A second fixture covers
// the choice of the OEM folder from the registry and oem.ini.
class ResourceLoader : public skintest::SkinTest {
protected:
    BkResourceLoader& loader = BkResourceLoader::Instance();
};

TEST_F(ResourceLoader, WithoutOemFolderEverythingComesFromTheProgram) {
    loader.SetFirstFolder(L"");
    auto layout = loader.LoadResource(101, "xml", true);
    ASSERT_TRUE(layout);
    EXPECT_NE(layout->find("builtin"), std::string::npos);
    // Only the program has a copy here, so the list holds exactly one document; with a folder copy
    // as well it would hold two.
    EXPECT_EQ(loader.LoadAllResources(60001, "xml").size(), 1u);
    EXPECT_TRUE(loader.LoadResource(101, "XML", false)) << "kinds compare without regard to case";
    EXPECT_FALSE(loader.LoadResource(4242, "xml", true));
    EXPECT_TRUE(loader.LoadAllResources(4242, "xml").empty());
}

TEST_F(ResourceLoader, OemFolderComesFirstAndEmptyFilesAreSkipped) {
    WriteFile(oem_ / "60001.xml", R"(<style><class name="cmn_imgbtn" crtext="ff0000"/></style>)");
    // The zero-length file must count as missing, or it would hide the program's layout of the
    // same id.
    WriteFile(oem_ / "101.xml", "");
    auto styles = loader.LoadAllResources(60001, "xml");
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_NE(styles[0].find("ff0000"), std::string::npos) << "folder copy first";
    EXPECT_NE(styles[1].find("000080"), std::string::npos) << "program copy after it";
    auto layout = loader.LoadResource(101, "xml", false);
    ASSERT_TRUE(layout);
    EXPECT_NE(layout->find("builtin"), std::string::npos) << "an empty 101.xml is not found";

    // The folder's style wins; the program document completes it.
    BkStylePool::Instance().Load(styles);
    // Both documents define this class and the folder's comes first in the list, so its ff0000
    // stays and the program's later value is ignored.
    EXPECT_EQ(BkStylePool::Instance().Get("cmn_imgbtn").crText, Rgb(0xFF, 0, 0));
    // Only the program's document defines this class, which shows that later copies still add what
    // earlier ones lack.
    EXPECT_EQ(BkStylePool::Instance().Get("builtin_only").crText, Rgb(0x10, 0x20, 0x30));
}

// All four places supply table 60002 at once, and the ids are spread so that each result tells
// which document it came from.
TEST_F(ResourceLoader, SecondFolderAndExtraSourceOrder) {
    testsupport::TempDir second;
    loader.SetSecondFolder(second.wpath());
    WriteFile(second / "60002.xml", R"(<string><s id="2">second</s></string>)");
    WriteFile(oem_ / "60002.xml", R"(<string><s id="1">first</s></string>)");

    struct Extra : IBkExtraResource {
        // Answers for this one table only; returning false for anything else lets the loader go on
        // to its other places.
        bool FetchOwn(std::string_view kind, int id, std::string& b) override {
            if (kind != "xml" || id != 60002) return false;
            b = R"(<string><s id="1">extra</s></string>)";
            return true;
        }
        bool FetchCommon(std::string_view, int, std::string&) override { return false; }
        bool FetchSecond(std::string_view, int, std::string&) override { return false; }
    } extra;
    loader.SetExtraSource(&extra);
    auto docs = loader.LoadAllResources(60002, "xml");
    // The loader holds a pointer to a local object, so it is cleared before the assertion below
    // can leave the test early.
    loader.SetExtraSource(nullptr);
    ASSERT_EQ(docs.size(), 4u);
    BkString::Instance().Load(docs);
    // String 1 is in both the extra source and the OEM folder; getting "extra" rather than "first"
    // shows that the extra source ranks higher.
    EXPECT_EQ(BkString::Instance().Get(1), L"extra");
    EXPECT_EQ(BkString::Instance().Get(2), L"second");
    EXPECT_EQ(BkString::Instance().Get(3), L"extra管理") << "the program's table completes it, its references "
                                                           "resolved against what came before";
}

TEST_F(ResourceLoader, ResourceModuleComesBeforeTheProgram) {
    loader.SetResourceModule(QStringLiteral(":/skinres"));
    // With the program root pointing nowhere, whatever is found must come from the module.
    loader.SetProgramRoot(QStringLiteral(":/no-such-root"));
    EXPECT_TRUE(loader.LoadResource(101, "xml", false)) << "found in the module";
    EXPECT_EQ(loader.LoadAllResources(60002, "xml").size(), 1u);
    loader.SetResourceModule(QString());
    // Neither place has anything now, so the same request that succeeded above has to fail.
    EXPECT_FALSE(loader.LoadResource(101, "xml", false));
    // Later tests in this process expect the program's resources, so the root is put back.
    loader.SetProgramRoot(QStringLiteral(":/skinres"));
}

TEST_F(ResourceLoader, PicturesFromTheFolderDecodeOnceAndFailuresRetry) {
    // Asked for before the file exists: if the pool remembered this failure, the lookup after
    // PutPicture would still give null.
    EXPECT_EQ(BkPngPool::Instance().Get(501), nullptr);
    PutPicture(501, "png", skintest::SolidImage(3, 2, Qt::red));
    const QImage* first = BkPngPool::Instance().Get(501);
    ASSERT_NE(first, nullptr) << "a failed load is retried";
    EXPECT_EQ(first->size(), QSize(3, 2));
    // Comparing pointers, not pixels, shows that the picture was not decoded a second time.
    EXPECT_EQ(BkPngPool::Instance().Get(501), first) << "cached";
    PutPicture(77, "bmp", skintest::SolidImage(4, 4, Qt::blue, QImage::Format_RGB32));
    ASSERT_NE(BkBmpPool::Instance().Get(77), nullptr);
    PutPicture(88, "jpg", skintest::SolidImage(4, 4, Qt::green, QImage::Format_RGB32));
    ASSERT_NE(BkJpgPool::Instance().Get(88), nullptr);
}

// The style names the button skin and shares its name with a color set, so one reload has to bring
// all three documents together.
TEST_F(ResourceLoader, ReloadSkinLoadsColorsSkinsThenStyles) {
    WriteFile(oem_ / "60003.xml",
              R"(<colors><level level="2"><color name="ok_btn" crtext="00ff00"/></level>)"
              R"(<level level="1"><color name="ok_btn" crtext="0000ff" crdisabled="111111"/></level></colors>)");
    WriteFile(oem_ / "60000.xml", R"(<skins><button name="btn"/></skins>)");
    WriteFile(oem_ / "60001.xml", R"(<style><class name="ok_btn" crtext="ff0000" skin="btn"/></style>)");
    ReloadSkin();
    const BkStyle& style = BkStylePool::Instance().Get("ok_btn");
    // Three colors compete for ok_btn: ff0000 in the style, 00ff00 at level 2 and 0000ff at level
    // 1. Level 1 wins although level 2 is written first.
    EXPECT_EQ(style.crText, Rgb(0, 0, 0xFF)) << "level 1's color set overrides the style's own";
    EXPECT_EQ(style.crDisabledText, Rgb(0x11, 0x11, 0x11));
    EXPECT_NE(BkSkinRegistry::Instance().Get("btn"), nullptr);
    EXPECT_TRUE(LoadStringTable());
    // This test writes no 60002.xml, so string 1 is the program's own text.
    EXPECT_EQ(BkString::Instance().Get(1), L"补丁");
}

// Sets up a registry file that names the product folder, an oem.ini in that folder and a base
// folder with brand directories, each in its own temporary directory. ChooseOemFolder then has to
// go from registry to ini to directory.
class OemFolderChoice : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(reg_ / "registry.reg", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\veltra\\Antivirus]\n\"ProgramPath\"=\"" +
                                             product_.path() + "\"\n\"WorkPath\"=\"" + product_.path() + "work\"\n");
        setenv("PATCHDESK_REGISTRY", (reg_ / "registry.reg").c_str(), 1);
    }
    // The variable would otherwise outlive the test and name a file in a temporary directory.
    void TearDown() override { unsetenv("PATCHDESK_REGISTRY"); }
    void Oem(const std::string& ini) { WriteFile(product_ / "oem.ini", ini); }
    // The final x takes the place of a file name, so that Webpane itself is made as a directory.
    void MakeFolder(const std::string& brand) {
        platform::MakeSureDirectoryPathExists(testsupport::Widen(base_ / ("ressrc/" + brand + "/Webpane/x")));
    }
    std::optional<std::wstring> Choose() { return ChooseOemFolder(base_.wpath(), L"Webpane"); }
    std::wstring Expected(const std::string& brand) {
        return testsupport::Widen(base_ / ("ressrc/" + brand + "/Webpane/"));
    }

    testsupport::TempDir reg_, product_, base_;
};

TEST_F(OemFolderChoice, BrandListLang2AndDefault) {
    // Every folder a case expects exists, so the outcome turns on the ini text alone.
    for (const char* b : {"durv", "3000000", "6000000"}) MakeFolder(b);
    // A recognised lang is taken first, then lang2, and 6000000 is the default when neither fits,
    // as with 3000001 or an empty ini.
    const std::pair<const char*, const char*> cases[] = {
        {"[oem]\nlang=durv\n", "durv"},
        {"[oem]\nlang=unknown\nlang2=3000000\n", "3000000"},
        {"[oem]\nlang=unknown\nlang2=3000001\n", "6000000"},
        {"[oem]\nlang=Durv\n", "6000000"},  // brand codes are case-sensitive
        {"", "6000000"},
    };
    for (auto [ini, brand] : cases) {
        // The ini is rewritten for each case within one process, so the choice has to be read
        // afresh on every call.
        Oem(ini);
        EXPECT_EQ(Choose(), Expected(brand)) << ini;
    }
}

TEST_F(OemFolderChoice, MissingFolderKeepsBuiltInsAndPathPartsAreIgnored) {
    Oem("[oem]\nlang=alba\n");
    EXPECT_FALSE(Choose()) << "no ressrc/alba/Webpane folder";
    MakeFolder("2000000");
    // Only the leading digits count: the text after 2000000 is dropped, so it cannot lead out of
    // ressrc.
    Oem("[oem]\nlang2=2000000/../../etc\n");
    EXPECT_EQ(Choose(), Expected("2000000")) << "the number names the folder, never the raw text";
}

// The manager is a shared instance, so this holds only while no other test in the process leaves a
// provider installed.
TEST(LorqSkinManager, FetchesNothingWithoutAProvider) {
    std::string bytes;
    EXPECT_FALSE(LorqSkinManager::Instance().FetchOwn("xml", 60000, bytes)) << "no provider installed";
}

}  // namespace
