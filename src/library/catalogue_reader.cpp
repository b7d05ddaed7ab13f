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


// The element's text as the catalogue's ANSI bytes; empty when missing.
AnsiText Text(const pugi::xml_node& parent, const char* name) {
    std::string scratch;
    return AnsiText::FromAnsi(library::ElementText(parent.child(name), scratch));
}

std::string_view Attribute(const pugi::xml_node& e, const char* name) {
    const pugi::xml_attribute a = e.attribute(name);
    return a ? std::string_view(a.value()) : std::string_view();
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

std::shared_ptr<PatchKbRecord> MakeKbRecord(const pugi::xml_node& update) {
    auto kb = std::make_shared<PatchKbRecord>();
    std::string scratch;
    kb->KBID = AnsiText::FromAnsi("KB" + std::string(library::ElementText(update.child("KBID"), scratch)));
    kb->Msid = Text(update, "Msid");
    kb->Name = Text(update, "Name");
    kb->Pubdate = Text(update, "Pubdate");
    if (const pugi::xml_node level = update.child("WarnLevel")) {
        kb->Severity = std::atoi(std::string(library::ElementText(level, scratch)).c_str());
    } else {
        kb->Severity = 3;
    }
    kb->Suggestion = Text(update, "Suggestion");
    kb->Affects = Text(update, "Affects");
    kb->Description = Text(update, "Description");
    return kb;
}

// A condition's texts, the system and Office codes already normalised.
struct Condition {
    bool hasOs = false, hasOffice = false;  // the codes were there, even if they normalise to nothing
    SharedText os, ossp, ie, office;
};

// A catalogue repeats a few hundred distinct condition texts over all its entries: each
// is converted and normalised once per reading.
class ConditionTexts {
public:
    Condition Of(const pugi::xml_node& condition) {
        const std::string_view os = Attribute(condition, "os"), office = Attribute(condition, "office");
        return {!os.empty(), !office.empty(), Get(os_, os, NormaliseOsName), Get(ossp_, Attribute(condition, "ossp")),
                Get(ie_, Attribute(condition, "ie")), Get(office_, office, NormaliseOfficeName)};
    }

private:
    using Cache = std::unordered_map<std::string_view, SharedText>;  // views the documents' text
    static SharedText Get(Cache& cache, std::string_view text, void (*normalise)(std::wstring&) = nullptr) {
        if (text.empty()) return {};
        auto [it, added] = cache.try_emplace(text);
        if (added) {
            if (normalise) {
                std::wstring wide = platform::AnsiToWide(text);
                normalise(wide);
                it->second = SharedText(wide);
            } else {
                it->second = SharedText::FromAnsi(text);
            }
        }
        return it->second;
    }
    Cache os_, ossp_, ie_, office_;
};

// Merges an entry's names into the lists of a URL met before. The record takes the merged
// lists when the reading ends (FinishMerges), so a URL named thousands of times does not
// make thousands of shared texts.
void MergeEntry(PatchUrlEntry& known, const Condition& cond, std::vector<PatchUrlEntry*>& merged) {
    PatchFileRecord& record = *known.record;
    if (!known.merging) {
        known.merging = true;
        known.osList = record.OSName.Wide();
        known.officeList = record.OffiName.Wide();
        if (!known.osList.empty()) known.osNames.insert(known.osList);
        if (!known.officeList.empty()) known.officeNames.insert(known.officeList);
    }
    if (!known.pending) {
        known.pending = true;
        merged.push_back(&known);
    }
    if (cond.hasOs) {
        AppendName(known.osList, known.osNames, cond.os.Wide());
        record.Category |= kCategoryOs;
    }
    if (cond.hasOffice) {
        AppendName(known.officeList, known.officeNames, cond.office.Wide());
        record.Category |= kCategoryOffice;
    }
}

void FinishMerges(const std::vector<PatchUrlEntry*>& merged) {
    for (PatchUrlEntry* known : merged) {
        known->record->OSName = SharedText(known->osList);
        known->record->OffiName = SharedText(known->officeList);
        known->pending = false;
    }
}

void AddEntry(const pugi::xml_node& entry, const Condition& cond, const std::shared_ptr<PatchKbRecord>& kb,
              PatchFileList& output, PatchUrlMap& urls, std::vector<PatchUrlEntry*>& merged) {
    std::string scratch;
    const std::string_view url = library::ElementText(entry.child("DownURL"), scratch);
    if (url.empty()) return;
    auto [it, added] = urls.try_emplace(FoldKey(url));
    if (!added) {
        MergeEntry(it->second, cond, merged);
        return;
    }
    auto record = std::make_unique<PatchFileRecord>();
    record->Category = kCategoryOs;
    record->OSName = cond.os;
    record->OSSpID = cond.ossp;
    record->IE = cond.ie;
    if (cond.hasOffice) {
        record->OffiName = cond.office;
        record->Category |= kCategoryOffice;
    }
    record->DownURL = AnsiText::FromAnsi(url);
    std::string sizeScratch;
    const std::string sizeText(library::ElementText(entry.child("Size"), sizeScratch));
    record->Size = std::strtoll(sizeText.c_str(), nullptr, 10);
    record->KB = kb;
    it->second.record = record.get();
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

// The key of catalogue text: the bytes themselves when ASCII, else their UTF-8 form in
// `scratch`.
std::string_view UrlKeys::KeyOf(std::string_view ansi) const {
    if (platform::IsAscii(ansi)) return ansi;
    scratch_ = platform::AnsiToUtf8(ansi);
    return scratch_;
}

size_t UrlKeys::Find(std::string_view key, size_t hash) const {
    return table_.Find(hash, [&](size_t at) { return UrlKeyEqual{}(keys_[at], key); });
}

size_t UrlKeys::InsertAnsi(std::string_view ansi, bool stable) {
    std::string_view key = KeyOf(ansi);
    const size_t hash = UrlKeyHash{}(key);
    if (const size_t known = Find(key, hash); known != kNone) return known;
    if (!stable || key.data() != ansi.data()) {
        owned_.emplace_back(key);
        key = owned_.back();
    }
    keys_.push_back(key);
    table_.Insert(hash, keys_.size() - 1);
    return keys_.size() - 1;
}

size_t UrlKeys::FindAnsi(std::string_view ansi) const {
    const std::string_view key = KeyOf(ansi);
    return Find(key, UrlKeyHash{}(key));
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
        if (number.data() == scratch.data() || !platform::IsAscii(number)) {
            ownedNumbers.push_back(platform::IsAscii(number) ? std::string(number) : platform::AnsiToUtf8(number));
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
    ConditionTexts conditions;
    std::vector<PatchUrlEntry*> merged;
    for (const Entry& e : entries_) {
        if (known && (*known)[e.url]) continue;
        auto& kb = kbs[e.kb.internal_object()];
        if (!kb) kb = MakeKbRecord(e.kb);
        AddEntry(e.entry, conditions.Of(e.condition), kb, output, map, merged);
    }
    FinishMerges(merged);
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
