// Reads the catalogue XML of library data files into patch records: one KB record per
// update and one file record per distinct download URL, merging the conditions of every
// entry that names the same URL.
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "library/catalogue_read.h"
#include "library/nuv_patch_library_logic.h"
#include "library/patch_names.h"
#include "platform/text.h"

namespace {

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The element's text converted from the ANSI code page; empty when missing.
std::wstring Text(const pugi::xml_node& parent, const char* name) {
    std::string scratch;
    return platform::AnsiToWide(library::ElementText(parent.child(name), scratch));
}

std::wstring Attribute(const pugi::xml_node& e, const char* name) {
    const pugi::xml_attribute a = e.attribute(name);
    return a ? platform::AnsiToWide(a.value()) : std::wstring();
}

pugi::xml_node FirstElement(const pugi::xml_node& parent) {
    pugi::xml_node n = parent.first_child();
    while (n && n.type() != pugi::node_element) n = n.next_sibling();
    return n;
}

pugi::xml_node NextElement(const pugi::xml_node& node) {
    pugi::xml_node n = node.next_sibling();
    while (n && n.type() != pugi::node_element) n = n.next_sibling();
    return n;
}

// Appends ",name" unless the list already contains the name. The lists have always been
// matched by a plain substring test ("Win2008" is in "Win2008R2"); `known` remembers the
// names found in the list, which only grows, so each distinct name is searched for once.
// Past kSearchedLength only whole names are compared: a hostile catalogue with thousands
// of names for one address must not make the reading quadratic.
void AppendName(std::wstring& list, std::unordered_set<std::wstring>& known, const std::wstring& name) {
    constexpr size_t kSearchedLength = 4096;
    if (!known.insert(name).second) return;
    if (list.size() <= kSearchedLength && list.find(name) != std::wstring::npos) return;
    list += L"," + name;
}

std::shared_ptr<PatchKbRecord> MakeKbRecord(const pugi::xml_node& update, const std::wstring& kbid) {
    auto kb = std::make_shared<PatchKbRecord>();
    kb->KBID = kbid;
    kb->Msid = Text(update, "Msid");
    kb->Name = Text(update, "Name");
    kb->Pubdate = Text(update, "Pubdate");
    if (const pugi::xml_node level = update.child("WarnLevel")) {
        std::string scratch;
        kb->Severity = std::atoi(std::string(library::ElementText(level, scratch)).c_str());
    } else {
        kb->Severity = 3;
    }
    kb->Suggestion = Text(update, "Suggestion");
    kb->Affects = Text(update, "Affects");
    kb->Description = Text(update, "Description");
    return kb;
}

struct Condition {
    std::wstring os, ossp, ie, office;
};

void AddEntry(const pugi::xml_node& entry, const Condition& cond, const std::shared_ptr<PatchKbRecord>& kb,
              PatchFileList& output, PatchUrlMap& urls) {
    const std::wstring url = Text(entry, "DownURL");
    if (url.empty()) return;
    std::wstring os = cond.os, office = cond.office;
    if (!os.empty()) NormaliseOsName(os);
    if (!office.empty()) NormaliseOfficeName(office);

    const std::wstring key = platform::ToLower(url);
    if (auto it = urls.find(key); it != urls.end()) {
        PatchUrlEntry& known = it->second;
        PatchFileRecord& record = *known.record;
        if (!cond.os.empty()) {
            AppendName(record.OSName, known.osNames, os);
            record.Category |= kCategoryOs;
        }
        if (!cond.office.empty()) {
            AppendName(record.OffiName, known.officeNames, office);
            record.Category |= kCategoryOffice;
        }
        return;
    }
    auto record = std::make_unique<PatchFileRecord>();
    record->Category = kCategoryOs;
    if (!cond.os.empty()) record->OSName = os;
    record->OSSpID = cond.ossp;
    record->IE = cond.ie;
    if (!cond.office.empty()) {
        record->OffiName = office;
        record->Category |= kCategoryOffice;
    }
    record->DownURL = url;
    std::string scratch;
    const std::string sizeText(library::ElementText(entry.child("Size"), scratch));
    record->Size = std::strtoll(sizeText.c_str(), nullptr, 10);
    record->FileName = FileNameFromUrl(url);
    record->KB = kb;
    PatchUrlEntry& known = urls[key];
    known.record = record.get();
    if (!record->OSName.empty()) known.osNames.insert(record->OSName);
    if (!record->OffiName.empty()) known.officeNames.insert(record->OffiName);
    output.push_back(std::move(record));
}

}  // namespace

