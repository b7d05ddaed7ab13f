/*
 * Turns an XML element into one virtual SetAttribute call per attribute, with AfterAttributes run
 * once they are applied; the base SetAttribute recognises no name at all.
 */
#include "skin/element/bk_object.h"

#include "skin/element/bk_xml.h"

namespace skin {

void CBkObject::ApplyAttributes(pugi::xml_node xml) {
    for (pugi::xml_attribute a = xml.first_attribute(); a; a = a.next_attribute())
        SetAttribute(a.name(), a.value(), true);
}

bool CBkObject::LoadFromXml(pugi::xml_node xml) {
    if (!xml) return false;
    ApplyAttributes(xml);
    AfterAttributes();
    return true;
}

AttrResult CBkObject::SetAttribute(const std::string&, const std::string&, bool) {
    return AttrResult::Unknown;
}

}  // namespace skin
