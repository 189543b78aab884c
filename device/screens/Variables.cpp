/*
 * Registers the variables page under its template id and ties its four group boxes to their
 * controls during data exchange; the remaining work is left to the base page.
 */
#include "device/screens/Variables.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Variables, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Variables, static_cast<std::int32_t>(Variables::kTemplateId))

void Variables::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kSensor1BoxId, _Sensor1Box);
  DDX_Control(dx, kSensor2BoxId, _Sensor2Box);
  DDX_Control(dx, kDifferentialBoxId, _DifferentialBox);
  DDX_Control(dx, kTerminalBoxId, _TerminalBox);
}

BOOL Variables::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
