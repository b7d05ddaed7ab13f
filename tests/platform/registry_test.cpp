/*
 * Exercises registry access on a text file in the .reg export format, which PATCHDESK_REGISTRY
 * names. The fixture writes a fresh file for each test and sets the variable, so it must run
 * before a key is opened. Reads go through an opened key and check type and size, while writes are
 * compared with the complete file text.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/registry.h"
#include "support/temp_dir.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Backslashes are escaped twice, once for C++ and once for the file: "c\\\\d" here is c\\d in the
// file and c\d when read. The dword is hexadecimal, so 0000270f is 9999.
const std::string kReg =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra\\Hubcon]\r\n"
    "\"Path\"=\"/opt/hubcon\"\r\n"
    "\"Quoted\"=\"a \\\"b\\\" c\\\\d\"\r\n"
    "\"Count\"=dword:0000270f\r\n"
    "\"Empty\"=\"\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\veltra\\Antivirus]\r\n"
    "\"ProgramPath\"=\"/opt/av\"\r\n";

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(tmp / "registry.reg", kReg);
        setenv("PATCHDESK_REGISTRY", (tmp / "registry.reg").c_str(), 1);
    }
    void TearDown() override { unsetenv("PATCHDESK_REGISTRY"); }
    TempDir tmp;
};

}  // namespace

TEST_F(Registry, ReadsStringsAndDwords) {
    auto key = RegKey::Open(L"hkey_local_machine\\software\\VELTRA\\hubcon");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->QueryString(L"path", 512), L"/opt/hubcon");
    EXPECT_EQ(key->QueryString(L"Quoted", 512), L"a \"b\" c\\d");
    EXPECT_EQ(key->QueryString(L"Empty", 512), L"");
    EXPECT_EQ(key->QueryDword(L"Count"), 9999u);
    // A value of the other type gives no result; nothing is converted.
    EXPECT_FALSE(key->QueryString(L"Count", 512));   // not a string
    EXPECT_FALSE(key->QueryDword(L"Path"));
    EXPECT_FALSE(key->QueryString(L"Missing", 512));
    // "/opt/hubcon" is 11 characters: it needs 24 bytes with its terminator.
    EXPECT_TRUE(key->QueryString(L"Path", 24));
    // One byte too few gives no value at all, where GetProfileString would return a shortened one.
    EXPECT_FALSE(key->QueryString(L"Path", 23));
}

TEST_F(Registry, OpeningAMissingKeyOrFileFails) {
    // "Veltra" occurs only as part of longer paths and has no header line of its own, so it does
    // not open.
    EXPECT_FALSE(RegKey::Open(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra"));
    EXPECT_FALSE(RegKey::Open(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Other"));
    setenv("PATCHDESK_REGISTRY", (tmp / "none.reg").c_str(), 1);
    EXPECT_FALSE(RegKey::Open(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra\\Hubcon"));
}

TEST_F(Registry, WritersChangeExistingKeysOnly) {
    auto key = RegKey::Open(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra\\Hubcon");
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->SetString(L"PATH", L"/srv/c \"x\""));
    ASSERT_TRUE(key->SetDword(L"New", 0x1234));
    std::string expected = kReg;
    // The 20 is the length of the old entry. The name keeps the file's spelling, and the quotes in
    // the new value are escaped.
    expected.replace(expected.find("\"Path\"=\"/opt/hubcon\""), 20, "\"Path\"=\"/srv/c \\\"x\\\"\"");
    // The +2 places the new value before the blank line that ends the key. 0x1234 is padded to
    // eight digits.
    expected.insert(expected.find("\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\veltra") + 2, "\"New\"=dword:00001234\r\n");
    EXPECT_EQ(ReadFile(tmp / "registry.reg"), expected);
    EXPECT_EQ(key->QueryString(L"path", 512), L"/srv/c \"x\"");

    // The key disappears from the file: writers never bring it back.
    WriteFile(tmp / "registry.reg", "Windows Registry Editor Version 5.00\r\n");
    // The key was opened while it existed, so the write has to look at the file again to fail
    // here.
    EXPECT_FALSE(key->SetString(L"Path", L"/x"));
    EXPECT_EQ(ReadFile(tmp / "registry.reg"), "Windows Registry Editor Version 5.00\r\n");
}
