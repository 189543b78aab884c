#include "device/methods/minmax/ConfigureMinMaxTrackingValue.h"

#include <stdexcept>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/minmax/MinMaxSteps.h"
#include "device/methods/reset/ResetSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ConfigureMinMaxTrackingValue, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ConfigureMinMaxTrackingValue,
                      static_cast<std::int32_t>(ConfigureMinMaxTrackingValue::kTemplateId))

BOOL ConfigureMinMaxTrackingValue::OnInitDialog() {
  // Named before the base binds the controls, so that the box is bound to the item.
  RunGuarded("ConfigureMinMaxTrackingValue::OnInitDialog", [this] {
    NameControl(*this, kMessageLabel, _Message);
    NameControl(*this, kValueBox, _ProcessItem);
  });
  DtmLib::DtmPropertyPage::OnInitDialog();
  // The label takes its text once it is bound to the DTM object.
  RunGuarded("ConfigureMinMaxTrackingValue::OnInitDialog", [this] { ShowPageMessage(*this, kMessageLabel); });
  return TRUE;
}

void ConfigureMinMaxTrackingValue::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  EnablePageButton(kOkButtonId, TRUE);
  DtmLib::DtmUIBase::ProcessReadResponse(results);
}

DtmLib::StatusCode ConfigureMinMaxTrackingValue::WriteHotItems(DtmLib::ItemResultCollection&) {
  // The page writes the chosen value itself.
  return 0;
}

int ConfigureMinMaxTrackingValue::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ConfigureMinMaxTrackingValue::HandleOKBtnClick");
  com::Variant value;
  if (GetDtmControlValue(_ProcessItem, value) == 0) return 0;
  // A refused write leaves the return to Auto registered: the abort page runs it.
  if (!WriteOrShowError(*this, _ProcessItem, value, "ConfigureMinMaxTrackingValue::HandleOKBtnClick")) return 0;
  LONG originalMode = 0;
  try {
    originalMode = GetWizardVariable(kOriginalModeVariable).GetIntValue();
  } catch (const std::runtime_error& error) {
    DTM_LOG_ERROR("ConfigureMinMaxTrackingValue::HandleOKBtnClick OrigianlMode is no number: " << error.what());
  }
  ClearAbortMethods();
  // A block found in any mode but Out of Service goes back (ReturnToAutoMode: to Auto, or to the mode it was found in).
  ActivatePage(originalMode != kModeOutOfService ? kReturnToAutoModePage : DtmLib::kMethodCompletePageName);
  return 0;
}

}  // namespace dtmvarn
