/*
 * Defines a property page that is registered under its template id and attaches one group box.
 */
#include "device/screens/StatisticalProcessMonitor.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(StatisticalProcessMonitor, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(StatisticalProcessMonitor, static_cast<std::int32_t>(StatisticalProcessMonitor::kTemplateId))

void StatisticalProcessMonitor::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // The member must live as long as the control's window, because subclassing routes the window's
  // messages through this object.
  DDX_Control(dx, kConfigureAllMonitorBoxId, _ConfigureAllMonitorBox);
}

BOOL StatisticalProcessMonitor::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
