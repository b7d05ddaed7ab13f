#include "skin/element/bk_object.h"

#include <tinyxml.h>

namespace skin {

void CBkObject::ApplyAttributes(const TiXmlElement* xml) {
    for (const TiXmlAttribute* a = xml->FirstAttribute(); a; a = a->Next())
        SetAttribute(a->Name(), a->Value(), true);
}

bool CBkObject::LoadFromXml(const TiXmlElement* xml) {
    if (!xml) return false;
    ApplyAttributes(xml);
    AfterAttributes();
    return true;
}

AttrResult CBkObject::SetAttribute(const std::string&, const std::string&, bool) {
    return AttrResult::Unknown;
}

}  // namespace skin
