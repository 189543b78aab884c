/*
 * Finds out on Next which mode the block is in, stores it for the later pages and chooses the
 * following page from it. The read, the conversion to a number, the wizard variable and the page
 * change run in that order, so the variable is in place before ConfigureMinMaxTrackingValue looks
 * it up. When the read or the conversion fails, the method turns to the abort page and stores no
 * mode.
 */
#include "device/methods/minmax/ConfigureMinMaxTracking.h"

#include <stdexcept>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/generic/FoundModes.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/minmax/MinMaxSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ConfigureMinMaxTracking, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ConfigureMinMaxTracking, static_cast<std::int32_t>(ConfigureMinMaxTracking::kTemplateId))

BOOL ConfigureMinMaxTracking::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("ConfigureMinMaxTracking::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return result;
}

int ConfigureMinMaxTracking::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ConfigureMinMaxTracking::HandleOKBtnClick");
  if (_ProcessItem.empty()) {
    DTM_LOG_ERROR("ConfigureMinMaxTracking OnInitDialog _ProcessItem Null");
    return 1;
  }
  std::wstring item = _ProcessItem;
  DtmLib::ItemValueResult result;
  const DtmLib::StatusCode requestStatus = ReadItem(item, result);
  // A failure of the request itself takes precedence. Otherwise the item's own status decides,
  // since a request can be answered while its item failed.
  const DtmLib::StatusCode status = DtmLib::IsFailedStatus(requestStatus) ? requestStatus : result.GetStatus();
  LONG mode = 0;
  bool failed = DtmLib::IsFailedStatus(status);
  if (!failed) {
    try {
      mode = result.GetIntValue();
    } catch (const std::runtime_error&) {
      failed = true;
    }
  }
  if (failed) {
    DTM_LOG_ERROR("ConfigureMinMaxTracking::HandleOKBtnClick ReadItem Failed StatusCode : " << status);
    // A value that does not convert sets failed while status holds no failure, so kGeneralFailure
    // is shown in its place.
    ShowAbortErrorCode(DtmLib::IsFailedStatus(status) ? status : DtmLib::Status::kGeneralFailure);
    return 0;
  }
  SetWizardVariable(DtmLib::ItemValue(kOriginalModeVariable, com::Variant::Int(mode).raw()));
  if (DtmLib::DtmMethodWizard* wizard = Wizard()) NoteTransducerModeFound(*wizard, mode);
  ActivatePage(mode == kModeOutOfService ? kConfigureMinMaxTrackingValuePage : kGoOosMethodPage);
  return 0;
}

}  // namespace dtmvarn
