// The catalogue reader: updates and their files from a library data file.
#include <gtest/gtest.h>

#include <chrono>

#include "library/bk_dat_lib_content.h"
#include "library/xml_depth.h"
#include "library/nuv_patch_library_logic.h"
#include "platform/text.h"
#include "support/temp_dir.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

struct Reader {
    TempDir tmp;
    PatchFileList records;
    PatchUrlMap urls;
    int files = 0;

    bool Read(const std::string& updates, unsigned char key = 0x37) {
        const std::string path = tmp / ("f" + std::to_string(++files) + ".dat");
        WriteFile(path, BkDatLibContent::Encode("<lib ver=\"1\">\r\n<Updates num=\"1\">" + updates + "</Updates></lib>", key));
        return NuvPatchLibraryLogic::Instance().ReadCatalogue(testsupport::Widen(path), records, urls);
    }
    const PatchFileRecord& At(size_t i) const { return *records.at(i); }
};

std::string Entry(const std::string& lang, const std::string& url, const std::string& size = "100") {
    return "<" + lang + "><DownURL>" + url + "</DownURL>" + (size.empty() ? "" : "<Size>" + size + "</Size>") +
           "<Condition/></" + lang + ">";
}

std::string Sub(const std::string& conditionAttrs, const std::string& entries) {
    return "<s>" + (conditionAttrs == "-" ? std::string() : "<Condition " + conditionAttrs + "/>") + entries + "</s>";
}

std::string Update(const std::string& kbid, const std::string& subs, const std::string& extra = "") {
    return "<u>" + (kbid == "-" ? std::string() : "<KBID>" + kbid + "</KBID>") + extra + "<Subitems>" + subs +
           "</Subitems></u>";
}

}  // namespace

TEST(Catalogue, RecordsAndTheirFields) {
    Reader r;
    const std::string gbkName = platform::WideToAnsi(L"安全更新");
    ASSERT_TRUE(r.Read(Update("987",
                              Sub("os=\"win2k8R2sp1\" ossp=\"1\" ie=\"8\"", Entry("CN", "http://dl.example.com/a/kb987-x64.msu", "3000000000")),
                              "<Msid>MS10-001</Msid><Name>" + gbkName + "</Name><Pubdate>2010-1-12</Pubdate>"
                              "<WarnLevel>1</WarnLevel><Suggestion>s</Suggestion>") +
                       Update("KB5", Sub("office=\"office2010sp2\"", Entry("EN", "http://x/o.exe", "")),
                              "<WarnLevel></WarnLevel>") +
                       Update("6", Sub("-", Entry("CN", "http://x/none"))) +
                       Update("-", Sub("os=\"win7\"", Entry("CN", "http://x/nokbid")))));
    ASSERT_EQ(r.records.size(), 3u);
    const auto& a = r.At(0);
    EXPECT_EQ(a.KB->KBID, L"KB987");
    EXPECT_EQ(a.KB->Msid, L"MS10-001");
    EXPECT_EQ(a.KB->Name, L"安全更新");
    EXPECT_EQ(a.KB->Pubdate, L"2010-1-12");
    EXPECT_EQ(a.KB->Severity, 1);
    EXPECT_EQ(a.KB->Suggestion, L"s");
    EXPECT_EQ(a.KB->Description, L"");
    EXPECT_EQ(a.OSName, L"Win2008R2");
    EXPECT_EQ(a.OSSpID, L"1");
    EXPECT_EQ(a.IE, L"8");
    EXPECT_EQ(a.Size, 3000000000LL);  // 64-bit sizes
    EXPECT_EQ(a.FileName(), L"kb987-x64.msu");
    EXPECT_EQ(a.Category, kCategoryOs);

    const auto& b = r.At(1);
    EXPECT_EQ(b.KB->KBID, L"KBKB5");
    EXPECT_EQ(b.KB->Severity, 0);  // WarnLevel without text
    EXPECT_EQ(b.OffiName, L"Office2010");
    EXPECT_EQ(b.OSName, L"");
    EXPECT_EQ(b.Category, kCategoryOs | kCategoryOffice);
    EXPECT_EQ(b.Size, 0);

    EXPECT_EQ(r.At(2).KB->Severity, 3);  // no WarnLevel at all
    EXPECT_EQ(r.At(2).OSName, L"");      // no Condition element
}

TEST(Catalogue, OneRecordPerUrlAcrossEntriesAndFiles) {
    Reader r;
    ASSERT_TRUE(r.Read(
        Update("1", Sub("os=\"win2k8R2sp1\"", Entry("CN", "http://x/A.msu") + Entry("EN", "http://x/A.msu")) +
                        Sub("os=\"win7\"", Entry("CN", "http://x/A.msu")) +
                        Sub("os=\"win7\" office=\"word2007\"", Entry("CN", "http://x/A.msu", "5"))) +
        Update("2", Sub("os=\"win10\"", Entry("CN", "http://x/b1.msu")) + Sub("os=\"win10\"", Entry("CN", "http://x/b2.msu")))));
    ASSERT_EQ(r.records.size(), 3u);
    EXPECT_EQ(r.At(0).OSName, L"Win2008R2,Win7");
    EXPECT_EQ(r.At(0).OffiName, L",Word2007");  // appending to an empty list starts with ","
    EXPECT_EQ(r.At(0).Category, kCategoryOs | kCategoryOffice);
    EXPECT_EQ(r.At(0).Size, 100);  // the first entry's fields stay
    // Two files of one update share its KB record.
    EXPECT_EQ(r.At(1).KB, r.At(2).KB);
    EXPECT_EQ(r.At(1).KB.use_count(), 2);

    // The next file of the run names the URL in another case: still one record, first spelling kept;
    // its update gets a KB record of its own file.
    ASSERT_TRUE(r.Read(Update("1", Sub("os=\"win2k12\"", Entry("CN", "HTTP://X/a.msu")) + Sub("", Entry("CN", "http://x/c.msu")))));
    ASSERT_EQ(r.records.size(), 4u);
    EXPECT_EQ(r.At(0).DownURL, L"http://x/A.msu");
    EXPECT_EQ(r.At(0).OSName, L"Win2008R2,Win7,Win2012");
    EXPECT_NE(r.At(3).KB, r.At(0).KB);
}

