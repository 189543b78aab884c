// Whether an element below a node has one of a set of qualified names: only
// the node's own subtree counts (not the node, not what follows it), at any
// depth, by the name as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/xml/dom.h"
#include "tests/platform/xml/load_text.h"

namespace {

using xml::Document;
using xml::Node;

TEST(XmlDescendantNames, OnlyTheSubtreeBelowTheNodeCounts) {
  Document doc = xml_test::Load(
      L"<r xmlns:p='urn:p'>"
      L"<a><b><c/><p:deep>text<d/></p:deep></b><!-- c --><e/></a>"
      L"<after/><target/>"
      L"</r>");
  const Node root = doc.documentElement();
  const Node a = root.firstChild();
  const Node after = a.nextSibling();
  ASSERT_EQ(a.nodeName(), L"a");
  struct Case {
    const char* what;
    Node node;
    std::vector<std::wstring> names;
    bool expected;
  };
  const Case cases[] = {
      {"a child", a, {L"b"}, true},
      {"a leaf deep down", a, {L"d"}, true},
      {"the last of the subtree", a, {L"e"}, true},
      {"one of several names", a, {L"x", L"y", L"c"}, true},
      {"a prefixed name as written", a, {L"p:deep"}, true},
      {"the local part of a prefixed name", a, {L"deep"}, false},
      {"the node itself", a, {L"a"}, false},
      {"an element after the node", a, {L"after", L"target"}, false},
      {"text and comments are no elements", a, {L"text", L"#comment"}, false},
      {"no names", a, {}, false},
      {"an element without children", after, {L"after", L"target"}, false},
      {"the document's elements", doc, {L"target"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.node.hasDescendantElement(c.names), c.expected);
  }
  EXPECT_FALSE(Node().hasDescendantElement({L"a"}));  // a null handle
}

}  // namespace
