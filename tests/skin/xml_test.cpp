// How the skin reads its documents' text: what layouts, string tables and rich text have
// always been given, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "skin/element/bk_xml.h"

using namespace skin;

namespace {

// Elements as <name attr=[value]>…</>, text as T[…], CDATA as D[…], anything else as O.
std::string Dump(pugi::xml_node n) {
    // Brackets around the values make leading and trailing blanks visible when a comparison fails.
    if (n.type() != pugi::node_element)
        return n.type() == pugi::node_pcdata ? "T[" + std::string(n.value()) + "]"
               : n.type() == pugi::node_cdata ? "D[" + std::string(n.value()) + "]"
                                              : "O";
    // Children are dumped recursively in document order, so one string comparison covers names,
    // attributes, text and nesting. An empty element still gets its closing mark, as in "<b></>".
    std::string s = "<" + std::string(n.name());
    for (pugi::xml_attribute a : n.attributes()) s += " " + std::string(a.name()) + "=[" + a.value() + "]";
    s += ">";
    for (pugi::xml_node c : n.children()) s += Dump(c);
    return s + "</>";
}

// Raw blanks are collapsed and trimmed first, so blanks written as references survive: "x
// &#32;&#10;y" keeps one raw space, the decoded space and the newline. Attribute values and CDATA
// keep their blanks. An unknown or unclosed named reference loses only its ampersand.
TEST(SkinXml, TextIsCondensedBeforeReferencesAreDecoded) {
    struct Case {
        const char* xml;
        const char* tree;
    } cases[] = {
        {"<a>  hello \t\r\n  world \v </a>", "<a>T[hello world]</>"},
        // Rich text runs lose the blanks next to their tags.
        {"<a>one <b> two </b> three</a>", "<a>T[one]<b>T[two]</>T[three]</>"},
        {"<a>x &#32;&#10;y&amp;&lt;&gt;&quot;&apos;&#x4e2d;&#20013;</a>", "<a>T[x  \ny&<>\"'中中]</>"},
        {"<a>&#32;<b/>\xEF\xBB\xBF </a>", "<a><b></></>"},
        {"<a>&foo; &amp</a>", "<a>T[foo; amp]</>"},
        {"<a><![CDATA[  keep  <b> ]]> tail <!-- c --></a>", "<a>D[  keep  <b> ]T[tail]O</>"},
        {"<a b=\" x\ty\r\n z \" c=\"&amp;&#x41;&bogus;\"/>", "<a b=[ x\ty\r\n z ] c=[&Abogus;]></>"},
        {"\xEF\xBB\xBF\n<?xml version=\"1.0\" encoding=\"gbk\"?><a>中</a>", "<a>T[中]</>"},
    };
    // The last case declares gbk but expects its bytes back unchanged, so the declared encoding
    // must not cause a conversion.
    for (const Case& c : cases) {
        auto doc = ParseXmlDocument(c.xml);
        ASSERT_NE(doc, nullptr) << c.xml;
        EXPECT_EQ(Dump(doc->document_element()), c.tree) << c.xml;
    }
}

TEST(SkinXml, FailuresAndEmptyDocuments) {
    // A malformed numeric reference fails the whole document, in text and in attributes, while an
    // unknown named one is let through as text.
    for (const char* bad : {"", " \n ", "junk<a/>", "<a><b></a>", "<a>&#x4G;</a>", "<a>&#12</a>", "<a b=\"&#1a;\"/>"})
        EXPECT_EQ(ParseXmlDocument(bad), nullptr) << bad;
    for (const char* rootless : {"<!-- only a comment -->", "<?xml version=\"1.0\"?>"}) {
        auto doc = ParseXmlDocument(rootless);
        ASSERT_NE(doc, nullptr) << rootless;
        EXPECT_FALSE(RootNamed(doc.get(), "layer")) << rootless;
    }
    // "layers" begins with "layer", so a comparison by prefix would wrongly accept it.
    auto doc = ParseXmlDocument("<layers/>");
    EXPECT_FALSE(RootNamed(doc.get(), "layer")) << "the root's name is matched exactly";
}

TEST(SkinXml, ElementTextAndNavigation) {
    auto doc = ParseXmlDocument("<r>lead<!-- c --><x>one</x>mid<y/><x><!-- c -->two</x><x><![CDATA[ three ]]></x></r>");
    ASSERT_NE(doc, nullptr);
    // ElementText looks at the first child only, so "mid" is not part of r's text and the comment
    // in the second x hides "two". CDATA counts as text.
    const pugi::xml_node r = RootNamed(doc.get(), "r");
    EXPECT_STREQ(ElementText(r), "lead");
    pugi::xml_node x = FirstElement(r, "x");
    EXPECT_STREQ(ElementText(x), "one");
    // Without a name NextElement takes the next element of any name, passing over the text "mid";
    // with a name it also passes over y.
    EXPECT_STREQ(NextElement(x).name(), "y");
    x = NextElement(x, "x");
    EXPECT_EQ(ElementText(x), nullptr) << "a comment first is no text";
    EXPECT_STREQ(ElementText(NextElement(x, "x")), " three ");
    // Past the last match the result is an empty node, which tests as false.
    EXPECT_FALSE(NextElement(NextElement(x, "x")));
    EXPECT_EQ(AttributeOf(r, "missing"), nullptr);
}

}  // namespace
