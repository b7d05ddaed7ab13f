/*
 * Prints patch records as a table, tab-separated values or a JSON array. The constructor writes
 * the heading or opens the array, Add handles one record, and Finish writes the total or closes
 * the array, so it must be called once after the last Add. Table and TSV rows are printed at once,
 * while JSON collects in a buffer that is written out in large pieces. PrintRecords runs the whole
 * sequence for records already in memory.
 */
#include "cli/record_output.h"

#include <cstdint>
#include <cwchar>

#include "cli/json_text.h"
#include "cli/terminal.h"
#include "platform/text.h"

namespace {

using term::HumanSize;

// The member pointer picks the text field; a record without KB data gives an empty string instead
// of a null access.
std::wstring Kb(const PatchFileRecord& r, AnsiText PatchKbRecord::*field) { return r.KB ? ((*r.KB).*field).Wide() : L""; }

// The lists start with "," when the first name was appended to an empty list.
std::wstring Names(const std::wstring& list) { return !list.empty() && list[0] == L',' ? list.substr(1) : list; }
// The result is a view into the caller's text and lives no longer than that text.
std::string_view NamesAnsi(std::string_view list) { return !list.empty() && list[0] == ',' ? list.substr(1) : list; }

using term::IsControl;
using term::Printable;

// Control characters of the catalogue's texts are shown as "?" in the table. In TSV they
// are escaped as tab-separated values usually are ("\t", "\n", "\r", "\\",
// others as "\xHH" or "\u00HH"), so every row stays one row and a field reads back whole.
std::wstring TsvField(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
            case L'\t': out += L"\\t"; break;
            case L'\n': out += L"\\n"; break;
            case L'\r': out += L"\\r"; break;
            // Escaping the backslash itself keeps the forms apart: a real tab becomes \t, while a
            // backslash followed by t becomes \\t.
            case L'\\': out += L"\\\\"; break;
            default:
                if (IsControl(c)) {
                    // With four hex digits the longer form takes six characters and a terminator,
                    // seven of the eight places.
                    wchar_t esc[8];
                    std::swprintf(esc, 8, c < 0x80 ? L"\\x%02x" : L"\\u%04x", static_cast<unsigned>(c));
                    out += esc;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

constexpr size_t kKb = 11, kDate = 10, kSize = 9, kOs = 18;

}  // namespace

RecordPrinter::RecordPrinter(std::FILE* out, RecordFormat format, int width) : out_(out), format_(format) {
    const size_t fixed = kKb + kDate + kSize + kOs + 5 * 2;
    // The comparison is signed, so a very small or negative width falls back to 10 columns for the
    // title. A width of 69 gives 11, and 160 gives 102.
    titleWidth_ = width > static_cast<int>(fixed) + 10 ? static_cast<size_t>(width) - fixed : 10;
    if (format_ == RecordFormat::Table) TableRow(L"KBID", L"发布日期", L"大小", L"*", L"系统/组件", L"标题");
    else if (format_ == RecordFormat::Tsv)
        term::Print(out_, L"kbid\tdate\tseverity\tsize\tos\toffice\trequested\tdownloaded\tfile\turl\ttitle\n");
    else json_ = "[";
}

// Also prints the heading, so titles and values share the same column widths. Size and the request
// mark are built by this code and skip Printable.
void RecordPrinter::TableRow(const std::wstring& kb, const std::wstring& date, const std::wstring& size,
                             const std::wstring& req, const std::wstring& os, const std::wstring& name) {
    term::Print(out_, term::Fit(Printable(kb), kKb, true) + L"  " + term::Fit(Printable(date), kDate, true) + L"  " +
                          term::Fit(size, kSize, true) + L"  " + term::Fit(req, 1, true) + L"  " +
                          term::Fit(Printable(os), kOs, true) + L"  " + term::Fit(Printable(name), titleWidth_) + L"\n");
}

void RecordPrinter::Add(const PatchFileRecord& r) {
    // Counted before printing, because the JSON separator below and the total in Finish depend on
    // it.
    ++count_;
    if (format_ == RecordFormat::Table) {
        std::wstring systems = Names(r.OSName.Wide());
        // Systems and office products share one column, joined by a comma when both are present.
        if (!r.OffiName.empty()) systems += (systems.empty() ? L"" : L",") + Names(r.OffiName.Wide());
        TableRow(Kb(r, &PatchKbRecord::KBID), Kb(r, &PatchKbRecord::Pubdate), HumanSize(r.Size),
                 (r.Category & kCategoryRequested) ? L"*" : L"", systems, Kb(r, &PatchKbRecord::Name));
        return;
    }
    if (format_ == RecordFormat::Tsv) {
        // The order of these eleven fields must match the heading line written by the constructor.
        term::Print(out_, TsvField(Kb(r, &PatchKbRecord::KBID)) + L"\t" + TsvField(Kb(r, &PatchKbRecord::Pubdate)) + L"\t" +
                              std::to_wstring(r.KB ? r.KB->Severity : 0) + L"\t" + std::to_wstring(r.Size) + L"\t" +
                              TsvField(Names(r.OSName.Wide())) + L"\t" + TsvField(Names(r.OffiName.Wide())) + L"\t" +
                              ((r.Category & kCategoryRequested) ? L"1" : L"0") + L"\t" +
                              ((r.State & kStateDownloaded) ? L"1" : L"0") + L"\t" + TsvField(r.FileName()) + L"\t" +
                              TsvField(r.DownURL.Wide()) + L"\t" + TsvField(Kb(r, &PatchKbRecord::Name)) + L"\n");
        return;
    }
    // Stands in for the texts of a record without KB data. Being static, it outlives the views
    // taken from it.
    static const AnsiText kNone;
    // The name argument carries its own punctuation, from the opening brace or comma up to the
    // colon.
    auto field = [this](const char* name, std::string_view ansi) {
        json_ += name;
        AppendJsonAnsi(json_, ansi);
    };
    // Decided by the count and not by the buffer, which may be empty after a flush although
    // records came before.
    json_ += count_ > 1 ? ",\n " : "\n ";
    field("{\"kbid\":", (r.KB ? r.KB->KBID : kNone).Ansi());
    field(",\"title\":", (r.KB ? r.KB->Name : kNone).Ansi());
    field(",\"date\":", (r.KB ? r.KB->Pubdate : kNone).Ansi());
    json_ += ",\"severity\":" + std::to_string(r.KB ? r.KB->Severity : 0) + ",\"size\":" + std::to_string(r.Size);
    field(",\"os\":", NamesAnsi(r.OSName.Ansi()));
    field(",\"office\":", NamesAnsi(r.OffiName.Ansi()));
    json_ += std::string(",\"requested\":") + ((r.Category & kCategoryRequested) ? "true" : "false") +
             ",\"downloaded\":" + ((r.State & kStateDownloaded) ? "true" : "false");
    field(",\"file\":", r.FileNameAnsi());
    field(",\"url\":", r.DownURL.Ansi());
    json_ += "}";
    // Written as it grows: the whole catalogue's text need not be held at once.
    constexpr size_t kFlushBytes = 1 << 20;
    // Tested after a complete record, so the buffer can pass 1,048,576 bytes by part of one
    // record.
    if (json_.size() >= kFlushBytes) {
        std::fwrite(json_.data(), 1, json_.size(), out_);
        json_.clear();
    }
}

void RecordPrinter::Finish() {
    if (format_ == RecordFormat::Table) {
        term::Print(out_, std::to_wstring(count_) + L" 个补丁文件（* 终端请求的补丁）\n");
    } else if (format_ == RecordFormat::Json) {
        // With no records the buffer is still "[", which makes the output "[]" and a line feed.
        // TSV needs no ending.
        json_ += count_ ? "\n]\n" : "]\n";
        std::fwrite(json_.data(), 1, json_.size(), out_);
    }
}

void PrintRecords(std::FILE* out, const PatchFileRefs& records, RecordFormat format, int width) {
    RecordPrinter printer(out, format, width);
    for (const PatchFileRecord* r : records) printer.Add(*r);
    printer.Finish();
}
