#include "device/methods/reset/SelectMRTypeone.h"

#include <stdexcept>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/reset/ResetSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SelectMRTypeone, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(SelectMRTypeone, static_cast<std::int32_t>(SelectMRTypeone::kTemplateId))

BOOL SelectMRTypeone::OnInitDialog() {
  CVarnPDtmMethodPage::OnInitDialog();
  RunGuarded("SelectMRTypeone::OnInitDialog", [this] {
    ShowPageMessage(*this, kMessageLabel);
    EnablePageButton(kOkButtonId, TRUE);
    EnablePageButton(kCancelButtonId, TRUE);
  });
  return TRUE;
}

int SelectMRTypeone::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectMRTypeone::HandleOKBtnClick");
  LONG resetValue = 0;
  try {
    resetValue = GetWizardVariable(kResetValueVariable).GetIntValue();
  } catch (const std::runtime_error& error) {
    DTM_LOG_ERROR("SelectMRTypeone::HandleOKBtnClick ResetVal is no number: " << error.what());
    return 0;
  }
  const BYTE lowByte = static_cast<BYTE>(resetValue & 0xFF);
  // After the confirmed reset the method goes on as after any other type:
  // the page is left, so that a second Next cannot send the reset again.
  if (WriteOrShowError(*this, kRestartItem, com::Variant::UI1(lowByte), "SelectMRTypeone::HandleOKBtnClick")) {
    NoteResetSent(*this, lowByte);
    ActivatePage(kSendingResetRequestPage);
  }
  return 0;
}

}  // namespace dtmvarn
