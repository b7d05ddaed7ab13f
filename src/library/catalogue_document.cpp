#include "library/catalogue_document.h"

#include <cstring>
#include <future>

#include "library/catalogue_parts.h"
#include "library/xml_depth.h"
#include "platform/text.h"
#include "shell/log_writer.h"

namespace library {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Work handed to a second thread; where no thread can be had, it is done when its result
// is asked for.
constexpr auto kOnAnotherThread = std::launch::async | std::launch::deferred;

constexpr unsigned kOptions = pugi::parse_escapes | pugi::parse_cdata | pugi::parse_comments | pugi::parse_pi |
                             pugi::parse_declaration | pugi::parse_doctype;

// The text without the updates element's content parses, and the parser finds that
// element where the cut found it: then the whole text is well-formed exactly when every
// part is, and its updates are the parts' top-level elements.
bool SkeletonAgrees(std::string_view text, const CatalogueParts& cut) {
    std::string skeleton;
    skeleton.reserve(cut.contentBegin + text.size() - cut.contentEnd);
    skeleton.append(text.substr(0, cut.contentBegin));
    skeleton.append(text.substr(cut.contentEnd));
    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(skeleton.data(), skeleton.size(), kOptions, pugi::encoding_utf8)) return false;
    const pugi::xml_node updates = doc.document_element().child("Updates");
    return updates.type() == pugi::node_element && !updates.first_child() &&
           static_cast<size_t>(updates.offset_debug()) == cut.updatesTag + 1;
}

std::unique_ptr<CatalogueDocument> Parse(std::unique_ptr<CatalogueDocument> d, const std::wstring& name) {
    BkDatLibContent& content = d->content;
    if (!content.Body()) return nullptr;
    // The depth is checked on a second thread while the text is cut into parts; nothing is
    // parsed before it is known.
    const std::string_view body(content.Body(), content.Length());
    std::future<bool> shallow = std::async(kOnAnotherThread, [body] { return XmlDepthWithin(body, kMaxCatalogueDepth); });
    // The text ends at its first zero byte, as it always has. Its bytes are taken as they
    // are (the ANSI code page), and blanks inside attribute values stay what they are.
    const size_t length = std::strlen(content.Body());
    const std::string_view text(content.Body(), length);
    const size_t partBytes = CataloguePartBytes();
    std::optional<CatalogueParts> cut = partBytes ? CutCatalogue(text, partBytes) : std::nullopt;
    const bool inParts = cut && SkeletonAgrees(text, *cut);
    if (!shallow.get()) {
        NUV_LOG("NuvPatchLibraryLogic::ReadCatalogue", __LINE__, "Catalogue nested deeper than %d levels: %s",
                static_cast<int>(kMaxCatalogueDepth), platform::WideToAnsi(name).c_str());
        return nullptr;
    }
    if (inParts) {
        d->parts = std::move(cut->parts);
        d->inParts = true;
        return d;
    }
    const pugi::xml_parse_result parsed =
        d->doc.load_buffer_inplace(content.MutableBody(), length, kOptions, pugi::encoding_utf8);
    if (!parsed || !d->doc.document_element()) return nullptr;
    return d;
}

}  // namespace

bool CatalogueDocument::VisitUpdates(const Visit& visit, const Note& note) const {
    if (!inParts) {
        const pugi::xml_node updates = doc.document_element().child("Updates");
        PartNotes notes;
        if (note) note(updates, notes);
        visit(updates, 0, notes);
        return true;
    }
    struct Parsed {
        pugi::xml_document holder;
        std::string text;
        pugi::xml_node updates;
        PartNotes notes;
    };
    const auto parse = [this, &note](size_t part) {
        auto parsed = std::make_unique<Parsed>();
        parsed->updates = ReparsePart(part, parsed->holder, parsed->text);
        if (parsed->updates && note) note(parsed->updates, parsed->notes);
        return parsed;
    };
    std::future<std::unique_ptr<Parsed>> next = std::async(kOnAnotherThread, parse, size_t{0});
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::unique_ptr<Parsed> current = next.get();
        if (!current->updates) return false;
        if (i + 1 < parts.size()) next = std::async(kOnAnotherThread, parse, i + 1);
        visit(current->updates, i, current->notes);
    }
    return true;
}

pugi::xml_node CatalogueDocument::ReparsePart(size_t part, pugi::xml_document& holder, std::string& text) const {
    const auto [begin, end] = parts.at(part);
    // Parsed in place in a copy: the body stays as it is for a later reading of the part.
    text.assign(content.Body() + begin, end - begin);
    if (!holder.load_buffer_inplace(text.data(), text.size(), kOptions | pugi::parse_fragment, pugi::encoding_utf8))
        return {};
    return holder;
}

bool CatalogueDocument::EveryPartParses() const {
    return !inParts || VisitUpdates([](const pugi::xml_node&, size_t, const PartNotes&) {});
}

std::unique_ptr<CatalogueDocument> ParseCatalogueFile(const std::wstring& path, const std::wstring& name) {
    auto d = std::make_unique<CatalogueDocument>();
    if (!BkDatLibContent::Load(path, d->content)) return nullptr;
    return Parse(std::move(d), name.empty() ? path : name);
}

std::unique_ptr<CatalogueDocument> ParseCatalogueData(std::string_view file, const std::wstring& name) {
    auto d = std::make_unique<CatalogueDocument>();
    if (!BkDatLibContent::Decode(file, d->content)) return nullptr;
    d = Parse(std::move(d), name);
    if (d && !d->EveryPartParses()) return nullptr;
    return d;
}

std::string_view ElementText(const pugi::xml_node& element, std::string& scratch) {
    const pugi::xml_node child = element.first_child();
    if (child.type() == pugi::node_cdata) return child.value();
    if (child.type() != pugi::node_pcdata) return {};
    std::string_view text = child.value();
    while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
    bool condensed = true;
    for (size_t i = 0; i < text.size() && condensed; ++i)
        condensed = !Blank(text[i]) || (text[i] == ' ' && !Blank(text[i + 1]));
    if (condensed) return text;
    scratch.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (!Blank(text[i])) {
            scratch += text[i];
        } else if (!Blank(text[i - 1])) {
            scratch += ' ';
        }
    }
    return scratch;
}

}  // namespace library
