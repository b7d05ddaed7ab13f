/*
 * Reads a resource directory into memory and sorts it into what is defined (skins, style classes,
 * strings) and what is named by layouts, styles and strings, so that the two can be compared. Data
 * flows in a fixed order: file bytes, parsed documents, the three tables, then the layouts, which
 * look up style classes and so need the tables filled. Trouble in a document's content is added to
 * problems and reading goes on, so one run can report several faults. The picture helpers turn a
 * skin into a file name, convert between normal and dense names, and decode from the bytes held in
 * memory.
 */
#include "resource_set.h"

#include <cstdio>
#include <cstdlib>
#include <regex>

#include <QDir>
#include <QFile>

namespace restest {

namespace {

// Attributes through which elements and layers name skins.
const char* const kSkinAttributes[] = {"skin", "bgskin", "posskin", "tabskin", "frameskin", "iconskin",
                                       "splitterskin", "skinbg", "skinmid", "ico", "mask"};

// Adds the id of each reference in the text: "%str9080%" gives 9080. The pattern is static because
// building a regex is costly and this runs for many elements.
void CollectStringRefs(const std::string& text, std::set<int>& out) {
    static const std::regex ref("%str([0-9]+)%");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), ref); it != std::sregex_iterator(); ++it)
        out.insert(std::atoi((*it)[1].str().c_str()));
}

// Extent of a four-value pos on one axis when both items are plain numbers, else 0.
int PlainExtent(const std::vector<std::string>& items, size_t first) {
    // Items are left, top, right, bottom, so the far edge is two places on: "10,5,25,20" gives
    // 25-10=15 for first 0 and 20-5=15 for first 1. The caller makes sure that there are four
    // items.
    const std::string& a = items[first];
    const std::string& b = items[first + 2];
    // With either sign in an item the extent can't be had by plain subtraction, and 0 tells the
    // tests to skip the comparison.
    if (a.find_first_of("-|") != std::string::npos || b.find_first_of("-|") != std::string::npos) return 0;
    return std::atoi(b.c_str()) - std::atoi(a.c_str());
}

// Keeps empty items and returns at least one, so four items means exactly three commas.
std::vector<std::string> SplitPos(const std::string& pos) {
    std::vector<std::string> items;
    size_t start = 0;
    for (size_t comma; (comma = pos.find(',', start)) != std::string::npos; start = comma + 1)
        items.push_back(pos.substr(start, comma - start));
    items.push_back(pos.substr(start));
    return items;
}

// Records what one element names, then does the same for its children, depth first. Style classes
// must already be in the set, or the fallback below finds no skin.
void WalkLayoutElement(ResourceSet& set, const std::string& layout, pugi::xml_node e) {
    const std::string tag = e.name();
    set.tags.insert(tag);
    if (const char* text = skin::ElementText(e)) CollectStringRefs(text, set.namedStrings);
    if (const char* tip = skin::AttributeOf(e, "tip")) CollectStringRefs(tip, set.namedStrings);
    for (const char* name : {"class", "linkclass"})
        if (const char* v = skin::AttributeOf(e, name)) set.namedClasses.insert(v);

    std::string skin;
    for (const char* name : kSkinAttributes)
        if (const char* v = skin::AttributeOf(e, name); v && *v) {
            // Each of these attributes makes a skin count as used, but only "skin" itself is taken
            // as the one whose size must fit the element's pos.
            set.namedSkins.insert(v);
            if (std::string(name) == "skin") skin = v;
        }
    if (skin.empty()) {
        // A control without a skin of its own draws its style's.
        if (const char* cls = skin::AttributeOf(e, "class"); cls && set.classes.count(cls))
            if (auto it = set.classes[cls].find("skin"); it != set.classes[cls].end()) skin = it->second;
    }
    if (!skin.empty()) {
        SkinUse use{layout, tag + " " + (skin::AttributeOf(e, "id") ? skin::AttributeOf(e, "id") : "(no id)"), skin};
        if (const char* pos = skin::AttributeOf(e, "pos")) {
            auto items = SplitPos(pos);
            // Other item counts leave both extents at 0, so such a use is recorded but not
            // measured.
            if (items.size() == 4) use.width = PlainExtent(items, 0), use.height = PlainExtent(items, 1);
        }
        set.skinUses.push_back(use);
    }
    for (pugi::xml_node c = skin::FirstElement(e); c; c = skin::NextElement(c))
        WalkLayoutElement(set, layout, c);
}

void ReadLayout(ResourceSet& set, const std::string& name, pugi::xml_node root) {
    // A wrong root drops the whole document, so names used only there are missing from the set and
    // may show up as unused as well.
    if (std::string(root.name()) != "layer") {
        set.problems.push_back(name + ": root is not \"layer\"");
        return;
    }
    if (const char* frame = skin::AttributeOf(root, "frame")) set.namedSkins.insert(frame);
    for (pugi::xml_node part = skin::FirstElement(root); part; part = skin::NextElement(part)) {
        const std::string tag = part.name();
        if (tag != "header" && tag != "body" && tag != "footer") {
            set.problems.push_back(name + ": unexpected <" + tag + "> under the layer");
            continue;
        }
        // The parts themselves are not walked: their class is noted here, and their tags stay out
        // of the set of element kinds.
        if (const char* cls = skin::AttributeOf(part, "class")) set.namedClasses.insert(cls);
        for (pugi::xml_node c = skin::FirstElement(part); c; c = skin::NextElement(c))
            WalkLayoutElement(set, name, c);
    }
}

