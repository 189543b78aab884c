#include "device/methods/spm/SpmConfigurationPutBack.h"

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/spm/BlockChoiceSteps.h"
#include "device/methods/spm/SpmCodes.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SpmConfigurationPutBack, FoundValuesPutBack)
DTMVARN_REGISTER_PAGE(SpmConfigurationPutBack, static_cast<std::int32_t>(kMessagePageTemplate))

namespace spm {

bool HoldFoundConfiguration(CVarnPDtmMethodPage& page) {
  // Held in this order, they go back the other way round: the channel's
  // items first, then monitoring on/off, so that monitoring starts again only
  // on the channel as it was.
  if (!HoldFoundValues(page, "SelectBlockTagToBeMonitored",
                       {kActiveItem, blockchoice::WizardText(page, blockchoice::kTagItemVariable),
                        blockchoice::WizardText(page, blockchoice::kIndexItemVariable),
                        blockchoice::WizardText(page, blockchoice::kTypeItemVariable)},
                       kPutBackPage))
    return false;
  // Whether monitoring was on before the method first switched it off (the
  // value just held, a later block choice finds it off).
  if (page.GetWizardVariable(kActiveFoundVariable).GetValue().vt() == VT_EMPTY) {
    if (DtmLib::DtmMethodWizard* wizard = page.Wizard()) {
      DtmLib::ItemValueResult found;
      LONG active = 0;
      if (ReadLogged(*wizard, "SelectBlockTagToBeMonitored", kActiveItem, found) &&
          blockchoice::IntOfValue(found, active))
        SetIntVariable(page, kActiveFoundVariable, active);
    }
  }
  return true;
}

std::wstring PutBackFoundConfiguration(CVarnPDtmMethodPage& page) {
  FoundValues* found = FoundValuesOf(page);
  DtmLib::DtmMethodWizard* wizard = page.Wizard();
  if (found == nullptr || wizard == nullptr) return std::wstring();
  found->PutBack(*wizard, "SpmConfigurationPutBack");
  return NotPutBackText(*wizard, found->NotPutBack());
}

void ForgetFoundConfiguration(CVarnPDtmMethodPage& page) { ForgetFoundValues(page, kPutBackPage); }

}  // namespace spm

}  // namespace dtmvarn
