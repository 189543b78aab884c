// Queries share XPath state between calls and documents (each thread keeps
// one context): each query still sees the selection namespaces, the document
// and the context node of its own moment, also when several threads query
// one document.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/xml/dom.h"

namespace {

using xml::Document;
using xml::Node;

constexpr wchar_t kTwoSpaces[] =
    L"<r xmlns:a='urn:a' xmlns:b='urn:b'><a:item n='in a'/><b:item n='in b'/>"
    L"<a:group><a:item n='a1'/><a:item n='a2'/></a:group></r>";

std::wstring FirstName(const Document& doc, const wchar_t* xpath, HRESULT* hr) {
  Node found = doc.selectSingleNode(xpath, hr);
  return found.isNull() ? L"-" : found.getAttribute(L"n").value_or(L"?");
}

TEST(XPathContext, EachQuerySeesTheNamespacesSetBeforeIt) {
  Document doc;
  ASSERT_TRUE(doc.loadXML(kTwoSpaces));
  struct Step {
    const wchar_t* namespaces;  // null: left as it is
    HRESULT hr;
    const wchar_t* name;
  } steps[] = {
      {L"xmlns:p='urn:a'", S_OK, L"in a"},
      {nullptr, S_OK, L"in a"},
      {L"xmlns:p='urn:b'", S_OK, L"in b"},  // the same prefix bound elsewhere
      {L"xmlns:q='urn:b'", xml::XML_E_XPATH, L"-"},  // p no longer bound
      {L"xmlns:q='urn:b' xmlns:p='urn:a'", S_OK, L"in a"},
      {L"", xml::XML_E_XPATH, L"-"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.namespaces ? platform::Narrow(step.namespaces) : "unchanged");
    if (step.namespaces) {
      ASSERT_EQ(doc.setProperty(L"SelectionNamespaces", step.namespaces), S_OK);
    }
    HRESULT hr = S_OK;
    EXPECT_EQ(FirstName(doc, L"r/p:item", &hr), step.name);
    EXPECT_EQ(hr, step.hr);
  }
}

TEST(XPathContext, QueriesFollowTheContextNodeAReloadAndDetachedNodes) {
  Document doc;
  ASSERT_TRUE(doc.loadXML(kTwoSpaces));
  ASSERT_EQ(doc.setProperty(L"SelectionNamespaces", L"xmlns:p='urn:a'"), S_OK);
  Node group = doc.selectSingleNode(L"r/p:group");
  ASSERT_FALSE(group.isNull());
  // Relative, positional and absolute paths from another context node.
  EXPECT_EQ(group.selectNodes(L"p:item").length(), 2);
  EXPECT_EQ(group.selectSingleNode(L"p:item[2]").getAttribute(L"n"), L"a2");
  EXPECT_EQ(group.selectSingleNode(L"p:item[last()]").getAttribute(L"n"), L"a2");
  EXPECT_EQ(group.selectSingleNode(L"/r/p:item").getAttribute(L"n"), L"in a");
  EXPECT_EQ(doc.selectNodes(L"//p:item").length(), 3);

  // A node taken out of the tree is queried on its own.
  Node removed = doc.documentElement().removeChild(group);
  ASSERT_FALSE(removed.isNull());
  EXPECT_EQ(removed.selectNodes(L"p:item").length(), 2);
  EXPECT_EQ(doc.selectNodes(L"//p:item").length(), 1);

  // Another document queries with its own selection namespaces.
  Document other;
  ASSERT_TRUE(other.loadXML(L"<r xmlns:x='urn:a'><x:item n='other'/></r>"));
  ASSERT_EQ(other.setProperty(L"SelectionNamespaces", L"xmlns:p='urn:b'"), S_OK);
  EXPECT_TRUE(other.selectSingleNode(L"r/p:item").isNull());

  // A new text in the same document object: queries see the new tree only.
  ASSERT_TRUE(doc.loadXML(L"<r xmlns:z='urn:a'><z:item n='reloaded'/></r>"));
  EXPECT_EQ(doc.selectNodes(L"//p:item").length(), 1);
  EXPECT_EQ(doc.selectSingleNode(L"//p:item").getAttribute(L"n"), L"reloaded");
}

TEST(XPathContext, ThreadsQueryingOneDocumentEachGetTheirOwnAnswers) {
  Document doc;
  ASSERT_TRUE(doc.loadXML(kTwoSpaces));
  ASSERT_EQ(doc.setProperty(L"SelectionNamespaces", L"xmlns:p='urn:a' xmlns:q='urn:b'"), S_OK);
  const Node group = doc.selectSingleNode(L"r/p:group");
  ASSERT_FALSE(group.isNull());
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        const bool even = (t + i) % 2 == 0;
        const Node found = even ? doc.selectSingleNode(L"r/q:item") : group.selectSingleNode(L"p:item[2]");
        const std::wstring expected = even ? L"in b" : L"a2";
        if (found.isNull() || found.getAttribute(L"n") != expected) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
