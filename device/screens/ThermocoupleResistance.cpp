/*
 * Implements two property pages, one per sensor, from a single macro body. For each read response
 * a page first puts the device's baseline into the baseline box's item, then rewrites the results,
 * and last passes them to the base page. The last good baseline stays in the page between
 * responses.
 */
#include "device/screens/ThermocoupleResistance.h"

#include "CoreLib/DtmLib/StatusCode.h"
#include "device/pages/PageRegistry.h"
#include "device/screens/ChoiceWatches.h"
#include "device/screens/TrendRewrites.h"

namespace dtmvarn {

namespace {

// The baseline box shows the baseline the diagnostic uses, as the device
// reports it (before the chart's rewrite): the last good baseline read goes
// into the box's item whenever the box is read.
void ShowDeviceBaseline(DtmLib::ItemValueResultCollection& results, const TcResistanceItems& items,
                        com::Variant& deviceBaseline) {
  // Only a good read replaces the remembered baseline, so a failed or absent one leaves the
  // earlier value in use.
  if (const DtmLib::ItemValueResult* baseline = results.Find(items.baseline);
      baseline != nullptr && DtmLib::IsGoodStatus(baseline->GetStatus())) {
    deviceBaseline = baseline->GetValue();
  }
  // The box has its own item, named after the baseline item with _new added.
  const std::wstring shown = std::wstring(items.baseline) + L"_new";
  // Nothing is changed until a baseline is known, or when this response does not include the box's
  // item. If one response brings a good baseline of 12.5 and the next holds only the box's item,
  // the box still gets 12.5.
  if (deviceBaseline.vt() == VT_EMPTY || results.Find(shown) == nullptr) return;
  // The old entry goes first so that the name does not end up with two results; the new one
  // carries success whatever status the box's own read had.
  results.Remove(shown);
  results.Add(DtmLib::ItemValueResult(shown, deviceBaseline.raw(), DtmLib::Status::kSuccess));
}

}  // namespace

// The baseline must be taken before RewriteTcResistance changes the results, and both must run
// before the base call shows them.
#define DTMVARN_TC_RESISTANCE_BODY(Class, items)                                  \
  IMPLEMENT_DYNCREATE(Class, CVarnDtmPropertyPage)                                \
  DTMVARN_REGISTER_PAGE(Class, static_cast<std::int32_t>(Class::kTemplateId))     \
  void Class::DoDataExchange(CDataExchange* dx) {                                 \
    CVarnDtmPropertyPage::DoDataExchange(dx);                                     \
    ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);                            \
  }                                                                               \
  BOOL Class::OnInitDialog() {                                                    \
    CVarnDtmPropertyPage::OnInitDialog();                                         \
    return TRUE;                                                                  \
  }                                                                               \
  void Class::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {   \
    ShowDeviceBaseline(results, items, _DeviceBaseline);                          \
    RewriteTcResistance(results, items);                                          \
    CVarnDtmPropertyPage::ProcessReadResponse(results);                           \
  }

// Each page passes its own item set and keeps its own _DeviceBaseline, so the two sensors'
// baselines do not mix.
DTMVARN_TC_RESISTANCE_BODY(Sensor1TC, kTcResistanceSensor1)
DTMVARN_TC_RESISTANCE_BODY(Sensor2TC, kTcResistanceSensor2)

#undef DTMVARN_TC_RESISTANCE_BODY

}  // namespace dtmvarn
