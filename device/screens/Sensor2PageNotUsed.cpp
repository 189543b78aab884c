/*
 * Defines a property page, created through MFC's runtime class and registered by template id,
 * whose own work is to attach four group boxes during data exchange.
 */
#include "device/screens/Sensor2PageNotUsed.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Sensor2PageNotUsed, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Sensor2PageNotUsed, static_cast<std::int32_t>(Sensor2PageNotUsed::kTemplateId))

void Sensor2PageNotUsed::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // Later exchanges leave an attached control alone, because DDX_Control subclasses only while the
  // member has no window handle.
  DDX_Control(dx, kSetupBoxId, _SetupBox);
  DDX_Control(dx, kSensorLimitsBoxId, _SensorLimitsBox);
  DDX_Control(dx, kTransmitterSensorMatchingBoxId, _TransmitterSensorMatchingBox);
  DDX_Control(dx, kMeasurementBoxId, _MeasurementBox);
}

BOOL Sensor2PageNotUsed::OnInitDialog() {
  // The base initialisation runs first, so anything added below it finds the base page set up.
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
