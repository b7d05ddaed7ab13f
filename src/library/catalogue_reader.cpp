// Reads the catalogue XML of one library data file into patch records: one KB record per
// update and one file record per distinct download URL, merging the conditions of every
// entry that names the same URL.
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "library/bk_dat_lib_content.h"
#include "library/catalogue_document.h"
#include "library/nuv_patch_library_logic.h"
#include "library/patch_names.h"
#include "library/xml_depth.h"
#include "platform/text.h"
#include "shell/log_writer.h"

namespace {

const TiXmlElement* Child(const TiXmlNode* parent, const char* name) {
    return parent ? parent->FirstChildElement(name) : nullptr;
}

// The element's text converted from the ANSI code page; empty when missing.
std::wstring Text(const TiXmlNode* parent, const char* name) {
    const TiXmlElement* e = Child(parent, name);
    const char* text = e ? e->GetText() : nullptr;
    return text ? platform::AnsiToWide(text) : std::wstring();
}

std::wstring Attribute(const TiXmlElement* e, const char* name) {
    const char* value = e ? e->Attribute(name) : nullptr;
    return value ? platform::AnsiToWide(value) : std::wstring();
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

std::shared_ptr<PatchKbRecord> MakeKbRecord(const TiXmlElement* update, const std::wstring& kbid) {
    auto kb = std::make_shared<PatchKbRecord>();
    kb->KBID = kbid;
    kb->Msid = Text(update, "Msid");
    kb->Name = Text(update, "Name");
    kb->Pubdate = Text(update, "Pubdate");
    if (const TiXmlElement* level = Child(update, "WarnLevel")) {
        const char* text = level->GetText();
        kb->Severity = text ? std::atoi(text) : 0;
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

void AddEntry(const TiXmlElement* entry, const Condition& cond, const std::shared_ptr<PatchKbRecord>& kb,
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
    const TiXmlElement* size = Child(entry, "Size");
    const char* sizeText = size ? size->GetText() : nullptr;
    record->Size = sizeText ? std::strtoll(sizeText, nullptr, 10) : 0;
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

namespace {

bool ParseBody(const BkDatLibContent& content, const std::wstring& name, TiXmlDocument& doc) {
    if (!XmlDepthWithin(std::string_view(content.Body() ? content.Body() : "", content.Length()), kMaxCatalogueDepth)) {
        NUV_LOG("NuvPatchLibraryLogic::ReadCatalogue", __LINE__, "Catalogue nested deeper than %d levels: %s",
                static_cast<int>(kMaxCatalogueDepth), platform::WideToAnsi(name).c_str());
        return false;
    }
    // Legacy encoding keeps the ANSI bytes of the text as they are.
    doc.Parse(content.Body(), nullptr, TIXML_ENCODING_LEGACY);
    return !doc.Error();
}

}  // namespace

bool ParseCatalogueFile(const std::wstring& path, TiXmlDocument& doc) {
    BkDatLibContent content;
    return BkDatLibContent::Load(path, content) && ParseBody(content, path, doc);
}

bool ParseCatalogueData(std::string_view file, const std::wstring& name, TiXmlDocument& doc) {
    BkDatLibContent content;
    return BkDatLibContent::Decode(file, content) && ParseBody(content, name, doc);
}

}  // namespace library

bool NuvPatchLibraryLogic::ReadCatalogue(const std::wstring& path, PatchFileList& output, PatchUrlMap& urls) {
    TiXmlDocument doc;
    if (!library::ParseCatalogueFile(path, doc)) return false;

    const TiXmlElement* updates = Child(doc.RootElement(), "Updates");
    if (!updates) return true;
    std::unordered_map<std::wstring, std::shared_ptr<PatchKbRecord>> kbs;  // this file only
    for (const TiXmlElement* update = updates->FirstChildElement(); update; update = update->NextSiblingElement()) {
        const std::wstring number = Text(update, "KBID");
        if (number.empty()) continue;
        const std::wstring kbid = L"KB" + number;
        auto& kb = kbs[kbid];
        if (!kb) kb = MakeKbRecord(update, kbid);

        const TiXmlElement* subitems = Child(update, "Subitems");
        for (const TiXmlElement* sub = subitems ? subitems->FirstChildElement() : nullptr; sub;
             sub = sub->NextSiblingElement()) {
            const TiXmlElement* c = Child(sub, "Condition");
            const Condition cond{Attribute(c, "os"), Attribute(c, "ossp"), Attribute(c, "ie"), Attribute(c, "office")};
            for (const char* language : {"CN", "EN"})
                if (const TiXmlElement* entry = Child(sub, language)) AddEntry(entry, cond, kb, output, urls);
        }
    }
    return true;
}
