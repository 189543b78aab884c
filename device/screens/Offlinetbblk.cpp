/*
 * A registered page with no controls of its own to attach; it only adds a trace entry around the
 * base initialisation.
 */
#include "device/screens/Offlinetbblk.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Offlinetbblk, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Offlinetbblk, static_cast<std::int32_t>(Offlinetbblk::kTemplateId))

BOOL Offlinetbblk::OnInitDialog() {
  DtmLib::BlockEntryLog trace("Offlinetbblk::OnInitDialog");
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
