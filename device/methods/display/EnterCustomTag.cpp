/*
 * Takes the custom tag from the text box and keeps it in the wizard; nothing is written to the
 * device here.
 */
#include "device/methods/display/EnterCustomTag.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/display/DisplaySteps.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace blockchoice;

IMPLEMENT_DYNCREATE(EnterCustomTag, DisplayTextPage)
DTMVARN_REGISTER_PAGE(EnterCustomTag, static_cast<std::int32_t>(DisplayTextPage::kTemplateId))

int EnterCustomTag::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("EnterCustomTag::HandleOKBtnClick");
  const std::wstring item = EntryItem();
  com::Variant tag;
  if (GetDtmControlValue(item, tag) == 0) return 0;
  // For entry 2 the variable is "tb2_custom_tag_2", the name under which display::EnteredTag looks
  // for it at the final write.
  SetWizardValue(*this, item, tag);
  ActivatePage(L"SelectCustomUnitsType");
  return 0;
}

}  // namespace dtmvarn
