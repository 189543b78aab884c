// Whitespace-only text dropped on load: which nodes go and which stay, in the
// shapes a parser meets (nesting, xml:space scopes, comments and CDATA between
// blanks, CR LF line ends, entity replacement text).
#include <gtest/gtest.h>

#include <string>

#include "platform/log.h"
#include "platform/xml/dom.h"

namespace {

using xml::Document;
using xml::Node;
using xml::NodeType;

// The tree as text: elements by name with their children in brackets, text in
// quotes, other nodes by their DOM names.
std::wstring Shape(const Node& node) {
  std::wstring out;
  switch (node.nodeType()) {
    case NodeType::Text: return L"'" + node.text() + L"'";
    case NodeType::Element: out = node.nodeName(); break;
    default: out = node.nodeName(); break;
  }
  if (!node.hasChildNodes()) return out;
  out += L"[";
  bool first = true;
  for (const Node& child : node.childNodes()) {
    if (!first) out += L" ";
    first = false;
    out += Shape(child);
  }
  return out + L"]";
}

TEST(XmlBlankText, DroppedOutsidePreserveScopesOnly) {
  struct Case {
    const char* what;
    std::wstring xml;
    std::wstring shape;
  };
  const Case cases[] = {
      {"nested elements", L"<a>\n  <b>\n    <c/>\n  </b>\n  <d> x </d>\n</a>", L"a[b[c] d[' x ']]"},
      {"preserve scope and its inner default", L"<a> <b xml:space='preserve'> <c> </c> <d xml:space='default'> </d> </b> </a>",
       L"a[b[' ' c[' '] ' ' d ' ']]"},
      {"blanks around a comment and CDATA", L"<a> <!--n--> <![CDATA[ ]]> </a>", L"a[#comment #cdata-section]"},
      {"CR LF line ends", L"<a>\r\n  <b/>\r\n  <c>\r\n  text</c>\r\n</a>", L"a[b c['\n  text']]"},
      {"text around an element keeps its blanks", L"<a> x <b/> </a>", L"a[' x ' b]"},
      {"empty element stays empty", L"<a>   </a>", L"a"},
  };
  for (const auto& c : cases) {
    Document doc;
    ASSERT_TRUE(doc.loadXML(c.xml)) << c.what << ": " << platform::Narrow(doc.parseError().reason);
    EXPECT_EQ(Shape(doc.documentElement()), c.shape) << c.what;
  }
}

TEST(XmlBlankText, EntityReplacementTextIsLeftAsParsed) {
  Document doc;
  ASSERT_TRUE(doc.loadXML(L"<!DOCTYPE a [<!ENTITY e '<x> <y/> </x>'>]><a> &e; <z> </z></a>"))
      << platform::Narrow(doc.parseError().reason);
  // The blanks beside the reference are text nodes of their own and go; the
  // replacement text (under the entity the reference shows) keeps its blanks.
  EXPECT_EQ(Shape(doc.documentElement()), L"a[e[e[x[' ' y ' ']]] z]");
}

}  // namespace
