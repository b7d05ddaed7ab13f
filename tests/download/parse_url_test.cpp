/*
 * Checks the string rules a download depends on. VHttpDownload::ParseUrl tidies an address in
 * place and says whether it can be fetched, while IsSafeRelativePath and IsSafeFileName judge
 * names without changing them. The tests are tables of inputs and expected answers and need no
 * network or files.
 */
#include <gtest/gtest.h>

#include "download/safe_name.h"
#include "download/v_http_download.h"

namespace {

// The text in out is compared for refused addresses too.
struct UrlCase {
    std::string in;
    bool accepted;
    std::string out;
};

TEST(ParseUrl, NormalisesInPlaceAndJudgesTheScheme) {
    const UrlCase cases[] = {
        {"  HTTP://host\\a\\b.exe  ", true, "HTTP://host/a/b.exe"},
        {"https://host", true, "https://host"},  // https needs no path
        {"HtTpS://h/x", true, "HtTpS://h/x"},
        {"http://host/", true, "http://host/"},
        {"http://host", false, "http://host"},  // host without any path
        {"http://", false, "http://"},
        {"ftp://host/file", false, "ftp://host/file"},
        {"file:///etc/passwd", false, "file:///etc/passwd"},
        {"\thttp://host/x", false, "\thttp://host/x"},  // only the space is trimmed
        {"    ", false, "    "},                        // all spaces: unchanged
        {"", false, ""},
        {"http:\\\\host\\x", true, "http://host/x"},
    };
    for (const auto& c : cases) {
        std::string url = c.in;
        EXPECT_EQ(VHttpDownload::ParseUrl(url), c.accepted) << "[" << c.in << "]";
        EXPECT_EQ(url, c.out) << "[" << c.in << "]";
    }
}

TEST(SafeRelativePath, KeepsNamesInsideTheirFolder) {
    // Only a whole component of two dots is refused: "..a" and "a..b/c" pass, "x/.." does not. The
    // explicit length keeps the zero byte, without which the last name would shrink to "a" and
    // pass.
    const std::pair<std::string, bool> cases[] = {
        {"data.dat", true},       {"a/b/", true},          {"a\\b\\list.z", true},
        {"..a", true},            {"a..b/c", true},        {"./x", true},
        {"", false},              {"..", false},           {"../x", false},
        {"a/../../x", false},     {"a\\..\\x", false},     {"x/..", false},
        {"/etc/passwd", false},   {"\\share\\x", false},   {"C:x", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(IsSafeRelativePath(name), safe) << "[" << name << "]";

    // Stricter than the paths above: a separator anywhere is refused, so "a/b" fails here though
    // it is a good relative path.
    const std::pair<std::string, bool> names[] = {
        {"windows6.1-kb123-x64.msu", true}, {"..msu", true}, {"", false},  {".", false},
        {"..", false}, {"a/b", false}, {"a\\b", false}, {"/x", false}, {std::string("x\0", 2), false},
    };
    for (const auto& [name, safe] : names) EXPECT_EQ(IsSafeFileName(name), safe) << "[" << name << "]";
}

}  // namespace
