#pragma once
// Patches named on the command line: by download address or by KB number.
#include <string>
#include <string_view>
#include <unordered_map>

#include "patchdb/patch_record.h"

// An argument that names patches: a download address (http:// or https://), or a KB
// number as the catalogue writes it ("4012212" becomes "KB4012212"); empty text for a
// blank argument.
struct PatchName {
    std::wstring text;
    bool address = false;
};
PatchName ParsePatchName(const std::string& argument);
bool IsWebAddress(std::wstring_view text);

// The records of `among` that an argument names: a download address (http:// or
// https://, compared without regard to case) names its record; a KB number ("KB4012212"
// or "4012212") names every file record of that update. None when nothing matches.
PatchFileRefs RecordsNamedBy(const std::string& argument, const PatchFileRefs& among);

// Appends the records not already in `into`, keeping the first order.
void AppendNew(PatchFileRefs& into, const PatchFileRefs& records);

// The records of a catalogue by download address (without regard to case), for lists of
// addresses as long as the catalogue itself.
class RecordsByUrl {
public:
    explicit RecordsByUrl(const PatchFileList& records);
    PatchFileRecord* Find(const std::wstring& url) const;

private:
    std::unordered_map<std::wstring, PatchFileRecord*> byUrl_;
};
