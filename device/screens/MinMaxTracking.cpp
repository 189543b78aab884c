/*
 * A registered property page that adds only the binding of its four group boxes to the base page's
 * behaviour.
 */
#include "device/screens/MinMaxTracking.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(MinMaxTracking, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(MinMaxTracking, static_cast<std::int32_t>(MinMaxTracking::kTemplateId))

void MinMaxTracking::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // The ids are not consecutive (7138, 7139, 7142, 2106), so each box is paired by name.
  DDX_Control(dx, kSensor1BoxId, _Sensor1Box);
  DDX_Control(dx, kSensor2BoxId, _Sensor2Box);
  DDX_Control(dx, kDifferentialBoxId, _DifferentialBox);
  DDX_Control(dx, kTerminalTemperatureBoxId, _TerminalTemperatureBox);
}

BOOL MinMaxTracking::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
