#pragma once
// CBkObject: the root of everything built from an XML element — elements, styles,
// color sets and skins.
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace skin {

// What SetAttribute answers: handled, handled and the look changed, or unknown.
enum class AttrResult { Ok, Changed, Unknown };

class CBkObject {
public:
    virtual ~CBkObject() = default;
    virtual bool IsElementName(std::string_view name) const { return name == ElementName(); }
    virtual const char* ElementName() const = 0;
    // Applies every attribute in document order, then AfterAttributes. Null → false.
    virtual bool LoadFromXml(pugi::xml_node xml);
    virtual void AfterAttributes() {}
    virtual AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading);

protected:
    // The plain attribute loop: SetAttribute(name, value, true) for each attribute.
    void ApplyAttributes(pugi::xml_node xml);
};

}  // namespace skin
