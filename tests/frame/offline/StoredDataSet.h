// The data set a project keeps (a project kept as a property bag, whose
// "OffLineData" property holds it as XML text), read and changed as a file,
// and what a download says it did not write.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "frame/core/ProjectFile.h"
#include "platform/log.h"
#include "platform/xml/dom.h"

namespace stored_data_set {

// The values of the project's stored data set, by item.
inline std::map<std::wstring, std::wstring> StoredValues(const std::string& project) {
  std::map<std::wstring, std::wstring> values;
  frame::Project stored;
  std::string error;
  EXPECT_TRUE(frame::LoadProjectFile(project, &stored, &error)) << error;
  for (const auto& [name, value] : stored.entries.at(0).properties) {
    if (name != L"OffLineData" || value.vt() != VT_BSTR) continue;
    xml::Document set;
    EXPECT_TRUE(set.loadXML(com::BstrToWString(value.raw().bstrVal)));
    for (const xml::Node& node : set.selectNodes(L"configuration/dataSection/dataItem"))
      values[node.getAttribute(L"name").value_or(L"")] = node.text();
  }
  return values;
}

// Sets values (by item) in the project's stored data set as the DTM writes a
// value changed offline: the element's text, and its "isValueModified" mark
// made "true" where it carries one (an upload leaves it "false": the value is
// then the device's, which a download leaves where the device keeps its own,
// such as a sensor's trim and its record). False with `error` when the
// project keeps no such set or the set no such item.
inline bool SetStoredValues(const std::string& project, const std::map<std::wstring, std::wstring>& values,
                            std::string* error) {
  frame::Project stored;
  if (!frame::LoadProjectFile(project, &stored, error)) return false;
  for (auto& [name, value] : stored.entries.at(0).properties) {
    if (name != L"OffLineData" || value.vt() != VT_BSTR) continue;
    xml::Document set;
    if (!set.loadXML(com::BstrToWString(value.raw().bstrVal))) return (*error = "the data set does not load"), false;
    for (const auto& [item, text] : values) {
      xml::Node node = set.selectSingleNode(L"configuration/dataSection/dataItem[@name=\"" + item + L"\"]");
      if (node.isNull()) return (*error = "the data set has no " + platform::Narrow(item)), false;
      node.setText(text);
      if (node.getAttribute(L"isValueModified").has_value() && FAILED(node.setAttribute(L"isValueModified", L"true")))
        return (*error = "the change of " + platform::Narrow(item) + " cannot be marked"), false;
    }
    value = com::Variant::Str(set.xml());
    return frame::SaveProjectFile(project, stored, error);
  }
  *error = "the project keeps no data set as a property";
  return false;
}

// Removes items from the project's stored data set (as a hand-edited or
// older project may lack them). False with `error` when the project keeps no
// such set or the set no such item.
inline bool RemoveStoredItems(const std::string& project, const std::set<std::wstring>& items, std::string* error) {
  frame::Project stored;
  if (!frame::LoadProjectFile(project, &stored, error)) return false;
  for (auto& [name, value] : stored.entries.at(0).properties) {
    if (name != L"OffLineData" || value.vt() != VT_BSTR) continue;
    xml::Document set;
    if (!set.loadXML(com::BstrToWString(value.raw().bstrVal))) return (*error = "the data set does not load"), false;
    for (const std::wstring& item : items) {
      xml::Node node = set.selectSingleNode(L"configuration/dataSection/dataItem[@name=\"" + item + L"\"]");
      if (node.isNull()) return (*error = "the data set has no " + platform::Narrow(item)), false;
      node.parentNode().removeChild(node);
    }
    value = com::Variant::Str(set.xml());
    return frame::SaveProjectFile(project, stored, error);
  }
  *error = "the project keeps no data set as a property";
  return false;
}

// The items a download's output lists after the line that ends `heading`.
inline std::set<std::wstring> ListedAfter(const std::string& out, const std::string& heading) {
  std::set<std::wstring> names;
  const std::size_t list = out.find(heading);
  if (list == std::string::npos) return names;
  std::size_t line = list + heading.size();
  while (out.compare(line, 2, "  ") == 0) {
    const std::size_t end = out.find_first_of(" \n", line + 2);
    names.insert(platform::Widen(out.substr(line + 2, end - line - 2)));
    line = out.find('\n', line) + 1;
  }
  return names;
}

// The items a download's output names as not written.
inline std::set<std::wstring> NotWritten(const std::string& out) { return ListedAfter(out, "items not written:\n"); }

// The items a download's output names as left as the device holds them.
inline std::set<std::wstring> LeftAsTheDeviceHolds(const std::string& out) {
  const std::size_t heading = out.find("Left as the device holds them: ");
  if (heading == std::string::npos) return {};
  return ListedAfter(out.substr(heading), "item(s):\n");
}

}  // namespace stored_data_set
