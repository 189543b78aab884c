/*
 * A registered page that attaches four group boxes by name and adds no handling of read responses.
 */
#include "device/screens/Sensor1NotUsed.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Sensor1NotUsed, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Sensor1NotUsed, static_cast<std::int32_t>(Sensor1NotUsed::kTemplateId))

void Sensor1NotUsed::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // Ids 7126 to 7129 are also used by Sensor1; control ids need to be unique only within one
  // template.
  DDX_Control(dx, kSetupBoxId, _SetupBox);
  DDX_Control(dx, kSensorLimitsBoxId, _SensorLimitsBox);
  DDX_Control(dx, kTransmitterSensorMatchingBoxId, _TransmitterSensorMatchingBox);
  DDX_Control(dx, kMeasurementBoxId, _MeasurementBox);
}

BOOL Sensor1NotUsed::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
