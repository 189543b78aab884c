// Item names reach the offline data set from frames and pages: whatever a name
// holds, it selects only the element of exactly that name, or nothing.
#include <gtest/gtest.h>

#include "CoreLib/DtmLib/OffLineDataSet.h"
#include "tests/CoreLib/DtmLib/offline/offline_test_support.h"

using namespace DtmLib;
using offline_test::OffLineSourceTest;

// Runs awkward item names through the quoting function, the source's reads and writes, and a bare
// OffLineDataSet. The OffLineSourceTest cases each start from a freshly loaded template, so a
// write in one cannot affect another. The last test builds its own small set instead, and its
// steps depend on their order: each lookup relies on the writes and loads before it.
TEST(OffLineXPathLiteral, StandsForExactlyTheText) {
  struct Case {
    std::wstring text;
    std::wstring literal;
  };
  // XPath 1.0 literals have no escape character, so the quote style depends on the text. Double
  // quotes are used unless the text contains one, then single quotes; with both kinds, concat
  // joins runs that each avoid their own delimiter. So a'b"c splits into a'b in double quotes and
  // "c in single quotes.
  const Case cases[] = {
      {L"", L"\"\""},
      {L"PV", L"\"PV\""},
      {L"a'b", L"\"a'b\""},
      {L"a\"b", L"'a\"b'"},
      {L"a'b\"c", L"concat(\"a'b\",'\"c')"},
      {L"\"'", L"concat('\"',\"'\")"},
      {L"'\"'\"", L"concat(\"'\",'\"',\"'\",'\"')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.text));
    EXPECT_EQ(OffLineDataSet::XPathStringLiteral(c.text), c.literal);
    // The expression evaluates to the text itself.
    xml::Document document;
    ASSERT_TRUE(document.loadXML(L"<r/>"));
    xml::Node root = document.documentElement();
    ASSERT_EQ(root.setAttribute(L"v", c.text), S_OK);
    // Starts as a failure, so the S_OK check below proves that the query itself set it.
    HRESULT hr = E_FAIL;
    EXPECT_FALSE(root.selectSingleNode(L"self::r[@v=" + OffLineDataSet::XPathStringLiteral(c.text) + L"]", &hr)
                     .isNull());
    EXPECT_EQ(hr, S_OK);
  }
}

TEST_F(OffLineSourceTest, HostileNamesFindOnlyTheirOwnElement) {
  struct Case {
    std::wstring name;
    const wchar_t* found;  // the value of the element found; null: none
  };
  // Pasted unescaped between double quotes, the fourth name would close the literal and add a
  // second query selecting B. The name with an embedded NUL needs its explicit length 3; otherwise
  // it would shrink to F, which exists.
  const Case cases[] = {
      {L"Q\"D", L"double"},
      {L"Q'S", L"single"},
      {L"Q'\"]", L"both"},
      {L"F\"] | //dataItem[@name=\"B", nullptr},
      {L"F' or '1'='1", nullptr},
      {L"\" or \"\"=\"", nullptr},
      {L"*", nullptr},
      {L"F]", nullptr},
      {L"F\"]/..", nullptr},
      {std::wstring(L"F\0x", 3), nullptr},
      {L"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.name));
    ItemCollection items;
    items.Add(Item(c.name));
    ItemValueResultCollection results;
    // The call's own status is not checked, because it is kGeneralFailure when no item is found;
    // the per-item status decides.
    source_.Read(items, results);
    ASSERT_EQ(results.size(), 1u);
    if (c.found) {
      EXPECT_EQ(results.at(0).GetStatus(), Status::kSuccess);
      EXPECT_EQ(results.at(0).GetStringValue(), c.found);
      EXPECT_EQ(source_.GetDataItemNode(c.name).getAttribute(L"name"), c.name);
    } else {
      EXPECT_EQ(results.at(0).GetStatus(), Status::kNotInOfflineDataSet);
      EXPECT_TRUE(source_.GetDataItemNode(c.name).isNull());
    }
  }
}

TEST_F(OffLineSourceTest, WriteOfAQuotedNameChangesOnlyThatElement) {
  const std::wstring name = L"Q'\"]";
  ItemCollection names;
  source_.GetItemCollection(names);
  ItemValueResultCollection before;
  source_.Read(names, before);

  ASSERT_EQ(WriteOne(name, com::Variant::Str(L"changed")).at(0).GetStatus(), Status::kSuccess);

  ItemValueResultCollection after;
  source_.Read(names, after);
  // Must hold before the loop, which pairs both collections by index.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(platform::Narrow(after.at(i).GetName()));
    const std::wstring expected = after.at(i).GetName() == name ? L"changed" : before.at(i).GetStringValue();
    EXPECT_EQ(after.at(i).GetStringValue(), expected);
  }
  EXPECT_EQ(Modified(name), L"true");
}

TEST_F(OffLineSourceTest, DetachedElementCopyDoesNotReachTheSet) {
  xml::Node copy = source_.GetDataItemNode(L"I16");
  ASSERT_FALSE(copy.isNull());
  EXPECT_EQ(copy.text(), L"5");
  ASSERT_EQ(copy.setText(L"99"), S_OK);
  // Stored fetches the node again, so it shows the set's own text rather than the edited copy's.
  EXPECT_EQ(Stored(L"I16"), L"5");
}

// Items are found through an index by name: it must answer as a search of the
// document does, after appends and after a new text is loaded.
TEST(OffLineDataSetIndex, AnswersAsTheDocumentAfterAppendsAndReloads) {
  OffLineDataSet set;
  ASSERT_TRUE(set.LoadXML(L"<configuration><dataSection>"
                          L"<dataItem name=\"PV\" isValueModified=\"false\">1</dataItem>"
                          L"<dataItem name=\"PV2\">2</dataItem>"
                          L"<dataItem>nameless</dataItem>"
                          L"</dataSection><dataSection><dataItem name=\"SV\">3</dataItem></dataSection>"
                          L"<other><dataItem name=\"OUT\">4</dataItem></other></configuration>"));
  EXPECT_EQ(set.GetValueText(L"PV"), L"1");
  EXPECT_EQ(set.GetValueText(L"PV2"), L"2");
  EXPECT_EQ(set.GetValueText(L"SV"), L"3");  // in a later section too
  EXPECT_EQ(set.GetValueText(L"OUT"), std::nullopt);
  // The nameless element is listed below as an empty name, yet cannot be looked up by one.
  EXPECT_EQ(set.GetValueText(L""), std::nullopt);

  ASSERT_TRUE(set.SetValueText(L"PV", L"5"));
  EXPECT_EQ(set.GetValueText(L"PV"), L"5");
  ASSERT_TRUE(set.SetValueText(L"NEW", L"6"));  // appended to the first section
  EXPECT_EQ(set.GetValueText(L"NEW"), L"6");
  // Must find the element just appended; a second append would list NEW twice below.
  ASSERT_TRUE(set.SetValueText(L"NEW", L"7"));
  EXPECT_EQ(set.GetValueText(L"NEW"), L"7");
  EXPECT_EQ(set.GetItemNames(), (std::vector<std::wstring>{L"PV", L"PV2", L"", L"NEW", L"SV"}));
  EXPECT_NE(set.GetXML().find(L"<dataItem name=\"PV\" isValueModified=\"true\">5</dataItem>"), std::wstring::npos);

  ASSERT_TRUE(set.LoadXML(L"<configuration><dataSection><dataItem name=\"SV\">8</dataItem></dataSection>"
                          L"</configuration>"));
  // Entries from the previous document must be gone, and SV must give 8, not the old 3.
  EXPECT_EQ(set.GetValueText(L"PV"), std::nullopt);
  EXPECT_EQ(set.GetValueText(L"NEW"), std::nullopt);
  EXPECT_EQ(set.GetValueText(L"SV"), L"8");
}
