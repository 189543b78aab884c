// The page framework calls the controls by table slot: every member of the
// control contract and of the chart interfaces must sit at its documented slot
// (IUnknown 0-2, IDispatch 3-6, own members from 7), and every interface needs
// an identifier of its own for the host's QueryInterface discovery to work.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/support/InterfaceSlots.h"

#include "interfaces/DtmContainerControl.h"
#include "interfaces/DtmControls.h"
#include "interfaces/GenericDtm.h"
#include "interfaces/XmlObject.h"

namespace {

// A caller that binds by slot number breaks as soon as a member is added, removed or moved in
// front of the one it calls, even though the source still compiles. The numbering restarts at 7
// for each interface because each one's own members follow the seven of IUnknown and IDispatch, so
// IDtmControl::Init and IDTMDataControl::get_Hot both have 7. IDTMEnumeration1 also starts at 7,
// which means that it does not continue after the two members of IDTMEnumeration.
TEST(ControlContractTest, MembersSitAtTheirSlots) {
// The short name exists only for the table and is undefined right after it, so it cannot clash
// with another macro further down.
#define SLOT(method, n) DTM_SLOT_ROW(method, n)
  // Where a run of similar accessors is long, only its ends are listed. For IDtmTrendControl,
  // get_RangeHighValue at 11 and put_RangeLowValue at 14 enclose a block of four. A member
  // inserted inside that block moves the closing one to 15 and its row no longer matches, and all
  // rows of the interface behind it shift as well. When a contract gains a member at its end, add
  // its row here, because nothing derives the list from the interface.
  const test_support::SlotRow rows[] = {
      SLOT(IDtmControl::Init, 7),
      SLOT(IDtmControl::get_GenericDtm, 8),
      SLOT(IDtmControl::put_GenericDtm, 9),
      SLOT(IDtmControl::get_DtmContainer, 10),
      SLOT(IDtmControl::put_DtmContainer, 11),
      SLOT(IDtmControl::get_DataMode, 12),
      SLOT(IDtmControl::put_DataMode, 13),
      SLOT(IDtmControl::get_Name, 14),
      SLOT(IDtmControl::put_Name, 15),
      SLOT(IDtmControl::get_Enable, 16),
      SLOT(IDtmControl::put_Enable, 17),
      SLOT(IDtmControl::get_Visible, 18),
      SLOT(IDtmControl::put_Visible, 19),

      SLOT(IDTMDataControl::get_Hot, 7),
      SLOT(IDTMDataControl::put_Hot, 8),
      SLOT(IDTMDataControl::get_Source, 9),
      SLOT(IDTMDataControl::put_Source, 10),
      SLOT(IDTMDataControl::get_Access, 11),
      SLOT(IDTMDataControl::put_Access, 12),
      SLOT(IDTMDataControl::get_Value, 13),
      SLOT(IDTMDataControl::put_Value, 14),
      SLOT(IDTMDataControl::get_PreviousValue, 15),
      SLOT(IDTMDataControl::put_PreviousValue, 16),
      SLOT(IDTMDataControl::get_Active, 17),
      SLOT(IDTMDataControl::put_Active, 18),
      SLOT(IDTMDataControl::get_CanSubscribe, 19),
      SLOT(IDTMDataControl::put_CanSubscribe, 20),
      SLOT(IDTMDataControl::get_DataItemDef, 21),
      SLOT(IDTMDataControl::putref_DataItemDef, 22),
      SLOT(IDTMDataControl::get_DeviceDataDef, 23),
      SLOT(IDTMDataControl::putref_DeviceDataDef, 24),
      SLOT(IDTMDataControl::SetMode, 25),
      SLOT(IDTMDataControl::Validate, 26),
      SLOT(IDTMDataControl::CanWrite, 27),
      SLOT(IDTMDataControl::IsError, 28),
      SLOT(IDTMDataControl::ErrorString, 29),
      SLOT(IDTMDataControl::SetUserValue, 30),
      SLOT(IDTMDataControl::SetDeviceValue, 31),

      SLOT(IDTMEnumeration::get_EnumDataDef, 7),
      SLOT(IDTMEnumeration::putref_EnumDataDef, 8),
      SLOT(IDTMEnumeration1::UpdateEnumString, 7),
      SLOT(IDTMControlFormatter::get_EditFormat, 7),
      SLOT(IDTMControlFormatter::put_EditFormat, 8),
      SLOT(IDtmDataControlCaption::get_Text, 7),
      SLOT(IDtmDataControlCaption::put_Text, 8),

      SLOT(IDTMStatusControl::get_Text, 7),
      SLOT(IDTMStatusControl::put_Text, 8),
      SLOT(IDTMStatusControl::get_Mode, 9),
      SLOT(IDTMStatusControl::put_Mode, 10),
      SLOT(IDTMStatusControl::get_Visible, 11),
      SLOT(IDTMStatusControl::put_Visible, 12),

      SLOT(IDtmDataSubscriptionControl::get_SubscriptionItems, 7),
      SLOT(IDtmDataSubscriptionControl::put_SubscriptionItems, 8),
      SLOT(IDtmDataSubscriptionControl::UpdateSubscriptionValues, 9),
      SLOT(IDtmDataSubscriptionControlRange::get_GaugeDataDef, 7),
      SLOT(IDtmDataSubscriptionControlRange::putref_GaugeDataDef, 8),

      SLOT(IDtmTrendControl::get_TrendDataDef, 7),
      SLOT(IDtmTrendControl::putref_TrendDataDef, 8),
      SLOT(IDtmTrendControl::get_ItemValue, 9),
      SLOT(IDtmTrendControl::put_ItemValue, 10),
      SLOT(IDtmTrendControl::get_RangeHighValue, 11),
      SLOT(IDtmTrendControl::put_RangeLowValue, 14),
      SLOT(IDtmTrendControl::get_AlertHighValue, 15),
      SLOT(IDtmTrendControl::put_AlertLowValue, 18),
      SLOT(IDtmTrendControl::get_LimitHighValue, 19),
      SLOT(IDtmTrendControl::put_LimitLowValue, 22),
      SLOT(IDtmTrendControl::get_XLabel, 23),
      SLOT(IDtmTrendControl::put_YLabel, 26),

      SLOT(IDtmWaveFormControl::get_XLabel, 7),
      SLOT(IDtmWaveFormControl::put_YLabel, 10),
      SLOT(IDtmWaveFormControl::SetXUnit, 11),
      SLOT(IDtmWaveFormControl::SetYUnit, 12),
      SLOT(IDtmWaveFormControl::SetXUpperValue, 13),
      SLOT(IDtmWaveFormControl::SetXLowerValue, 14),
      SLOT(IDtmWaveFormControl::SetXAxisValues, 15),
      SLOT(IDtmWaveFormControl::SetYAxisValues, 16),
      SLOT(IDtmWaveFormControl::DrawChart, 17),
      SLOT(IDtmWaveFormControl::get_TrendDataDef, 18),
      SLOT(IDtmWaveFormControl::putref_TrendDataDef, 19),
      SLOT(IDtmWaveFormControl::get_title, 20),
      SLOT(IDtmWaveFormControl::put_title, 21),

      SLOT(IDtmBarChartControl::get_BarOneLabel, 7),
      SLOT(IDtmBarChartControl::put_BarOneLabel, 8),
      SLOT(IDtmBarChartControl::get_BarTwoLabel, 9),
      SLOT(IDtmBarChartControl::put_BarTwoLabel, 10),
      SLOT(IDtmBarChartControl::SetYUnit, 11),
      SLOT(IDtmBarChartControl::SetLowerRange, 12),
      SLOT(IDtmBarChartControl::SetUpperRange, 13),
      SLOT(IDtmBarChartControl::SetBarValues, 14),
      SLOT(IDtmBarChartControl::DrawChart, 15),
      SLOT(IDtmBarChartControl::putref_BarChartDataDef, 17),

      SLOT(IDtmNavigation::get_Name, 7),
      SLOT(IDtmNavigation::put_Name, 8),
      SLOT(IDtmNavigation::Init, 9),
      SLOT(IDtmNavigation::Load, 10),
      SLOT(IDtmNavigation::ActivateMenu, 11),
      SLOT(IDtmNavigation::Uninitialize, 12),
  };
#undef SLOT
  // The table only collects pairs of member and expected slot; the comparison happens in this
  // call, for the whole array at once.
  test_support::ExpectSlots(rows);
}

// QueryInterface picks an interface by its identifier alone. If two interfaces shared one, a
// request for the first could be answered with a pointer to the second, and the caller would then
// use the wrong table of members. Such a duplicate arises easily when an interface declaration is
// copied, and the compiler accepts it.
TEST(ControlContractTest, IdentifiersAreDistinctFromEachOtherAndTheOtherInHouseInterfaces) {
  // The name travels with the identifier because a failing comparison of two GUIDs would not tell
  // by itself which declarations collide.
  struct Named {
    GUID id;
    const char* name;
  };
// Takes the identifier from the type's static kIID and the text from the spelling of the type, so
// the two cannot drift apart. A type without a kIID member does not compile here.
#define ID(type) Named{type::kIID, #type}
  // The list is kept by hand: a new interface is checked only after it has been added. The two
  // system interfaces take part so that no in-house interface can reuse their identifiers, and the
  // type library's identifier is held to the same rule although it names no interface.
  const Named ids[] = {
      ID(IDtmControl),
      ID(IDTMDataControl),
      ID(IDTMEnumeration),
      ID(IDTMEnumeration1),
      ID(IDTMControlFormatter),
      ID(IDtmDataControlCaption),
      ID(IDTMStatusControl),
      ID(IDtmDataSubscriptionControl),
      ID(IDtmDataSubscriptionControlRange),
      ID(IDtmTrendControl),
      ID(IDtmWaveFormControl),
      ID(IDtmBarChartControl),
      ID(IDtmNavigation),
      ID(IDtmContainerControl),
      ID(IDtmContainerControl1),
      ID(IGenericDtm),
      ID(IGenericDtm1),
      ID(IGenericDtm2),
      ID(IGenericAuditTrail),
      ID(ITypeInfoProvider),
      ID(IDtmDataExchange),
      ID(IGenericDtmExternal),
      ID(IXmlObject),
      ID(IXmlParser),
      ID(IXmlBuilder),
      ID(IDispatch),
      ID(IUnknown),
      Named{LIBID_GenericDtm, "LIBID_GenericDtm"},
  };
#undef ID
  // Compares every entry with all later ones. The 28 entries give 28 * 27 / 2 = 378 pairs.
  for (std::size_t i = 0; i < std::size(ids); ++i) {
    // Starting at i + 1 visits each pair once and keeps an entry from being compared with itself,
    // which would always count as a duplicate.
    for (std::size_t j = i + 1; j < std::size(ids); ++j) {
      // EXPECT rather than ASSERT lets the loops go on, so one run names all colliding pairs.
      EXPECT_FALSE(ids[i].id == ids[j].id) << ids[i].name << " and " << ids[j].name;
    }
  }
}

}  // namespace
