/*
 * Generates a catalogue as XML text by arithmetic on file indexes, so the same shape gives the
 * same text at every run. GenerateCatalogueXml walks the indexes from `first`, opens one Update
 * for each pair of files and has AppendItem write the files into it. What the shape does not set
 * comes from the index directly or through Mix, so a file's item does not depend on where the
 * slice begins.
 */
#include "catalogue_xml.h"

#include <cstdint>
#include <cstdio>
#include <iterator>

namespace librarybench {
namespace {

const char* const kSystems[] = {"winxp", "win2003", "vista", "win2008", "win7", "win2008r2",
                                "win8",  "win2012", "win8.1", "win10", "win2016", "win11"};
const char* const kOffices[] = {"office2007", "office2010", "office2013", "word2007", "excel2010", "office2016"};

// A fixed scramble of the index, so a record's URL does not depend on what else is generated.
uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

void AppendItem(std::string& xml, size_t i, const CatalogueShape& shape) {
    const uint64_t h = Mix(i);
    // Two files share a number: indexes 6 and 7 both give 3000003, the first as x86 and the second
    // as x64.
    const unsigned kb = 3000000 + static_cast<unsigned>(i / 2);
    // Zero means no changed files and is tested first, as a remainder by zero is undefined. With
    // changeEvery 100, file 200 gets "-v2" in its URL and is otherwise the same.
    const bool changed = shape.changeEvery != 0 && i % shape.changeEvery == 0;
    char item[768];
    const std::string condition =
        shape.office ? std::string("office=\"") + kOffices[h % std::size(kOffices)] + "\" ossp=\"\" ie=\"\""
                     : std::string("os=\"") + kSystems[h % std::size(kSystems)] + "\" ossp=\"" +
                           std::to_string(h % 3) + "\" ie=\"\"";
    // The folder follows from the number: 3000003 gives 2011/04. The item, host included, has to
    // fit in 767 bytes, because snprintf drops the rest, closing tags too.
    std::snprintf(item, sizeof item,
                  "      <Item>\n"
                  "        <Condition %s/>\n"
                  "        <CN><DownURL>%s/d/msdownload/update/software/secu/%u/%02u/"
                  "windows-kb%u-%s_%016llx%s.msu</DownURL><Size>%llu</Size></CN>\n"
                  "      </Item>\n",
                  condition.c_str(), shape.host.c_str(), 2008 + kb % 15, 1 + kb % 12, kb, i % 2 ? "x64" : "x86",
                  static_cast<unsigned long long>(h), changed ? "-v2" : "",
                  static_cast<unsigned long long>(100000 + h % 400000000));
    xml += item;
}

}  // namespace

std::string GenerateCatalogueXml(const CatalogueShape& shape) {
    // Rounded up to count a last update that has one file: 5 files from index 0 make 3 updates.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PatchLib ver=\"9.0\">\n<Updates num=\"" +
                      std::to_string((shape.count + 1) / 2) + "\">\n";
    xml.reserve(shape.count * 700);
    const size_t end = shape.first + shape.count;
    for (size_t i = shape.first; i < end;) {
        const unsigned kb = 3000000 + static_cast<unsigned>(i / 2);
        // Hashes the update's number, not the file index, so a slice that starts at the second
        // file writes the same heading.
        const uint64_t h = Mix(kb);
        char head[1024];
        // The day stays within 1 to 28, which is valid in every month.
        std::snprintf(head, sizeof head,
                      "  <Update>\n"
                      "    <KBID>%u</KBID>\n"
                      "    <Msid>MS%02u-%03u</Msid>\n"
                      "    <Name>Windows 安全更新程序 (KB%u)</Name>\n"
                      "    <Pubdate>%u-%u-%u</Pubdate>\n"
                      "    <WarnLevel>%u</WarnLevel>\n"
                      "    <Suggestion>建议立即安装。</Suggestion>\n"
                      "    <Affects>%s</Affects>\n"
                      "    <Description>此安全更新可解决 Windows 中的一个漏洞。如果攻击者在受影响的系统上运行"
                      "特制的应用程序，则该漏洞可能允许远程执行代码。(KB%u)</Description>\n"
                      "    <Subitems>\n",
                      kb, static_cast<unsigned>(8 + h % 10), static_cast<unsigned>(h % 120), kb,
                      static_cast<unsigned>(2008 + h % 15), static_cast<unsigned>(1 + h % 12),
                      static_cast<unsigned>(1 + h % 28), static_cast<unsigned>(1 + h % 4),
                      shape.office ? "Microsoft Office" : "Microsoft Windows", kb);
        xml += head;
        // The two files of an update; a slice may start or end in the middle of one.
        do {
            // From index 4 this adds 4 and 5 and stops at 6; from 5 it adds 5 alone. It runs at
            // least once, which is what moves the outer loop on.
            AppendItem(xml, i, shape);
            ++i;
        } while (i < end && i % 2 == 1);
        xml += "    </Subitems>\n  </Update>\n";
    }
    return xml + "</Updates>\n</PatchLib>\n";
}

}  // namespace librarybench
