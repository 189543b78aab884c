/*
 * A registered page that leaves initialisation to the base class and attaches no controls of its
 * own.
 */
#include "device/screens/ResetRestore.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ResetRestore, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(ResetRestore, static_cast<std::int32_t>(ResetRestore::kTemplateId))

BOOL ResetRestore::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
