// Shared set-up of the list-based control tests: the entry controls' page
// host and window, a DTM object double that also evaluates "includeIf"
// conditions, and enumeration elements parsed from XML text.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "controls/entry/DTMDataComboBox.h"
#include "controls/entry/DTMDataComboBox2.h"
#include "controls/entry/DTMListControl.h"
#include "platform/xml/dom.h"
#include "tests/controls/entry/entry_fixture.h"
#include "tests/support/DispatchObject.h"

namespace lists_test {

using entry_test::EntryDtm;
using entry_test::PageHost;

// Conditions evaluate by a table (an unknown one is true); every request is recorded.
class ListDtm : public EntryDtm {
 public:
  std::map<std::wstring, bool> conditions;
  std::vector<std::wstring> evaluated;

  HRESULT EvaluateExpression(BSTR expression, VARIANT_BOOL* result) override {
    if (result == nullptr) return E_POINTER;
    const std::wstring text = com::BstrToWString(expression);
    evaluated.push_back(text);
    auto found = conditions.find(text);
    *result = (found == conditions.end() || found->second) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
};

// A DOM node object over an element of a parsed document.
class XmlElementObject : public test_support::DispatchObject<IXMLDOMElement> {
 public:
  void Load(const std::wstring& text) {
    ASSERT_TRUE(document_.loadXML(text));
    node_ = document_.documentElement();
  }
  HRESULT get_nodeName(BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = com::Bstr(node_.nodeName()).Detach();
    return S_OK;
  }
  HRESULT get_xml(BSTR* xml) override {
    if (xml == nullptr) return E_POINTER;
    *xml = com::Bstr(node_.xml()).Detach();
    return S_OK;
  }
  HRESULT getAttribute(BSTR name, VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    VariantInit(value);
    const auto found = node_.getAttribute(com::BstrToWString(name));
    if (!found) {
      value->vt = VT_NULL;
      return S_FALSE;
    }
    *value = com::Variant::Str(*found).Detach();
    return S_OK;
  }
  xml::Node Handle() override { return node_; }

 private:
  xml::Document document_;
  xml::Node node_;
};

inline com::ComPtr<XmlElementObject> XmlElement(const std::wstring& text) {
  auto node = com::MakeObject<XmlElementObject>();
  node->Load(text);
  return node;
}

// The status icon's mode of a data control.
inline LONG StatusModeOf(controls::DataControlCore& core) {
  return controls::DTMStatusControl::Table().Get(core.StatusControl(), L"IDTMStatusControl_Mode").ToLong();
}

class ListsTest : public entry_test::EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    dtm_ = com::MakeObject<ListDtm>();
    page_.dtm = com::ComPtr<EntryDtm>(dtm_.get());
  }

  // Binds the control as a page does and puts the enumeration.
  template <class T>
  void BindWith(T& control, const std::wstring& enumeration, const std::wstring& itemName = L"item") {
    ASSERT_TRUE(page_.Bind(static_cast<IDtmControl*>(&control), entry_test::ItemNode(itemName, L"help_key").get()));
    auto node = XmlElement(enumeration);
    ASSERT_EQ(control.putref_EnumDataDef(node.get()), S_OK);
  }

  void Feed(IUnknown* control, const std::wstring& value) { page_.Feed(control, com::Variant::Str(value)); }

  com::ComPtr<ListDtm> dtm_;
  PageHost page_;
};

// The user opens the drop-down and picks the item.
inline bool UserPicks(controls::DropDownField& list, int index) {
  list.ShowDropDown(true);
  return list.PickItem(index);
}

inline std::wstring ValueText(controls::DataControlCore& core) { return core.Value().ToText(); }

}  // namespace lists_test
