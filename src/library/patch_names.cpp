/*
 * Rewrites a product code in place, in two stages that both public functions share through one
 * template. The first pattern contained in the text replaces the whole text with its display name.
 * The second stage strips x64 and one service-pack mark, which matters only for a text no pattern
 * matched, so an unknown code keeps the rest of its wording.
 */
#include "library/patch_names.h"

#include <utility>

namespace {

struct Pattern {
    const wchar_t* code;
    const wchar_t* name;
};

// Order matters: the first pattern found anywhere in the text wins, so the longer codes
// come before the codes they contain.
constexpr Pattern kOsPatterns[] = {
    {L"win2k3", L"Win2003"},    {L"win2k12R2", L"Win2012R2"}, {L"win2k12", L"Win2012"},
    {L"win2k8R2", L"Win2008R2"}, {L"wind2k8R2", L"Win2008R2"}, {L"win2k8", L"Win2008"},
    {L"winxp", L"WinXP"},       {L"vista", L"Vista"},         {L"win7", L"Win7"},
    {L"win8.1", L"Win8.1"},     {L"win8", L"Win8"},           {L"win10", L"Win10"},
    {L"win2k16", L"Win2016"},   {L"win2k19", L"Win2019"},     {L"win2k22", L"Win2022"},
    {L"win2k", L"Win2000"},     {L"win11", L"Win11"},
};

constexpr Pattern kOfficePatterns[] = {
    {L"office2002", L"Office2002"}, {L"office2003", L"Office2003"}, {L"office2007", L"Office2007"},
    {L"office2010", L"Office2010"}, {L"office2013", L"Office2013"}, {L"excel2003", L"Excel2003"},
    {L"outlook2002", L"Outlook"},   {L"word2003", L"Word2003"},     {L"word2007", L"Word2007"},
};

void EraseAll(std::wstring& text, const std::wstring& what) {
    // Each search starts again at the front, so a match formed by an erasure goes too: "xx6464"
    // becomes "x64" and then empty. `what` must not be empty, or the loop would not end.
    for (size_t pos; (pos = text.find(what)) != std::wstring::npos;) text.erase(pos, what.size());
}

template <size_t N>
void Normalise(std::wstring& text, const Pattern (&patterns)[N]) {
    for (const auto& p : patterns) {
        if (text.find(p.code) != std::wstring::npos) {
            text = p.name;
            break;
        }
    }
    // Architecture and service-pack suffixes of codes no pattern knew.
    EraseAll(text, L"x64");
    for (size_t pos = text.find(L"sp"); pos != std::wstring::npos; pos = text.find(L"sp", pos + 1)) {
        // Only "sp" followed by a digit counts, so other words containing "sp" survive.
        // "win9x64sp2" is "win9sp2" by now and ends as "win9".
        if (pos + 2 < text.size() && text[pos + 2] >= L'0' && text[pos + 2] <= L'9') {
            EraseAll(text, text.substr(pos, 3));
            break;
        }
    }
}

}  // namespace

void NormaliseOsName(std::wstring& text) { Normalise(text, kOsPatterns); }
void NormaliseOfficeName(std::wstring& text) { Normalise(text, kOfficePatterns); }
