// An element's attributes read at once answer every lookup exactly as the
// element's own getAttribute does (qualified names as written, absent names,
// values built from several nodes, names that only match through UTF-8).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/log.h"
#include "platform/xml/dom.h"
#include "tests/platform/xml/load_text.h"

namespace {

using xml::Document;
using xml::Node;

using xml_test::Load;

std::wstring Unit(unsigned value) { return std::wstring(1, static_cast<wchar_t>(value)); }

TEST(XmlAttributeSet, AnswersEveryLookupAsGetAttribute) {
  Document doc = Load(
      L"<!DOCTYPE r [<!ENTITY e 'mid'>]>"
      L"<r xmlns:p='urn:p'><e name='N' p:id='7' label='a&amp;b' ref='x&e;y' "
      L"\u00e4\u00f6='umlaut' \uFFFD='replacement' empty=''/></r>");
  Node e = doc.documentElement().firstChild();
  ASSERT_EQ(e.setAttribute(L"u:free", L"unbound"), S_OK);  // a prefix bound nowhere stays in the name

  struct Case {
    const char* what;
    std::wstring query;
    // nullopt stands for an absent attribute and differs from an empty string: the row "empty
    // value" expects L"", a present attribute with nothing in it.
    std::optional<std::wstring> expected;
  };
  const Case cases[] = {
      {"plain name", L"name", L"N"},
      {"prefixed name as written", L"p:id", L"7"},
      {"local part alone is another name", L"id", std::nullopt},
      {"prefix alone", L"p", std::nullopt},
      {"prefix with colon", L"p:", std::nullopt},
      {"other prefix", L"q:id", std::nullopt},
      {"predefined entity", L"label", L"a&b"},
      {"entity reference in the value", L"ref", L"xmidy"},
      {"non-ASCII name", L"\u00e4\u00f6", L"umlaut"},
      {"lone surrogate reads as U+FFFD", Unit(0xD800), L"replacement"},
      {"beyond Unicode reads as U+FFFD", Unit(0x110000), L"replacement"},
      {"empty value", L"empty", L""},
      {"unbound prefix", L"u:free", L"unbound"},
      {"case differs", L"Name", std::nullopt},
      {"longer name", L"names", std::nullopt},
      {"empty query", L"", std::nullopt},
      {"embedded NUL", std::wstring(L"name\0x", 6), std::nullopt},
  };
  const xml::AttributeSet set = e.attributeSet();
  // Seven attributes come from the text and the eighth is u:free, set above. The xmlns:p
  // declaration sits on r, so it plays no part here.
  EXPECT_EQ(set.size(), 8u);
  for (const auto& c : cases) {
    EXPECT_EQ(e.getAttribute(c.query), c.expected) << c.what;
    EXPECT_EQ(set.get(c.query), c.expected) << c.what;
    const std::size_t at = set.find(c.query);
    // find() and get() must agree on absence, so value() is only asked for an index that find()
    // really returned.
    EXPECT_EQ(at != xml::AttributeSet::npos, c.expected.has_value()) << c.what;
    if (at != xml::AttributeSet::npos && c.expected) {
      EXPECT_EQ(set.value(at), *c.expected) << c.what;
    }
  }
  // Indexes follow the order in the text: name is 0, p:id is 1, label is 2 and ref is 3.
  EXPECT_EQ(set.name(1), L"p:id");
  EXPECT_EQ(set.value(3), L"xmidy");
}

TEST(XmlAttributeSet, IsACopyAndEmptyForOtherNodes) {
  Document doc = Load(L"<r a='1'>text</r>");
  Node r = doc.documentElement();
  // Taken before the two changes below, so the old value 1 and the missing b show that the set
  // does not follow the element.
  const xml::AttributeSet before = r.attributeSet();
  ASSERT_EQ(r.setAttribute(L"a", L"2"), S_OK);
  ASSERT_EQ(r.setAttribute(L"b", L"3"), S_OK);
  EXPECT_EQ(before.get(L"a"), std::wstring(L"1"));
  EXPECT_EQ(before.get(L"b"), std::nullopt);
  EXPECT_EQ(before.find(L"\u00e4"), xml::AttributeSet::npos);  // ASCII names only
  EXPECT_EQ(r.attributeSet().get(L"a"), std::wstring(L"2"));
  // The first child of r is its text node, which has no attributes and gives an empty set, as do
  // the document and a null handle.
  EXPECT_EQ(r.firstChild().attributeSet().size(), 0u);
  EXPECT_EQ(doc.attributeSet().size(), 0u);
  EXPECT_EQ(Node().attributeSet().size(), 0u);
}

}  // namespace
