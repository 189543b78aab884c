// A gauge made at run time by ProgID from the control library's server and
// set up through its default interface by table slot, as the DTM's screens
// do: Init, Name, Caption and Unit, then the page framework's binding; it
// draws when its value arrives. Also the slot of every default-interface member.
#include <gtest/gtest.h>

#include "frame/core/Registration.h"
#include "platform/com/classreg.h"
#include "platform/ui/dc.h"
#include "tests/controls/charts/gauge_fixture.h"
#include "tests/platform/registry/registry_fixture.h"
#include "tests/support/InterfaceSlots.h"

namespace gauge_test {
namespace {

TEST(GaugeDefaultInterface, MembersSitAtTheirSlots) {
#define SLOT(method, n) DTM_SLOT_ROW(GaugeDefaultMembers::method, n)
  const test_support::SlotRow rows[] = {
      SLOT(get_IDtmControl_DtmContainer, 7),  SLOT(put_IDtmControl_GenericDtm, 9),
      SLOT(put_IDtmControl_DataMode, 11),     SLOT(IDTMControl_Init, 13),
      SLOT(put_BackColor, 16),                SLOT(putref_IDTMDataControl_DataItemDef, 20),
      SLOT(put_IDtmControl_Enable, 24),       SLOT(IDTMDataControl_ErrorString, 26),
      SLOT(put_IDTMDataControl_Name, 27),     SLOT(IDTMDataControl_SetDeviceValue, 29),
      SLOT(IDTMDataControl_SetUserValue, 30), SLOT(IDTMDataControl_Validate, 33),
      SLOT(put_IDTMDataControl_Value, 34),    SLOT(put_IDTMDataControl_Caption, 36),
      SLOT(put_IDtmControl_Visible, 38),      SLOT(get_MousePointer, 40),
      SLOT(get_MouseIcon, 42),                SLOT(get_ToolTipText, 44),
      SLOT(get_DTMDataGaugeControl_Unit, 46), SLOT(put_DTMDataGaugeControl_Unit, 47),
      SLOT(get_DTMDataGaugeControl_UpperRange, 50), SLOT(put_IDtmControl_Name, 52),
      SLOT(put_IDtmDataSubscriptionControl_SubscriptionItems, 54),
      SLOT(IDtmDataSubscriptionControl_UpdateSubscriptionValues, 56),
      SLOT(putref_IDtmDataSubscriptionControlRange_GaugeDataDef, 57), SLOT(ReadGaugeNode, 59),
      SLOT(putref_IDTMEnumeration_EnumDataDef, 60), SLOT(getNoOfCharts, 62), SLOT(createChart, 63),
  };
#undef SLOT
  test_support::ExpectSlots(rows);
  EXPECT_NE(uuidof<_DTMDataGuageControl>(), uuidof<_DTMDataAngularGuage>());
}

class GaugeByProgIdTest : public registry_test::RegistryFixture {};

TEST_F(GaugeByProgIdTest, RunTimeGaugeSetUpByPositionDrawsWhenItsValueArrives) {
  for (const auto& result : frame::RegisterLibraries({L"DTMControlsVarnP"}))
    ASSERT_EQ(result.status, frame::LibraryStatus::Registered);
  platform::win::EnsureMessageQueue();
  CWnd page;
  ASSERT_TRUE(page.CreateEx(0, L"AlertsPage", L"", WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
  auto dtm = com::MakeObject<entry_test::EntryDtm>();
  dtm->strings[L"ALERT_PV"] = L"Primary value";
  {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(L"DTMControlsVarnP.DTMDataGuageControl", &clsid), S_OK);
    com::ComPtr<_DTMDataGuageControl> gauge;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, uuidof<_DTMDataGuageControl>(), gauge.OutVoid()),
              S_OK);
    com::ComPtr<IOleObject> ole;
    ASSERT_EQ(gauge->QueryInterface(uuidof<IOleObject>(), ole.OutVoid()), S_OK);
    RECT place{10, 10, 218, 174};
    ASSERT_EQ(ole->DoVerb(0, nullptr, nullptr, 0, page, &place), S_OK);
    // The four members by position.
    ASSERT_EQ(gauge->IDTMControl_Init(dtm.get()), S_OK);
    ASSERT_EQ(gauge->put_IDtmControl_Name(com::Bstr(L"alert_item").get()), S_OK);
    ASSERT_EQ(gauge->put_IDTMDataControl_Caption(com::Bstr(L"ALERT_PV").get()), S_OK);
    ASSERT_EQ(gauge->put_DTMDataGaugeControl_Unit(com::Bstr(L"alert_unit").get()), S_OK);
    // The binding: no definition for a run-time name, the list, the enumeration.
    com::ComPtr<IDtmDataSubscriptionControl> subscription;
    ASSERT_EQ(gauge->QueryInterface(uuidof<IDtmDataSubscriptionControl>(), subscription.OutVoid()), S_OK);
    EXPECT_EQ(SubscriptionNames(subscription.get()),
              (std::vector<std::wstring>{L"alert_unit", L"", L"", L"alert_item", L""}));
    com::ComPtr<IDTMEnumeration> enumeration;
    ASSERT_EQ(gauge->QueryInterface(uuidof<IDTMEnumeration>(), enumeration.OutVoid()), S_OK);
    enumeration->putref_EnumDataDef(NodeOf(kUnits).get());
    com::Variant unit = com::Variant::Str(L"1001");
    subscription->UpdateSubscriptionValues(com::Bstr(L"alert_unit").get(), unit.raw());
    // The chart viewer: the constituent with id 2 under the gauge's window.
    HWND viewer = nullptr;
    std::vector<HWND> pending{page.m_hWnd};
    while (!pending.empty() && viewer == nullptr) {
      HWND window = pending.back();
      pending.pop_back();
      if (window != page.m_hWnd && ::GetDlgCtrlID(window) == 2 && ::GetParent(window) != page.m_hWnd) viewer = window;
      for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
        pending.push_back(child);
    }
    ASSERT_NE(viewer, nullptr);
    auto imageCalls = [viewer] {
      ::InvalidateRect(viewer, nullptr, TRUE);
      ::UpdateWindow(viewer);
      std::vector<DrawCall> images;
      if (const CDC* paint = platform::ui::LastPaint(viewer))
        for (const DrawCall& call : paint->Calls())
          if (call.op == DrawCall::Op::Image) images.push_back(call);
      return images;
    };
    EXPECT_TRUE(imageCalls().empty()) << "nothing is drawn before the value";
    com::Variant value = com::Variant::Str(L"3.5");
    ASSERT_EQ(subscription->UpdateSubscriptionValues(com::Bstr(L"alert_item").get(), value.raw()), S_OK);
    com::Variant shown;
    ASSERT_EQ(gauge->get_IDTMDataControl_Value(shown.Out()), S_OK);
    // No range: 0 to 0, which the chart draws as -1 to 1 (micro step 0.05),
    // so the value is pinned beyond the upper end of that scale and the gauge drew.
    EXPECT_EQ(DtmControls::Variant(shown.raw()).ToText(), L"1.05");
    const std::vector<DrawCall> images = imageCalls();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].imageSize, (SIZE{208, 145}));
    EXPECT_TRUE(dtm->ErrorLines().empty());
    ole->Close(0);
  }
  page.DestroyWindow();
  platform::win::PumpPendingMessages();
  frame::UnregisterLibraries({L"DTMControlsVarnP"});
}

}  // namespace
}  // namespace gauge_test