std::map<std::string, std::string> Attributes(pugi::xml_node e) {
    std::map<std::string, std::string> out;
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) out[a.name()] = a.value();
    return out;
}

// Reads a table document's children named `child`; `expectedRoot` is the document's root.
template <typename Each>
void ReadTable(ResourceSet& set, const std::string& name, const char* expectedRoot, Each each) {
    // Callers check that the document exists first; operator[] would otherwise add a null pointer
    // and this line would follow it.
    const pugi::xml_node root = set.documents[name]->document_element();
    if (std::string(root.name()) != expectedRoot) {
        set.problems.push_back(name + ": root is not \"" + expectedRoot + "\"");
        return;
    }
    // Passes on each child element whatever its tag, so a callback that expects one tag has to
    // check it itself.
    for (pugi::xml_node e = skin::FirstElement(root); e; e = skin::NextElement(e)) each(e);
}

}  // namespace

// An absent attribute and one that isn't a number both give 0, which the tests read as no margin
// or no strip.
int SkinDef::Int(const std::string& name) const {
    auto it = attributes.find(name);
    return it == attributes.end() ? 0 : std::atoi(it->second.c_str());
}

// The skin's kind decides the extension, since src has none: an imglst with src "a" gives "a.bmp".
// The result is empty for other kinds or without src.
std::string ResourceSet::PictureFile(const SkinDef& skin) {
    static const std::map<std::string, std::string> kinds = {
        {"png", "png"}, {"skinpng", "png"}, {"jpg", "jpg"}, {"skinjpg", "jpg"},
        {"imglst", "bmp"}, {"imgframe", "bmp"}, {"imghorzex", "bmp"}};
    auto kind = kinds.find(skin.kind);
    auto src = skin.attributes.find("src");
    if (kind == kinds.end() || src == skin.attributes.end()) return {};
    return src->second + "." + kind->second;
}

QImage ResourceSet::Picture(const SkinDef& skin) const { return PictureNamed(PictureFile(skin)); }

std::string ResourceSet::DensePicture(const std::string& file) {
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? file + "@2x" : file.substr(0, dot) + "@2x" + file.substr(dot);
}

// Undoes DensePicture: skipping three characters drops the mark but keeps the dot. A name without
// the mark comes back unchanged, which callers use to tell the two apart.
std::string ResourceSet::NormalPicture(const std::string& file) {
    const size_t at = file.rfind("@2x.");
    return at == std::string::npos ? file : file.substr(0, at) + file.substr(at + 3);
}

// A missing file and one that doesn't decode both give a null image. No format is passed, so Qt
// detects it from the bytes.
QImage ResourceSet::PictureNamed(const std::string& file) const {
    auto it = files.find(file);
    if (it == files.end()) return {};
    return QImage::fromData(reinterpret_cast<const uchar*>(it->second.data()), static_cast<int>(it->second.size()));
}

ResourceSet ReadResourceSet(const char* root) {
    ResourceSet set;
    const QDir dir(QString::fromUtf8(root));
    for (const QString& entry : dir.entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(entry));
        // A file that can't be opened is left out, and so appears as missing to whoever looks for
        // it.
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.readAll();
        set.files[entry.toStdString()] = std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    for (const auto& [name, bytes] : set.files) {
        if (!name.ends_with(".xml")) continue;
        auto doc = skin::ParseXmlDocument(bytes);
        // Only documents with a root element are kept, so later code can take document_element()
        // without checking it.
        if (!doc || !doc->document_element()) {
            set.problems.push_back(name + ": does not parse");
            continue;
        }
        set.documents[name] = std::move(doc);
    }
    // Tables first: a layout's controls may draw the skin of their style class.
    if (set.documents.count("60000.xml"))
        ReadTable(set, "60000.xml", "skins", [&](pugi::xml_node e) {
            const char* n = skin::AttributeOf(e, "name");
            // On a repeated name the first definition stays and the second is only reported.
            if (!n || set.skins.count(n)) return set.problems.push_back("60000.xml: skin without a name or twice");
            set.skins[n] = SkinDef{e.name(), Attributes(e)};
        });
    if (set.documents.count("60001.xml"))
        ReadTable(set, "60001.xml", "style", [&](pugi::xml_node e) {
            const char* n = skin::AttributeOf(e, "name");
            if (std::string(e.name()) != "class" || !n || set.classes.count(n))
                return set.problems.push_back("60001.xml: a class without a name or twice");
            set.classes[n] = Attributes(e);
            // A skin that a style class draws counts as named, even if no layout names it
            // directly.
            if (const char* skin = skin::AttributeOf(e, "skin")) set.namedSkins.insert(skin);
        });
    if (set.documents.count("60002.xml"))
        ReadTable(set, "60002.xml", "string", [&](pugi::xml_node e) {
            int id = 0;
            // pugixml gives an empty value for an absent attribute, on which sscanf doesn't return
            // 1, so this covers both a missing id and one that isn't a number.
            if (std::string(e.name()) != "s" || std::sscanf(e.attribute("id").value(), "%d", &id) != 1 ||
                set.strings.count(id))
                return set.problems.push_back("60002.xml: a string without an id or twice");
            set.strings[id] = skin::ElementText(e) ? skin::ElementText(e) : "";
            // A string may refer to others, and those then count as used.
            CollectStringRefs(set.strings[id], set.namedStrings);
        });
    for (const auto& [name, doc] : set.documents)
        if (!name.starts_with("6000")) ReadLayout(set, name, doc->document_element());
    return set;
}

}  // namespace restest
