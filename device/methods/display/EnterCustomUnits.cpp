/*
 * Ends the custom units path: takes the units from the box, fetches the units type stored by the
 * previous page and hands both to the shared final write, which adds the tag.
 */
#include "device/methods/display/EnterCustomUnits.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/display/DisplaySteps.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace blockchoice;

IMPLEMENT_DYNCREATE(EnterCustomUnits, DisplayTextPage)
DTMVARN_REGISTER_PAGE(EnterCustomUnits, static_cast<std::int32_t>(DisplayTextPage::kTemplateId))

int EnterCustomUnits::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("EnterCustomUnits::HandleOKBtnClick");
  com::Variant units;
  if (GetDtmControlValue(EntryItem(), units) == 0) return 0;
  com::Variant unitsType = GetWizardVariable(WizardText(*this, display::kUnitsTypeVariable)).GetValue();
  // The item is written as one byte; a stored value that cannot convert becomes 2, the type that
  // leads here.
  if (FAILED(unitsType.ChangeType(VT_UI1))) unitsType = com::Variant::UI1(static_cast<BYTE>(display::kUnitsTypeCustom));
  display::WriteEntryAndEnable(*this, unitsType, units, "EnterCustomUnits::HandleOKBtnClick WriteItems Failed");
  return 0;
}

}  // namespace dtmvarn
