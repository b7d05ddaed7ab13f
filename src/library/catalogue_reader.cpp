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
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // Keys of their own: a document read in parts frees each part's text after it.
    using Cache = std::unordered_map<std::string, SharedText, TextHash, std::equal_to<>>;
    static SharedText Get(Cache& cache, std::string_view text, void (*normalise)(std::wstring&) = nullptr) {
        if (text.empty()) return {};
        auto it = cache.find(text);
        const bool added = it == cache.end();
        if (added) it = cache.emplace(std::string(text), SharedText()).first;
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

std::unique_ptr<PatchFileRecord> NewRecord(const pugi::xml_node& entry, const Condition& cond,
                                           const std::shared_ptr<PatchKbRecord>& kb, std::string_view url) {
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
    return record;
}

void AddEntry(const pugi::xml_node& entry, const Condition& cond, const std::shared_ptr<PatchKbRecord>& kb,
              std::string_view url, PatchFileList& output, PatchUrlMap& urls, std::vector<PatchUrlEntry*>& merged) {
    auto [it, added] = urls.try_emplace(FoldKey(url));
    if (!added) {
        MergeEntry(it->second, cond, merged);
        return;
    }
    it->second.record = output.emplace_back(NewRecord(entry, cond, kb, url)).get();
}

// Calls onUpdate(update, ordinal, number) for each update of `updates` with a KB number,
// then onEntry(condition, entry, url) for each of its entries with a URL.
template <typename OnUpdate, typename OnEntry>
void ForEachEntry(const pugi::xml_node& updates, OnUpdate&& onUpdate, OnEntry&& onEntry) {
    std::string scratch, urlScratch;
    size_t ordinal = 0;
    for (pugi::xml_node update = FirstElement(updates); update; update = NextElement(update), ++ordinal) {
        const std::string_view number = library::ElementText(update.child("KBID"), scratch);
        if (number.empty()) continue;
        onUpdate(update, ordinal, number);
        for (pugi::xml_node sub = FirstElement(update.child("Subitems")); sub; sub = NextElement(sub)) {
            const pugi::xml_node condition = sub.child("Condition");
            for (const char* language : {"CN", "EN"}) {
                const pugi::xml_node entry = sub.child(language);
                if (!entry) continue;
                const std::string_view url = library::ElementText(entry.child("DownURL"), urlScratch);
                if (!url.empty()) onEntry(condition, entry, url);
            }
        }
    }
}

// The entries of one data file in order, each with the KB record that the first update of
// its KB number in the file gives. That update may lie in a part read before: its record
// is made when an entry first needs it, from the part read again if need be.
class EntryWalk {
public:
    explicit EntryWalk(const library::CatalogueDocument& doc) : doc_(doc) {}

    using NoteUrl = std::function<size_t(std::string_view url)>;
    // take(kb, condition, entry, url, noted) for each entry with a URL, `kb` a callable
    // giving the KB record and `noted` what `note(url)` gave for the entry ahead of the walk,
    // on another thread (0 without `note`); false when a part does not parse.
    template <typename Take>
    bool Run(Take&& take, const NoteUrl& note = {}) {
        library::CatalogueDocument::Note noteAll;
        if (note) {
            noteAll = [&note](const pugi::xml_node& updates, library::CatalogueDocument::PartNotes& notes) {
                ForEachEntry(updates, [](const pugi::xml_node&, size_t, std::string_view) {},
                             [&](const pugi::xml_node&, const pugi::xml_node&, std::string_view url) { notes.push_back(note(url)); });
            };
        }
        return doc_.VisitUpdates(
            [&](const pugi::xml_node& updates, size_t part, const library::CatalogueDocument::PartNotes& notes) {
                part_ = part;
                FirstUpdate* first = nullptr;
                size_t at = 0;
                ForEachEntry(
                    updates,
                    [&](const pugi::xml_node& update, size_t ordinal, std::string_view number) {
                        first = &FirstOf(number, FirstUpdate{part, ordinal, update, nullptr});
                    },
                    [&](const pugi::xml_node& condition, const pugi::xml_node& entry, std::string_view url) {
                        auto kb = [&]() -> const std::shared_ptr<PatchKbRecord>& { return KbOf(*first); };
                        take(kb, condition, entry, url, note ? notes[at++] : 0);
                    });
            },
            noteAll);
    }

private:
    struct FirstUpdate {
        size_t part, ordinal;
        pugi::xml_node node;  // valid while its part is the one being read
        std::shared_ptr<PatchKbRecord> kb;
    };
    const std::shared_ptr<PatchKbRecord>& KbOf(FirstUpdate& first) {
        if (first.kb) return first.kb;
        if (first.part == part_) {
            first.kb = MakeKbRecord(first.node);
        } else {
            pugi::xml_document holder;
            std::string text;
            pugi::xml_node update = FirstElement(doc_.ReparsePart(first.part, holder, text));
            for (size_t i = 0; i < first.ordinal && update; ++i) update = NextElement(update);
            first.kb = MakeKbRecord(update);
        }
        return first.kb;
    }

    // The first update of a KB number, `candidate` when this is the first. A number of
    // digits alone, as nearly all are, is kept as an integer that also holds its length
    // ("012" is not "12"); a million strings as keys cost more than the rest of the walk.
    FirstUpdate& FirstOf(std::string_view number, FirstUpdate candidate) {
        constexpr size_t kDigitsKept = 15;  // below 2^50, the length above it
        uint64_t value = 0;
        bool digits = number.size() <= kDigitsKept;
        for (size_t i = 0; digits && i < number.size(); ++i) {
            digits = number[i] >= '0' && number[i] <= '9';
            value = value * 10 + static_cast<uint64_t>(number[i] - '0');
        }
        if (digits) return firstByValue_.try_emplace(value | uint64_t{number.size()} << 50, candidate).first->second;
        std::string key = platform::IsAscii(number) ? std::string(number) : platform::AnsiToUtf8(number);
        return first_.try_emplace(std::move(key), candidate).first->second;
    }

    const library::CatalogueDocument& doc_;
    std::unordered_map<uint64_t, FirstUpdate> firstByValue_;  // by KB number of digits
    std::unordered_map<std::string, FirstUpdate> first_;      // by any other KB number
    size_t part_ = 0;
};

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

// Carried from one data file of a run to the next.
struct CatalogueRead::Reading {
    ConditionTexts conditions;
    std::unordered_map<PatchFileRecord*, PatchUrlEntry> merging;  // records met again
    std::vector<PatchUrlEntry*> merged;
    // New records of URLs outside ASCII by FoldKey, which also joins letters UrlKeys keeps apart.
    std::unordered_map<std::string, PatchFileRecord*> byFold;
};

CatalogueRead::CatalogueRead(const std::vector<std::string_view>& existing)
    : nextWithUrl_(existing.size(), UrlKeys::kNone), kept_(existing.size()), reading_(std::make_unique<Reading>()) {
    for (size_t i = 0; i < existing.size(); ++i) {
        const size_t number = existingUrls_.InsertAnsi(existing[i], true);
        if (number == firstWithUrl_.size()) {
            firstWithUrl_.push_back(i);
        } else {
            nextWithUrl_[i] = firstWithUrl_[number];
            firstWithUrl_[number] = i;
        }
    }
    urlKept_.resize(firstWithUrl_.size());
}

CatalogueRead::~CatalogueRead() = default;

bool CatalogueRead::Add(std::unique_ptr<CatalogueDocument> doc) {
    Reading& r = *reading_;
    EntryWalk walk(*doc);
    const auto existing = [this](std::string_view url) { return existingUrls_.FindAnsi(url); };
    return walk.Run([&](auto& kb, const pugi::xml_node& condition, const pugi::xml_node& entry, std::string_view url, size_t known) {
        if (known != UrlKeys::kNone) {
            if (urlKept_[known]) return;
            urlKept_[known] = true;
            ++keptUrls_;
            for (size_t i = firstWithUrl_[known]; i != UrlKeys::kNone; i = nextWithUrl_[i]) kept_[i] = true;
            return;
        }
        PatchFileRecord* record = nullptr;
        if (const size_t number = fresh_.FindAnsi(url); number != UrlKeys::kNone) record = recordOf_[number];
        const bool ascii = platform::IsAscii(url);
        std::string fold;
        if (!record && !ascii) {
            fold = FoldKey(url);
            if (auto it = r.byFold.find(fold); it != r.byFold.end()) {
                record = it->second;
                fresh_.InsertAnsi(url, false);
                recordOf_.push_back(record);
            }
        }
        const Condition cond = r.conditions.Of(condition);
        if (record) {
            PatchUrlEntry& merging = r.merging[record];
            merging.record = record;
            MergeEntry(merging, cond, r.merged);
            return;
        }
        PatchFileRecord* added = built_.emplace_back(NewRecord(entry, cond, kb(), url)).get();
        fresh_.InsertAnsi(added->DownURL.Ansi(), true);
        recordOf_.push_back(added);
        if (!ascii) r.byFold.emplace(std::move(fold), added);
    }, existing);
}

PatchFileList CatalogueRead::TakeNewRecords() {
    FinishMerges(reading_->merged);
    reading_ = std::make_unique<Reading>();
    return std::move(built_);
}

}  // namespace library

bool NuvPatchLibraryLogic::ReadCatalogue(const std::wstring& path, PatchFileList& output, PatchUrlMap& urls) {
    std::unique_ptr<library::CatalogueDocument> doc = library::ParseCatalogueFile(path);
    if (!doc) return false;
    ConditionTexts conditions;
    std::vector<PatchUrlEntry*> merged;
    EntryWalk walk(*doc);
    const bool read = walk.Run(
        [&](auto& kb, const pugi::xml_node& condition, const pugi::xml_node& entry, std::string_view url, size_t) {
            AddEntry(entry, conditions.Of(condition), kb(), url, output, urls, merged);
        });
    FinishMerges(merged);
    return read;
}
