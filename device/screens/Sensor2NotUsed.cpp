/*
 * Defines a property page that is registered under its template id and attaches four group box
 * members, adding no handling of read results of its own.
 */
#include "device/screens/Sensor2NotUsed.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Sensor2NotUsed, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Sensor2NotUsed, static_cast<std::int32_t>(Sensor2NotUsed::kTemplateId))

void Sensor2NotUsed::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // Each member is bound by its own id, so the order of these four lines does not decide which box
  // gets which control.
  DDX_Control(dx, kSetupBoxId, _SetupBox);
  DDX_Control(dx, kSensorLimitsBoxId, _SensorLimitsBox);
  DDX_Control(dx, kTransmitterSensorMatchingBoxId, _TransmitterSensorMatchingBox);
  DDX_Control(dx, kMeasurementBoxId, _MeasurementBox);
}

BOOL Sensor2NotUsed::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
