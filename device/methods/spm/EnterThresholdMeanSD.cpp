/*
 * Chooses the next page from the channel number held in the wizard.
 */
#include "device/methods/spm/EnterThresholdMeanSD.h"

#include "device/methods/spm/BlockChoiceSteps.h"
#include "device/methods/spm/SpmCodes.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(EnterThresholdMeanSD, DtmMethodMessage)
DTMVARN_REGISTER_PAGE(EnterThresholdMeanSD, static_cast<std::int32_t>(kMessagePageTemplate))

int EnterThresholdMeanSD::HandleOKBtnClick() {
  const LONG channel = blockchoice::WizardInt(*this, blockchoice::kChannel);
  // Channel 3 gives "EnterThresholdMeanForSPM3"; 0, 5 or a negative number takes the exit page, so
  // no page name outside 1 to 4 is built.
  ActivatePage(channel >= 1 && channel <= 4 ? L"EnterThresholdMeanForSPM" + std::to_wstring(channel)
                                            : std::wstring(spm::kExitGuidedSetupPage));
  return 0;
}

}  // namespace dtmvarn