namespace library {

size_t UrlKeyHash::operator()(std::string_view key) const {
    char folded[512];
    if (key.size() > sizeof folded) {
        std::string longer(key);
        for (char& c : longer) c = Folded(c);
        return std::hash<std::string_view>{}(longer);
    }
    for (size_t i = 0; i < key.size(); ++i) folded[i] = Folded(key[i]);
    return std::hash<std::string_view>{}(std::string_view(folded, key.size()));
}

bool UrlKeyEqual::operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Folded(a[i]) != Folded(b[i])) return false;
    return true;
}

size_t UrlKeys::InsertAnsi(std::string_view ansi, bool stable) {
    std::string_view key = ansi;
    if (!IsAscii(ansi)) {
        owned_.push_back(platform::WideToUtf8(platform::AnsiToWide(ansi)));
        key = owned_.back();
    } else if (!stable) {
        if (auto it = map_.find(ansi); it != map_.end()) return it->second;
        owned_.emplace_back(ansi);
        key = owned_.back();
    }
    return map_.emplace(key, map_.size()).first->second;
}

size_t UrlKeys::FindWide(std::wstring_view url) const {
    scratch_.clear();
    for (wchar_t c : url) {
        if (static_cast<uint32_t>(c) >= 0x80) {
            scratch_ = platform::WideToUtf8(url);
            break;
        }
        scratch_ += static_cast<char>(c);
    }
    auto it = map_.find(scratch_);
    return it == map_.end() ? kNone : it->second;
}

void CatalogueRead::Add(std::unique_ptr<CatalogueDocument> doc) {
    const pugi::xml_node updates = doc->doc.document_element().child("Updates");
    // The first update of each KB number in this file gives the KB record of all of them.
    std::deque<std::string> ownedNumbers;
    std::unordered_map<std::string_view, pugi::xml_node> firstOfNumber;
    std::string scratch;
    for (pugi::xml_node update = FirstElement(updates); update; update = NextElement(update)) {
        std::string_view number = ElementText(update.child("KBID"), scratch);
        if (number.empty()) continue;
        if (number.data() == scratch.data() || !IsAscii(number)) {
            ownedNumbers.push_back(IsAscii(number) ? std::string(number)
                                                   : platform::WideToUtf8(platform::AnsiToWide(number)));
            number = ownedNumbers.back();
        }
        const pugi::xml_node kb = firstOfNumber.emplace(number, update).first->second;

        for (pugi::xml_node sub = FirstElement(update.child("Subitems")); sub; sub = NextElement(sub)) {
            const pugi::xml_node condition = sub.child("Condition");
            for (const char* language : {"CN", "EN"}) {
                const pugi::xml_node entry = sub.child(language);
                if (!entry) continue;
                const std::string_view url = ElementText(entry.child("DownURL"), scratch);
                if (url.empty()) continue;
                entries_.push_back({kb, condition, entry, urls_.InsertAnsi(url, url.data() != scratch.data())});
            }
        }
    }
    docs_.push_back(std::move(doc));
}

void CatalogueRead::BuildRecords(const std::vector<bool>* known, PatchFileList& output, PatchUrlMap& map) const {
    std::unordered_map<const void*, std::shared_ptr<PatchKbRecord>> kbs;  // by first update
    for (const Entry& e : entries_) {
        if (known && (*known)[e.url]) continue;
        auto& kb = kbs[e.kb.internal_object()];
        if (!kb) kb = MakeKbRecord(e.kb, L"KB" + Text(e.kb, "KBID"));
        const Condition cond{Attribute(e.condition, "os"), Attribute(e.condition, "ossp"),
                             Attribute(e.condition, "ie"), Attribute(e.condition, "office")};
        AddEntry(e.entry, cond, kb, output, map);
    }
}

void CatalogueRead::Clear() {
    entries_ = {};
    urls_ = {};
    docs_.clear();
}

}  // namespace library

bool NuvPatchLibraryLogic::ReadCatalogue(const std::wstring& path, PatchFileList& output, PatchUrlMap& urls) {
    std::unique_ptr<library::CatalogueDocument> doc = library::ParseCatalogueFile(path);
    if (!doc) return false;
    library::CatalogueRead read;
    read.Add(std::move(doc));
    read.BuildRecords(nullptr, output, urls);
    return true;
}
