// Helpers of the GenericVarnP document tests: typed calls on a document
// object's default interface and a look at a built text through the DOM.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/xml/dom.h"
#include "tests/xmldocs/common/XmlDocsFixture.h"
#include "xmldocs/common/DocError.h"

namespace generic2_test {

constexpr HRESULT kObjectRequired = xmldocs::kErrObjectRequired;
constexpr HRESULT kTypeMismatch = xmldocs::kErrTypeMismatch;
constexpr HRESULT kOverflow = xmldocs::kErrOverflow;

// A BSTR get: the HRESULT and the text ("<null>" for a null BSTR).
struct TextAnswer {
  HRESULT hr;
  std::wstring text;
  bool null;
};

template <class I>
TextAnswer GetText(I* object, HRESULT (I::*get)(BSTR*)) {
  com::Bstr value;
  HRESULT hr = (object->*get)(value.Out());
  return {hr, value.str(), value.is_null()};
}

// A SAFEARRAY of BSTR as its bounds and entries (null entries as "<null>").
struct ListAnswer {
  LONG lower = 0;
  LONG upper = -1;
  std::vector<std::wstring> entries;
};

inline ListAnswer ReadList(SAFEARRAY* array) {
  ListAnswer answer;
  EXPECT_EQ(SafeArrayGetLBound(array, 1, &answer.lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(array, 1, &answer.upper), S_OK);
  for (LONG i = answer.lower; i <= answer.upper; ++i) {
    BSTR entry = nullptr;
    EXPECT_EQ(SafeArrayGetElement(array, &i, &entry), S_OK);
    answer.entries.push_back(entry ? com::BstrToWString(entry) : L"<null>");
    SysFreeString(entry);
  }
  return answer;
}

// The built text loaded into a fresh DOM with the prefixes bound for XPath.
inline xml::Document LoadBuilt(const std::wstring& text, std::wstring_view namespaces) {
  xml::Document doc;
  EXPECT_TRUE(doc.loadXML(text)) << platform::Narrow(doc.parseError().reason);
  EXPECT_EQ(doc.setProperty(L"SelectionNamespaces", namespaces), S_OK);
  return doc;
}

inline std::wstring AttributeAt(const xml::Document& doc, std::wstring_view path, std::wstring_view attribute) {
  xml::Node node = doc.selectSingleNode(path);
  if (node.isNull()) return L"<no element>";
  auto value = node.getAttribute(attribute);
  return value ? *value : L"<no attribute>";
}

}  // namespace generic2_test
