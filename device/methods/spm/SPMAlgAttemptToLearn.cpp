/*
 * Starts the channel's learning with a single device write and opens the next page only when that
 * write counts as written. The item to write is not fixed here: its name comes from the wizard
 * variable "userCommand", which has to be set before this page's Next.
 */
#include "device/methods/spm/SPMAlgAttemptToLearn.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/spm/BlockChoiceSteps.h"
#include "device/methods/spm/SpmCodes.h"
#include "device/methods/spm/SpmConfigurationPutBack.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SPMAlgAttemptToLearn, DtmMethodMessage)
DTMVARN_REGISTER_PAGE(SPMAlgAttemptToLearn, static_cast<std::int32_t>(kMessagePageTemplate))

int SPMAlgAttemptToLearn::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SPMAlgAttemptToLearn::HandleOKBtnClick");
  const std::wstring item = blockchoice::WizardText(*this, L"userCommand");
  DtmLib::ItemResult written;
  const DtmLib::StatusCode status = WriteItem(item, com::Variant::Int(spm::kUserCommandLearn).raw(), written);
  // A write without a confirmed outcome also lands here, not just a refused one. The early return
  // keeps the ending note below from saying that learning goes on when that is not known.
  if (!DtmLib::IsWrittenStatus(status)) {
    DTM_LOG_ERROR("SPMAlgAttemptToLearn::HandleOKBtnClick WriteItem " << DtmLib::WStringToString(item)
                                                                      << " Failed StatusCode : " << status);
    ShowAbortErrorCode(status);
    return 0;
  }
  // A Cancel from here on leaves the channel learning; the thresholds are written only on the last page.
  NoteEndingKey(L"SPM_Learning_Kept_label", spm::kKeptTopic);
  ActivatePage(L"EnterThresholdMeanSD");
  return 0;
}

}  // namespace dtmvarn
