/*
 * Registers the page under its template id and ties three group box members to the template's
 * controls during data exchange. Opening, reading and writing run through the base page.
 */
#include "device/screens/ClassicView.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ClassicView, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(ClassicView, static_cast<std::int32_t>(ClassicView::kTemplateId))

void ClassicView::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kViewAllParametersBoxId, _ViewAllParametersBox);
  DDX_Control(dx, kModeSummaryBoxId, _ModeSummaryBox);
  DDX_Control(dx, kProcessorRestartRestoreDefaultsBoxId, _ProcessorRestartRestoreDefaultsBox);
}

BOOL ClassicView::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  // TRUE leaves the initial focus to the dialog.
  return TRUE;
}

}  // namespace dtmvarn
