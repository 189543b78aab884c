// The texts of a language file (<string name="KEY">text</string>), as the
// tests' stand-ins of the DTM object answer GetString from them.
#pragma once

#include <map>
#include <string>

#include "platform/xml/dom.h"

namespace test_support {

inline std::map<std::wstring, std::wstring> LoadStringFile(const std::wstring& path) {
  std::map<std::wstring, std::wstring> strings;
  xml::Document document;
  if (!document.load(path)) return strings;
  const xml::NodeList nodes = document.selectNodes(L"//string");
  for (long i = 0; i < nodes.length(); ++i) {
    xml::Node node = nodes.item(i);
    strings[node.getAttribute(L"name").value_or(L"")] = node.text();
  }
  return strings;
}

}  // namespace test_support
