/*
 * Turns database rows into catalogue records: Kb builds the update's part and Fill the file's own
 * fields. Neither links the two, so the caller sets the record's KB pointer. Fill passes repeated
 * texts through small caches kept in the object, which pay off when one RecordRows serves many
 * rows.
 */
#include "patchdb/record_rows.h"

#include <charconv>
#include <cstdint>

namespace patchdb::detail {
namespace {

// The program before 64-bit sizes kept only the low 32 bits, which read back negative
// for files of 2 GiB or more; such a value is the unsigned 32-bit size.
int64_t StoredSize(int64_t value) { return value < 0 ? static_cast<int64_t>(static_cast<uint32_t>(value)) : value; }

}  // namespace

SharedText RecordRows::RecentTexts::Get(std::string_view bytes) {
    if (recent_[last_].Ansi() == bytes) return recent_[last_];
    for (size_t i = 0; i < kKept; ++i) {
        if (recent_[i].Ansi() == bytes) {
            last_ = i;
            return recent_[i];
        }
    }
    // On a miss the slots are overwritten in turn, however recently they were used: the 17th miss
    // replaces slot 0.
    last_ = next_++ % kKept;
    recent_[last_] = SharedText::FromAnsi(bytes);
    return recent_[last_];
}

std::shared_ptr<PatchKbRecord> RecordRows::Kb(const CppSQLite3Query& row) const {
    auto kb = std::make_shared<PatchKbRecord>();
    kb->KBID = AnsiText::FromAnsi(row.TextColumnView(kKbid));
    kb->Name = AnsiText::FromAnsi(row.TextColumnView(kName));
    kb->Pubdate = AnsiText::FromAnsi(row.TextColumnView(kIssueddate));
    kb->Severity = row.IntColumn(kSeverity);
    return kb;
}

void RecordRows::Fill(const CppSQLite3Query& row, PatchFileRecord& record) {
    record.DownURL = AnsiText::FromAnsi(row.TextColumnView(kBulletinUrl));
    record.OSName = names_.Get(row.TextColumnView(kOsName));
    record.OffiName = names_.Get(row.TextColumnView(kOffiName));
    // The longest 32-bit value, "-2147483648", takes 11 characters, so it fits; to_chars writes no
    // terminator, hence the length taken from printed.ptr.
    char spId[16];
    const auto printed = std::to_chars(spId, spId + sizeof spId, row.IntColumn(kOsSpId));
    record.OSSpID = spIds_.Get(std::string_view(spId, static_cast<size_t>(printed.ptr - spId)));
    // A stored -1294967296 becomes 3000000000.
    record.Size = StoredSize(row.Int64Column(kSize));
    record.Category = static_cast<uint32_t>(row.IntColumn(kCategory));
    record.State = static_cast<uint32_t>(row.IntColumn(kState));
}

}  // namespace patchdb::detail
