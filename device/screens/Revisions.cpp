/*
 * A registered page that attaches a single group box during data exchange and otherwise relies on
 * the base page.
 */
#include "device/screens/Revisions.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Revisions, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Revisions, static_cast<std::int32_t>(Revisions::kTemplateId))

void Revisions::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kRevisionNumberBoxId, _RevisionNumberBox);
}

// Returning TRUE lets Windows set the initial focus.
BOOL Revisions::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
