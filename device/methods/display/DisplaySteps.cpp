/*
 * Holds the steps the display pages share on their way to a finished entry. Item names come from
 * wizard variables, so one piece of code serves whichever entry was chosen; those variables must
 * be set before a step here runs. The found values are held before the first write, and the last
 * step writes the group and enables the entry.
 */
#include "device/methods/display/DisplaySteps.h"

#include "device/methods/display/ConfigureDisplayWizard.h"
#include "device/methods/generic/FoundValues.h"

namespace dtmvarn::display {

com::Variant EnteredTag(CVarnPDtmMethodPage& page) {
  // Two lookups: the first yields an item name such as "tb2_custom_tag_2", the second the text
  // stored under that name.
  com::Variant tag = page.GetWizardVariable(blockchoice::WizardText(page, kTagVariable)).GetValue();
  if (tag.vt() == VT_EMPTY) return com::Variant::Str(L"");
  return tag;
}

bool HoldEntry(CVarnPDtmMethodPage& page, const char* where) {
  using blockchoice::WizardText;
  return HoldFoundValues(page, where,
                         {WizardText(page, blockchoice::kTypeItemVariable), WizardText(page, blockchoice::kIndexItemVariable),
                          WizardText(page, blockchoice::kTagItemVariable), WizardText(page, kUnitsTypeVariable),
                          WizardText(page, kTagVariable), WizardText(page, kUnitsVariable)},
                         kPutBackPage);
}

void EnableEntry(CVarnPDtmMethodPage& page) {
  if (auto* wizard = dynamic_cast<ConfigureDisplayWizard*>(page.Wizard())) wizard->EnableDisplay();
}

void WriteEntryAndEnable(CVarnPDtmMethodPage& page, const com::Variant& unitsType, const com::Variant& units,
                         const char* failureLog) {
  DtmLib::ItemValueCollection values;
  values.Add(DtmLib::ItemValue(blockchoice::WizardText(page, kUnitsTypeVariable), unitsType.raw()));
  values.Add(DtmLib::ItemValue(blockchoice::WizardText(page, kTagVariable), EnteredTag(page).raw()));
  values.Add(DtmLib::ItemValue(blockchoice::WizardText(page, kUnitsVariable), units.raw()));
  // After a refused write the abort page has taken over, so the entry must not be enabled.
  if (!blockchoice::WriteGroupOrAbort(page, values, failureLog)) return;
  EnableEntry(page);
}

}  // namespace dtmvarn::display
