/*
 * Finishes the SPM set-up: it stores the configuration, switches monitoring on and prepares the
 * text of the learning page. The steps depend on each other, and each failed one returns before
 * the next. The cycle travels from a wizard variable to the device and back, so the message shows
 * what the device holds and not what was requested.
 */
#include "device/methods/spm/AfteSPMLlearnsProcess.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/spm/BlockChoiceSteps.h"
#include "device/methods/spm/SpmCodes.h"
#include "device/methods/spm/SpmConfigurationPutBack.h"
#include "device/pages/PageRegistry.h"
#include "platform/text/checked_format.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(AfteSPMLlearnsProcess, MethodComboBoxPage)
DTMVARN_REGISTER_PAGE(AfteSPMLlearnsProcess, static_cast<std::int32_t>(MethodComboBoxPage::kTemplateId))

namespace {

constexpr wchar_t kSpmCycleItem[] = L"tb3_spm_monitoring_cycle";
constexpr wchar_t kSpmBypassItem[] = L"tb3_spm_bypass_verification";
constexpr wchar_t kSpmLearnPage[] = L"SPMAlgAttemptToLearn";

}  // namespace

int AfteSPMLlearnsProcess::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("AfteSPMLlearnsProcess::HandleOKBtnClick");
  com::Variant choice = com::Variant::Int(0);
  // A return of 0 means there is no choice to use; the click then ends with nothing written.
  if (GetDtmControlValue(_ProcessItem, choice) == 0) return 0;
  // The wizard variable carries the same name as the device item, so one constant serves the
  // variable, the write and the read-back.
  const LONG cycle = blockchoice::WizardInt(*this, kSpmCycleItem);
  DtmLib::ItemValueCollection values;
  values.Add(DtmLib::ItemValue(kSpmBypassItem, choice.raw()));
  values.Add(DtmLib::ItemValue(kSpmCycleItem, com::Variant::Uint(static_cast<UINT>(cycle)).raw()));
  if (!blockchoice::WriteGroupOrAbort(*this, values, "AfteSPMLlearnsProcess::HandleOKBtnClick WriteItems Failed"))
    return 0;
  DtmLib::ItemResult written;
  // Monitoring is switched on in a request of its own after the group write succeeded, so a
  // refused configuration leaves this item unwritten.
  const DtmLib::StatusCode activeStatus = WriteItem(spm::kActiveItem, com::Variant::Int(spm::kSpmOn).raw(), written);
  if (!DtmLib::IsWrittenStatus(activeStatus)) {
    DTM_LOG_ERROR("AfteSPMLlearnsProcess::HandleOKBtnClick WriteItem tb3_spm_active Failed StatusCode : "
                  << activeStatus);
    ShowAbortErrorCode(activeStatus);
    return 0;
  }
  // Monitoring runs again with the configuration the user confirmed: it stays.
  spm::ForgetFoundConfiguration(*this);
  NoteEndingKey(L"SPM_On_Kept_label", spm::kKeptTopic);
  std::wstring cycleItem = kSpmCycleItem;
  DtmLib::ItemValueResult readBack;
  const DtmLib::StatusCode readStatus = ReadItem(cycleItem, readBack);
  // A negative status of the request itself takes precedence; otherwise the status stored with the
  // value decides.
  const DtmLib::StatusCode status = readStatus < 0 ? readStatus : readBack.GetStatus();
  if (DtmLib::IsFailedStatus(status)) {
    DTM_LOG_ERROR("AfteSPMLlearnsProcess::HandleOKBtnClick ReadItem Failed");
    ShowAbortErrorCode(status);
    return 0;
  }
  LONG cycleRead = 0;
  // The outcome is ignored on purpose of display: a value that is no integer leaves 0, and the
  // message then shows 0.
  blockchoice::IntOfValue(readBack, cycleRead);
  // "On again" only where monitoring was on before the method switched it off.
  const bool foundOff = GetWizardVariable(spm::kActiveFoundVariable).GetValue().vt() != VT_EMPTY &&
                        blockchoice::WizardInt(*this, spm::kActiveFoundVariable) != spm::kSpmOn;
  // A variable that was never set counts as "not found off". Found 255 or nothing gives the plain
  // label, found 0 gives the "Switched_On" one.
  const std::wstring text = platform::text::CheckedFormat(
      GetLocalizedString(foundOff ? L"SPMAlgAttemptToLearn_Switched_On_label" : L"SPMAlgAttemptToLearn_label"),
      {std::int64_t{cycleRead}});
  // The text is set before the activation, so that it is in place when the page appears.
  SetPageText(*this, kSpmLearnPage, text);
  ActivatePage(kSpmLearnPage);
  return 0;
}

}  // namespace dtmvarn
