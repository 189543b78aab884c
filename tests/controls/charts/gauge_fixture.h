// Shared set-up of the gauge tests: a page window on the test thread, a DTM
// object double with strings and a log, definitions as real XML nodes, and
// a host that binds a gauge in the page framework's order.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "controls/charts/GaugeControls.h"
#include "platform/xml/node_object.h"
#include "tests/controls/entry/entry_fixture.h"

namespace gauge_test {

// An element of an XML text as the page framework hands it to a control.
inline com::ComPtr<IDispatch> NodeOf(const std::wstring& text) {
  xml::Document document;
  EXPECT_TRUE(document.loadXML(text)) << "bad test XML";
  com::ComPtr<IXMLDOMElement> node = xml::MakeNodeObject(document.documentElement());
  return com::ComPtr<IDispatch>(node.get());
}

// A gauge definition: range items "lo" and "hi", zones of the given items.
inline std::wstring GaugeDefinition(const std::wstring& type, const std::vector<std::wstring>& zoneItems,
                                    const std::wstring& pointer = L"FF") {
  std::wstring text = L"<dtmDataGauge name=\"pv\" lowerRange=\"lo\" upperRange=\"hi\" pointerColor=\"" + pointer +
                      L"\"><zones type=\"" + type + L"\">";
  const wchar_t* colours[] = {L"00FF00", L"FF0000", L"0000FF"};
  for (std::size_t i = 0; i < zoneItems.size(); ++i)
    text += L"<zone name=\"" + zoneItems[i] + L"\" color=\"" + colours[i % 3] + L"\"/>";
  return text + L"</zones></dtmDataGauge>";
}

// The item names a subscription control lists.
inline std::vector<std::wstring> SubscriptionNames(IDtmDataSubscriptionControl* control) {
  SAFEARRAY* names = nullptr;
  std::vector<std::wstring> items;
  if (control->get_SubscriptionItems(&names) != S_OK || names == nullptr) return items;
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(names, 1, &lower);
  SafeArrayGetUBound(names, 1, &upper);
  for (LONG i = lower; i <= upper; ++i) {
    BSTR element = nullptr;
    SafeArrayGetElement(names, &i, &element);
    items.push_back(com::Bstr::Attach(element).str());
  }
  SafeArrayDestroy(names);
  return items;
}

inline const wchar_t* kUnits =
    L"<enumeration name=\"unit\"><enumEntry name=\"degC\" code=\"1001\" label=\"UNIT_DEGC\"/>"
    L"<enumEntry name=\"degF\" code=\"1002\" label=\"UNIT_DEGF\"/></enumeration>";

class GaugeTest : public entry_test::EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    dtm_->strings[L"UNIT_DEGC"] = L"degC";
    dtm_->strings[L"UNIT_DEGF"] = L"degF";
    dtm_->strings[L"PV_CAPTION"] = L"Primary value";
  }

  // Binds as the page framework does: Init, the definition (when given), the
  // subscription list, the enumeration of its first name.
  template <class T>
  com::ComPtr<T> Bound(const std::wstring& definition, const std::wstring& enumeration = kUnits,
                       const std::wstring& name = L"pv", RECT place = RECT{10, 10, 218, 174}) {
    com::ComPtr<T> gauge = Make<T>(place);
    gauge->put_Name(com::Bstr(name).get());
    T::Table().Put(*gauge, L"DTMDataGaugeControl_Unit", DtmControls::Variant::Text(L"unit"));
    EXPECT_EQ(gauge->Init(dtm_.get()), S_OK);
    if constexpr (!std::is_same_v<T, controls::DTMDynamicGuageControl>) {
      if (!definition.empty()) gauge->putref_GaugeDataDef(NodeOf(definition).get());
    }
    items_ = Items(gauge.get());
    if (!enumeration.empty()) gauge->putref_EnumDataDef(NodeOf(enumeration).get());
    return gauge;
  }

  static std::vector<std::wstring> Items(IDtmDataSubscriptionControl* control) { return SubscriptionNames(control); }

  static void Send(IDtmDataSubscriptionControl* control, const std::wstring& name, const com::Variant& value) {
    com::Variant copy = value;
    EXPECT_EQ(control->UpdateSubscriptionValues(com::Bstr(name).get(), copy.raw()), S_OK);
  }
  static void Send(IDtmDataSubscriptionControl* control, const std::wstring& name, const wchar_t* text) {
    Send(control, name, com::Variant::Str(text));
  }

  std::vector<std::wstring> ErrorLines() const { return dtm_->ErrorLines(); }
  std::size_t ErrorsStartingWith(const std::wstring& start) const {
    std::size_t n = 0;
    for (const std::wstring& line : ErrorLines()) n += line.rfind(start, 0) == 0 ? 1 : 0;
    return n;
  }

  com::ComPtr<entry_test::EntryDtm> dtm_ = com::MakeObject<entry_test::EntryDtm>();
  std::vector<std::wstring> items_;
};

}  // namespace gauge_test
