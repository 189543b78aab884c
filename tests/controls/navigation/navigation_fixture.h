// Shared set-up of the navigation tree tests: a DTM object double with
// strings, expressions and a data folder, a container double, a sink of the
// control's events and a page window that holds the control.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "controls/display/DtmNavigation.h"
#include "platform/log.h"
#include "platform/xml/dom.h"
#include "platform/xml/node_object.h"
#include "tests/controls/entry/entry_fixture.h"
#include "tests/support/DispatchObject.h"

namespace navigation_test {

// The DTM object: strings from a table (a key without entry gives itself,
// a key in `failingKeys` fails), expressions from a table (unknown ones are
// True) recorded as they arrive, and a data folder.
class NavigationDtm : public entry_test::EntryDtm {
 public:
  std::map<std::wstring, bool> expressions;
  std::vector<std::wstring> evaluated;
  std::set<std::wstring> failingKeys;
  std::wstring appData = L"/nowhere/";
  HRESULT appDataResult = S_OK;

  HRESULT GetString(BSTR key, BSTR* text) override {
    if (failingKeys.contains(com::BstrToWString(key))) return E_FAIL;
    return EntryDtm::GetString(key, text);
  }
  HRESULT EvaluateExpression(BSTR expression, VARIANT_BOOL* result) override {
    if (result == nullptr) return E_POINTER;
    const std::wstring text = com::BstrToWString(expression);
    evaluated.push_back(text);
    const auto found = expressions.find(text);
    *result = found == expressions.end() || found->second ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT GetAppDataPath(BSTR* path) override {
    if (path == nullptr) return E_POINTER;
    if (FAILED(appDataResult)) return appDataResult;
    *path = com::Bstr(appData).Detach();
    return S_OK;
  }
  std::vector<std::wstring> InfoLines() const {
    std::vector<std::wstring> lines;
    for (const auto& call : LogCalls())
      if (call.level == L"Info" && call.loggerName == L"DtmNavigation") lines.push_back(call.text);
    return lines;
  }
};

// The control's outgoing interface, as a sink answers it.
struct NavigationEventsInterface : IDispatch {
  static constexpr GUID kIID = controls::DtmNavigation::kEventsIID;
  using BaseInterface = IDispatch;
};

// Records every LoadDialog key; `onLoadDialog` runs inside the event.
class NavigationEventSink : public test_support::DispatchObject<NavigationEventsInterface> {
 public:
  std::vector<std::wstring> loaded;
  std::vector<DISPID> others;
  std::function<void(const std::wstring&)> onLoadDialog;

  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    if (id != controls::DtmNavigation::kLoadDialogDispId || params == nullptr || params->cArgs != 1) {
      others.push_back(id);
      return S_OK;
    }
    const VARIANT& key = params->rgvarg[0];
    loaded.push_back(key.vt == VT_BSTR ? com::BstrToWString(key.bstrVal) : L"<not a string>");
    if (onLoadDialog) onLoadDialog(loaded.back());
    return S_OK;
  }
};

class NavigationTest : public entry_test::EntryTest {
 protected:
  // A new control at the left of the page, its events connected to sink_.
  com::ComPtr<controls::DtmNavigation> MakeNavigation(RECT rect = RECT{4, 4, 184, 396}) {
    auto nav = Make<controls::DtmNavigation>(rect);
    com::ComPtr<IConnectionPoint> point;
    EXPECT_EQ(nav->FindConnectionPoint(controls::DtmNavigation::kEventsIID, point.Out()), S_OK);
    DWORD cookie = 0;
    if (point) {
      EXPECT_EQ(point->Advise(static_cast<NavigationEventsInterface*>(sink_.get()), &cookie), S_OK);
    }
    return nav;
  }

  // The navigation section of a configuration text (its root element).
  xml::Node Section(const std::wstring& text) {
    xml::Document document;
    EXPECT_TRUE(document.loadXML(text)) << platform::Narrow(document.parseError().reason);
    documents_.push_back(document);
    return document.documentElement();
  }

  // Init and Load as the containers call them.
  com::ComPtr<controls::DtmNavigation> Loaded(const std::wstring& sectionText) {
    auto nav = MakeNavigation();
    EXPECT_EQ(nav->Init(dtm_.get(), container_.get()), S_OK);
    auto node = xml::MakeNodeObject(Section(sectionText));
    EXPECT_EQ(nav->Load(node.get()), S_OK);
    return nav;
  }

  // Error lines of the control's logger that start with `start`.
  int ErrorsStartingWith(const std::wstring& start) const {
    int count = 0;
    for (const auto& call : dtm_->LogCalls())
      if (call.level == L"Error" && call.loggerName == L"DtmNavigation" && call.text.rfind(start, 0) == 0) ++count;
    return count;
  }

  // The keys of a tree's nodes in the order of addition, each with its parent's key.
  static std::vector<std::wstring> KeysOf(const controls::TreeField& tree) {
    std::vector<std::wstring> keys;
    for (int i = 0; i < tree.NodeCount(); ++i) {
      const controls::TreeNode* node = tree.Node(i);
      const std::wstring parent = node->parent >= 0 ? tree.Node(node->parent)->key : L"-";
      keys.push_back(parent + L">" + node->key);
    }
    return keys;
  }

  com::ComPtr<NavigationDtm> dtm_ = com::MakeObject<NavigationDtm>();
  com::ComPtr<FakeDtmContainerControl> container_ = com::MakeObject<FakeDtmContainerControl>();
  com::ComPtr<NavigationEventSink> sink_ = com::MakeObject<NavigationEventSink>();
  std::vector<xml::Document> documents_;
};

// A menu of three groups as a device configuration writes it.
inline const wchar_t* kThreeGroupMenu = LR"(<navigationSection>
  <menuGroup label="grp_device" name="Device" treename="DeviceTree" icon="device.png">
    <menuItem label="lbl_overview" name="Overview" action="Tab"/>
    <menuItem label="lbl_sensors" name="Sensors" action="Tab">
      <menuItem label="lbl_sensor1" name="Sensor1" action="Tab"/>
      <menuItem label="lbl_sensor2" name="Sensor2" action="Tab" includeIf="dualSensor"/>
    </menuItem>
  </menuGroup>
  <menuGroup label="grp_diag" name="Diagnostics" treename="DiagTree" icon="diag.png">
    <folder label="lbl_alerts" name="AlertFolder">
      <menuItem label="lbl_active" name="ActiveAlerts" action="Tab"/>
    </folder>
    <menuItem label="lbl_trend" name="Trend" action="Tab"/>
  </menuGroup>
  <menuGroup label="grp_methods" name="Methods" treename="MethodTree" icon="methods.png">
    <menuItem label="lbl_trim" name="SensorTrim" action="Wizard"/>
  </menuGroup>
</navigationSection>)";

}  // namespace navigation_test