TEST(Catalogue, FilesThatGiveNothing) {
    Reader r;
    EXPECT_FALSE(NuvPatchLibraryLogic::Instance().ReadCatalogue(r.tmp.wpath() + L"missing.dat", r.records, r.urls));
    WriteFile(r.tmp / "bad.dat", BkDatLibContent::Encode("<lib><Updates>", 1));
    EXPECT_FALSE(NuvPatchLibraryLogic::Instance().ReadCatalogue(r.tmp.wpath() + L"bad.dat", r.records, r.urls));
    WriteFile(r.tmp / "none.dat", BkDatLibContent::Encode("<lib><Other/></lib>", 1));
    EXPECT_TRUE(NuvPatchLibraryLogic::Instance().ReadCatalogue(r.tmp.wpath() + L"none.dat", r.records, r.urls));
    EXPECT_TRUE(r.records.empty());
}

TEST(Catalogue, DeepNestingIsRefusedBeforeParsing) {
    Reader r;
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    std::string closed = deep;
    for (int i = 0; i < 100000; ++i) closed += "</a>";
    for (const std::string& body : {closed, deep, std::string(1000000, '<')}) {
        WriteFile(r.tmp / "deep.dat", BkDatLibContent::Encode("<lib><Updates>" + body + "</Updates></lib>", 9));
        EXPECT_FALSE(NuvPatchLibraryLogic::Instance().ReadCatalogue(r.tmp.wpath() + L"deep.dat", r.records, r.urls));
    }
    EXPECT_TRUE(r.records.empty());

    // What the depth count skips, and the limit itself.
    struct Case {
        std::string text;
        bool within;  // at most 3 levels
    } cases[] = {
        {"<a><b><c/></b></a>", true},
        {"<a><b><c><d/></c></b></a>", true},
        {"<a><b><c><d></d></c></b></a>", false},
        {"<a><!-- <b><c><d> --><b t=\"<x><y>\" u='>'><?pi <z><z>?><![CDATA[<q><q><q>]]></b></a>", true},
        {"<!DOCTYPE x><a><b><c>", true},
        {"<a><b><c><d>", false},  // never closed counts as open
    };
    for (const auto& c : cases) EXPECT_EQ(library::XmlDepthWithin(c.text, 3), c.within) << c.text;
}

TEST(Catalogue, ManyNamesForOneAddressMergeInLinearTime) {
    Reader r;
    // 80,000 entries for one address, each with a system code of its own.
    std::string subs;
    for (int i = 0; i < 80000; ++i) subs += Sub("os=\"code" + std::to_string(i) + "\"", Entry("CN", "http://x/one.msu"));
    subs += Sub("os=\"code7\"", Entry("CN", "http://x/one.msu"));  // listed already
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(r.Read(Update("1", subs)));
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.records.size(), 1u);
    const std::wstring& names = r.At(0).OSName;
    EXPECT_EQ(std::count(names.begin(), names.end(), L','), 79999);
    EXPECT_EQ(names.substr(0, 17), L"code0,code1,code2");
    EXPECT_LT(seconds, 3.0);

    // Short lists keep the substring rule: a name inside a listed one is not added again.
    Reader s;
    ASSERT_TRUE(s.Read(Update("2", Sub("os=\"win2k8R2\"", Entry("CN", "http://x/two.msu")) +
                                       Sub("os=\"win2k8\"", Entry("CN", "http://x/two.msu")) +
                                       Sub("os=\"win8.1\"", Entry("CN", "http://x/two.msu")) +
                                       Sub("os=\"win8\"", Entry("CN", "http://x/two.msu")))));
    EXPECT_EQ(s.At(0).OSName, L"Win2008R2,Win8.1");
}

// Element text as the catalogue has always been read: blanks at the ends dropped and runs
// inside made one space, CDATA as it stands, only text that comes first, references
// resolved; attribute values keep their blanks and line ends.
TEST(Catalogue, TextAndAttributeValues) {
    struct Case {
        std::string downUrl;
        std::wstring url;  // empty: no record
    } cases[] = {
        {"  http://x/a  b\r\n c ", L"http://x/a b c"},
        {"<![CDATA[ http://x/c\r\n ]]>", L" http://x/c\r\n "},
        {"<!--first-->http://x/d", L""},
        {"   ", L""},
        {"http://x/e<b/>tail", L"http://x/e"},
        {"http://x/f?a=1&amp;b=2&#x41;&#66;", L"http://x/f?a=1&b=2AB"},
    };
    for (const Case& c : cases) {
        Reader r;
        ASSERT_TRUE(r.Read(Update("1", Sub("ossp=\"1\t 2\r\n3\"", Entry("CN", c.downUrl))))) << c.downUrl;
        ASSERT_EQ(r.records.size(), c.url.empty() ? 0u : 1u) << c.downUrl;
        if (c.url.empty()) continue;
        EXPECT_EQ(r.At(0).DownURL, c.url);
        EXPECT_EQ(r.At(0).OSSpID, L"1\t 2\r\n3");
    }
}
