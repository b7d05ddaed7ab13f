#include "skin/element/bk_xml.h"

#include <cstring>
#include <string_view>

namespace skin {

namespace {

// Blanks in the C locale's sense, whatever locale the program runs in.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Byte-order marks (and the two noncharacters next to them) count as blanks where text starts.
bool MarkAt(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] == 0xEF && ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)));
}

void AppendUtf8(unsigned long c, std::string& out) {
    // Code points beyond 0x1FFFFF have no encoding here and vanish.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x200000) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes the reference at `p` (an '&') onto `out`; answers where the text goes on, or null
// for a malformed character reference. An unknown entity loses its '&'.
const char* Reference(const char* p, std::string& out) {
    if (p[1] == '#') {
        const bool hex = p[2] == 'x';
        const char* end = std::strchr(p + 2, ';');
        if (!end) return nullptr;
        // The digits are read back from the ';' to the nearest 'x' or '#', as they always were.
        unsigned long code = 0;
        unsigned weight = 1;
        for (const char* q = end - 1; *q != (hex ? 'x' : '#'); --q) {
            unsigned digit;
            if (*q >= '0' && *q <= '9')
                digit = *q - '0';
            else if (hex && *q >= 'a' && *q <= 'f')
                digit = *q - 'a' + 10;
            else if (hex && *q >= 'A' && *q <= 'F')
                digit = *q - 'A' + 10;
            else
                return nullptr;
            code += weight * digit;
            weight *= hex ? 16 : 10;
        }
        AppendUtf8(code, out);
        return end + 1;
    }
    static constexpr struct {
        std::string_view name;
        char c;
    } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& e : kEntities)
        if (std::strncmp(p, e.name.data(), e.name.size()) == 0) {
            out += e.c;
            return p + e.name.size();
        }
    return p + 1;
}

// An attribute value with its references decoded.
bool DecodeValue(const char* p, std::string& out) {
    out.clear();
    while (*p) {
        if (*p != '&') {
            out += *p++;
        } else if (!(p = Reference(p, out))) {
            return false;
        }
    }
    return true;
}

const char* SkipBlanks(const char* p) {
    for (;;) {
        if (MarkAt(p))
            p += 3;
        else if (Blank(*p))
            ++p;
        else
            return p;
    }
}

// Text as skins read it: blanks are condensed before references are decoded, so a decoded
// blank is kept as it is.
bool CondenseText(const char* p, std::string& out) {
    out.clear();
    p = SkipBlanks(p);
    bool blank = false;
    while (*p) {
        if (Blank(*p)) {
            blank = true;
            ++p;
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        if (*p != '&') {
            out += *p++;
        } else if (!(p = Reference(p, out))) {
            return false;
        }
    }
    return true;
}

bool NeedsWork(const char* p) {
    if (Blank(*p) || MarkAt(p)) return true;
    for (; *p; ++p)
        if (*p == '&' || (Blank(*p) && (*p != ' ' || !p[1] || Blank(p[1])))) return true;
    return false;
}

bool AllBlank(const std::string& s) {
    for (char c : s)
        if (!Blank(c)) return false;
    return true;
}

// Gives the document's text and values as skins read them. The walk keeps no stack of its
// own, however deep the document nests.
bool ReadAsSkin(pugi::xml_document& doc, std::string& scratch) {
    for (pugi::xml_node n = doc.first_child(); n;) {
        pugi::xml_node next;
        if (n.type() == pugi::node_element) {
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
                if (!std::strchr(a.value(), '&')) continue;
                if (!DecodeValue(a.value(), scratch)) return false;
                a.set_value(scratch.c_str());
            }
            next = n.first_child();
        }
        for (pugi::xml_node up = n; !next && up; up = up.parent()) next = up.next_sibling();
        if (n.type() == pugi::node_pcdata && NeedsWork(n.value())) {
            if (!CondenseText(n.value(), scratch)) return false;
            if (AllBlank(scratch))
                n.parent().remove_child(n);
            else
                n.set_value(scratch.c_str());
        }
        n = next;
    }
    return true;
}

}  // namespace

std::unique_ptr<pugi::xml_document> ParseXmlDocument(const std::string& text) {
    // A document must open with markup.
    if (*SkipBlanks(text.c_str()) != '<') return nullptr;
    auto doc = std::make_unique<pugi::xml_document>();
    // Text resources carry a terminating zero; the document ends there. References are
    // decoded afterwards, so that blanks condense as they always have.
    constexpr unsigned kOptions = pugi::parse_cdata | pugi::parse_comments | pugi::parse_pi |
                                  pugi::parse_declaration | pugi::parse_doctype;
    const pugi::xml_parse_result parsed =
        doc->load_buffer(text.c_str(), std::strlen(text.c_str()), kOptions, pugi::encoding_utf8);
    // A document of nothing but a declaration or comments parses; one without any node does not.
    if (!parsed && !(parsed.status == pugi::status_no_document_element && doc->first_child())) return nullptr;
    std::string scratch;
    if (!ReadAsSkin(*doc, scratch)) return nullptr;
    return doc;
}

pugi::xml_node RootNamed(const pugi::xml_document* doc, const char* rootName) {
    if (!doc) return {};
    const pugi::xml_node root = doc->document_element();
    if (!root || std::strcmp(root.name(), rootName) != 0) return {};
    return root;
}

const char* AttributeOf(pugi::xml_node e, const char* name) {
    const pugi::xml_attribute a = e.attribute(name);
    return a ? a.value() : nullptr;
}

pugi::xml_node FirstElement(pugi::xml_node parent, const char* name) {
    pugi::xml_node c = parent.first_child();
    if (c && (c.type() != pugi::node_element || (name && std::strcmp(c.name(), name) != 0))) c = NextElement(c, name);
    return c;
}

pugi::xml_node NextElement(pugi::xml_node e, const char* name) {
    for (pugi::xml_node c = e.next_sibling(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && (!name || std::strcmp(c.name(), name) == 0)) return c;
    return {};
}

bool IsText(pugi::xml_node n) { return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata; }

const char* ElementText(pugi::xml_node e) {
    const pugi::xml_node first = e.first_child();
    return IsText(first) ? first.value() : nullptr;
}

std::optional<std::string> NameOf(pugi::xml_node e) {
    const char* name = AttributeOf(e, "name");
    if (!name) return std::nullopt;
    return std::string(name);
}

void ForEachDefinition(const std::vector<std::string>& documents, const BkDefinitionPath& path,
                       const std::function<void(pugi::xml_node)>& visit) {
    for (const std::string& text : documents) {
        auto doc = ParseXmlDocument(text);
        const pugi::xml_node root = RootNamed(doc.get(), path.root);
        if (!root) continue;
        if (!path.group) {
            for (pugi::xml_node c = FirstElement(root, path.child); c; c = NextElement(c, path.child)) visit(c);
            continue;
        }
        for (pugi::xml_node g = FirstElement(root, path.group); g; g = NextElement(g, path.group))
            if (!path.inGroup || path.inGroup(g))
                for (pugi::xml_node c = FirstElement(g, path.child); c; c = NextElement(c, path.child)) visit(c);
    }
}

}  // namespace skin
