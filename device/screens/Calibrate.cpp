/*
 * Registers the page under its template id and attaches its two group box members to the
 * template's controls; the base page does the rest.
 */
#include "device/screens/Calibrate.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Calibrate, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Calibrate, static_cast<std::int32_t>(Calibrate::kTemplateId))

void Calibrate::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kSensorCalibrationBoxId, _SensorCalibrationBox);
  DDX_Control(dx, kSensorCalibrationInformationBoxId, _SensorCalibrationInformationBox);
}

BOOL Calibrate::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  // TRUE leaves the initial focus to the dialog.
  return TRUE;
}

}  // namespace dtmvarn
