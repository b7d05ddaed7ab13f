#pragma once
// A program's resources as the program carries them (":/skinres"), read into plain tables:
// the documents, the skins with their pictures, the style classes, the strings, and every
// name a layout or a style refers to.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QImage>

#include "skin/element/bk_xml.h"

namespace restest {

struct SkinDef {
    std::string kind;                     // the tag: "png", "jpg", "imglst" …
    std::map<std::string, std::string> attributes;
    int Int(const std::string& name) const;
};

// Where a layout element names a skin and which rectangle the layout gives it.
struct SkinUse {
    std::string layout;   // "101.xml"
    std::string element;  // tag and id, for messages
    std::string skin;
    int width = 0;   // from a four-value pos with plain numbers, else 0
    int height = 0;
};

struct ResourceSet {
    std::map<std::string, std::string> files;               // name → bytes
    std::map<std::string, std::unique_ptr<pugi::xml_document>> documents;
    std::map<std::string, SkinDef> skins;
    std::map<std::string, std::map<std::string, std::string>> classes;
    std::map<int, std::string> strings;                     // UTF-8, as stored

    std::set<std::string> tags;                             // element kinds the layouts use
    std::set<std::string> namedSkins;                       // by layouts and styles
    std::set<std::string> namedClasses;
    std::set<int> namedStrings;                             // "%strN%" references
    std::vector<SkinUse> skinUses;
    std::vector<std::string> problems;                      // structural faults found while reading

    // The picture behind a skin's "src" (kind from the skin's tag), or a null image.
    QImage Picture(const SkinDef& skin) const;
    // A picture file of the set; null when absent or not decodable.
    QImage PictureNamed(const std::string& file) const;
    // "220.png" <-> "220@2x.png"; a name without "@2x" is its own normal picture.
    static std::string DensePicture(const std::string& file);
    static std::string NormalPicture(const std::string& file);
    // The file name of a skin's picture ("214.png"), or empty for kinds without one.
    static std::string PictureFile(const SkinDef& skin);
};

// Reads everything under the Qt resource root (":/skinres").
ResourceSet ReadResourceSet(const char* root);

}  // namespace restest
