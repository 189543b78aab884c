/*
 * Constructs the three gauge controls and lists creators for the seven chart controls by class
 * name. Each gauge constructor passes its class id and event interface id to the COM base and its
 * GaugeKind on to GaugeCore. The list pairs each name with a creation function, so a control can
 * be made from its name.
 */
#include "controls/charts/GaugeControls.h"

#include "controls/charts/MultiTrendControl.h"
#include "controls/charts/TrendControls.h"
#include "controls/charts/WaveFormControl.h"
#include "controls/library/ControlClasses.h"

namespace controls {

DTMDataGuageControl::DTMDataGuageControl()
    : MeterGaugeObject(DtmControls::CLSID_DTMDataGuageControl, kEventsIID, GaugeKind::Gauge) {}

DTMDataAngularGuage::DTMDataAngularGuage()
    : MeterGaugeObject(DtmControls::CLSID_DTMDataAngularGuage, kEventsIID, GaugeKind::Angular) {}

DTMDynamicGuageControl::DTMDynamicGuageControl()
    : GaugeObject(DtmControls::CLSID_DTMDynamicGuageControl, kEventsIID, GaugeKind::Dynamic) {}

std::span<const EntryControlCreator> ChartControlCreators() {
  // Static storage keeps the array alive after the call; the span returned below merely points
  // into it.
  static const EntryControlCreator creators[] = {
      {L"DTMDataGuageControl", &DtmControls::CreateUserControl<DTMDataGuageControl>},
      {L"DTMDataAngularGuage", &DtmControls::CreateUserControl<DTMDataAngularGuage>},
      {L"DTMDynamicGuageControl", &DtmControls::CreateUserControl<DTMDynamicGuageControl>},
      {L"DTMMultiTrendControl", &DtmControls::CreateUserControl<DTMMultiTrendControl>},
      {L"DTMDataTrendControl", &DtmControls::CreateUserControl<DTMDataTrendControl>},
      {L"DTMDynamicTrendControl", &DtmControls::CreateUserControl<DTMDynamicTrendControl>},
      {L"DTMWaveFormControl", &DtmControls::CreateUserControl<DTMWaveFormControl>},
  };
  return creators;
}

}  // namespace controls
