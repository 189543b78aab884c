/*
 * Defines a property page that is registered under its template id, ties four group boxes to their
 * controls and leaves reading and showing values to the base page.
 */
#include "device/screens/Sensor1PageNotUsed.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Sensor1PageNotUsed, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Sensor1PageNotUsed, static_cast<std::int32_t>(Sensor1PageNotUsed::kTemplateId))

void Sensor1PageNotUsed::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // DDX_Control subclasses the control on the first exchange, while the member has no window yet;
  // MFC throws if the template lacks the id.
  DDX_Control(dx, kSetupBoxId, _SetupBox);
  DDX_Control(dx, kSensorLimitsBoxId, _SensorLimitsBox);
  DDX_Control(dx, kTransmitterSensorMatchingBoxId, _TransmitterSensorMatchingBox);
  DDX_Control(dx, kMeasurementBoxId, _MeasurementBox);
}

BOOL Sensor1PageNotUsed::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
