/*
 * Takes the user from the monitoring cycle to the channel's last threshold and turns the entries
 * into device writes. The entry pages share one Next handler, which converts the typed value,
 * checks it against the limits of the page's Rule and hands it to TakeValue. Early entries are
 * kept only as wizard variables: AfteSPMLlearnsProcess later writes the cycle, and
 * HighVariationPage writes the mean and low dynamics along with its own value. The pages therefore
 * depend on their order, because a writing page reads variables that earlier pages have filled.
 */
#include "device/methods/spm/SpmLearningPages.h"

#include <limits>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/spm/BlockChoiceSteps.h"
#include "device/methods/spm/SpmCodes.h"
#include "device/pages/PageRegistry.h"
#include "platform/text/checked_format.h"

namespace dtmvarn {

using namespace blockchoice;

IMPLEMENT_DYNAMIC(SpmEntryPage, MethodTextBoxNoUnit)
IMPLEMENT_DYNCREATE(EnterMonitoringCycleForSPM, SpmEntryPage)
IMPLEMENT_DYNCREATE(EnterThresholdMeanForSPM, SpmEntryPage)
IMPLEMENT_DYNCREATE(EnterLowDynamicsForSPM, SpmEntryPage)
IMPLEMENT_DYNAMIC(HighVariationPage, SpmEntryPage)
IMPLEMENT_DYNCREATE(EnterThresholdHighVariationForSPM1, HighVariationPage)
IMPLEMENT_DYNCREATE(EnterThresholdHighVariationForSPM2, HighVariationPage)
IMPLEMENT_DYNCREATE(EnterThresholdHighVariationForSPM3, HighVariationPage)
IMPLEMENT_DYNCREATE(EnterThresholdHighVariationForSPM4, HighVariationPage)
IMPLEMENT_DYNCREATE(AfteSPMLlearnsProcess, MethodComboBoxPage)
IMPLEMENT_DYNCREATE(SPMAlgAttemptToLearn, DtmMethodMessage)
IMPLEMENT_DYNCREATE(EnterThresholdMeanSD, DtmMethodMessage)

DTMVARN_REGISTER_PAGE(EnterMonitoringCycleForSPM, static_cast<std::int32_t>(MethodTextBoxNoUnit::kTemplateId))
DTMVARN_REGISTER_PAGE(EnterThresholdMeanForSPM, static_cast<std::int32_t>(MethodTextBoxNoUnit::kTemplateId))
DTMVARN_REGISTER_PAGE(EnterLowDynamicsForSPM, static_cast<std::int32_t>(MethodTextBoxNoUnit::kTemplateId))
DTMVARN_REGISTER_PAGE(EnterThresholdHighVariationForSPM1, static_cast<std::int32_t>(MethodTextBoxNoUnit::kTemplateId))
DTMVARN_REGISTER_PAGE(EnterThresholdHighVariationForSPM2, static_cast<std::int32_t>(MethodTextBoxNoUnit::kTemplateId))
DTMVARN_REGISTER_PAGE(EnterThresholdHighVariationForSPM3, static_cast<std::int32_t>(MethodTextBoxNoUnit::kTemplateId))
DTMVARN_REGISTER_PAGE(EnterThresholdHighVariationForSPM4, static_cast<std::int32_t>(MethodTextBoxNoUnit::kTemplateId))
DTMVARN_REGISTER_PAGE(AfteSPMLlearnsProcess, static_cast<std::int32_t>(MethodComboBoxPage::kTemplateId))
DTMVARN_REGISTER_PAGE(SPMAlgAttemptToLearn, static_cast<std::int32_t>(kMessagePageTemplate))
DTMVARN_REGISTER_PAGE(EnterThresholdMeanSD, static_cast<std::int32_t>(kMessagePageTemplate))

namespace {

// As an upper limit, infinity lets through every number from the lower limit up, while the
// comparison in HandleOKBtnClick still turns away NaN.
constexpr double kSpmNoLimit = std::numeric_limits<double>::infinity();
constexpr wchar_t kSpmCycleItem[] = L"tb3_spm_monitoring_cycle";
constexpr wchar_t kSpmBypassItem[] = L"tb3_spm_bypass_verification";
constexpr wchar_t kSpmSwitchItem[] = L"tb3_spm_active";
constexpr wchar_t kSpmLearnPage[] = L"SPMAlgAttemptToLearn";
constexpr wchar_t kSpmExitPage[] = L"ExitGuidedSetup";

// ThresholdItem(2, L"mean_lim") gives "tb3_spm2_mean_lim". The result also serves as a wizard
// variable name, so it has to equal the _ProcessItem under which the earlier page stored its
// entry.
std::wstring ThresholdItem(int channel, const wchar_t* kind) {
  return L"tb3_spm" + std::to_wstring(channel) + L"_" + kind;
}

}  // namespace

// ---- the entry pages ----

BOOL SpmEntryPage::OnSetActive() {
  RunGuarded("SpmEntryPage::OnSetActive", [this] { SetDefaultUnitLabel(); });
  return MethodTextBoxNoUnit::OnSetActive();
}

void SpmEntryPage::SetDefaultUnitLabel() {
  // A configured unit item takes precedence; the page's fixed text is only the fallback.
  if (_UnitItem.empty()) NameControl(*this, kUnitLabel, UnitText());
}

// Every path returns 0, so the page is left only through ActivatePage. An entry that cannot be
// converted keeps the page open with a warning, while a number outside the limits opens the rule's
// invalid-entry page.
int SpmEntryPage::HandleOKBtnClick() {
  const Rule rule = GetRule();
  DtmLib::BlockEntryLog trace(rule.name);
  com::Variant value = com::Variant::Int(0);
  GetDtmControlValue(_ProcessItem, value);
  if (FAILED(value.ChangeType(rule.type))) {
    ShowValidDataWarning(kEntryBox);
    return 0;
  }
  // The union member read has to match the type that ChangeType has just produced. A double holds
  // each 32-bit unsigned and each float value exactly, so the comparison adds no rounding of its
  // own.
  const double number = rule.type == VT_UI4 ? static_cast<double>(value.raw().ulVal)
                                            : static_cast<double>(value.raw().fltVal);
  // A value that is no number is outside every range.
  if (!(number >= rule.low && number <= rule.high)) {
    // On channel 3 a mean of -1 opens "InValidParemeterMeanSPM3". The cycle rule has perChannel
    // false, so its page name is used without a number.
    std::wstring invalidPage = rule.invalidPage;
    if (rule.perChannel) invalidPage += std::to_wstring(WizardInt(*this, kChannel));
    ActivatePage(invalidPage);
    return 0;
  }
  TakeValue(value);
  return 0;
}

// Nothing reaches the device here. The value waits under the item's name until a later page
// collects it for a group write.
void SpmEntryPage::TakeValue(const com::Variant& value) {
  SetWizardValue(*this, _ProcessItem, value);
  ActivatePage(_NextPage);
}

// Both limits are accepted: 5 and 1440 pass, 4 and 1441 open "InValidParemeter".
SpmEntryPage::Rule EnterMonitoringCycleForSPM::GetRule() const {
  return {VT_UI4, 5, 1440, L"InValidParemeter", false, "EnterMonitoringCycleForSPM::HandleOKBtnClick"};
}

// Unlike the default, this goes to a fixed page and not to the configured _NextPage. The variable
// stored here is the one AfteSPMLlearnsProcess reads as the cycle, provided _ProcessItem is
// "tb3_spm_monitoring_cycle".
void EnterMonitoringCycleForSPM::TakeValue(const com::Variant& value) {
  SetWizardValue(*this, _ProcessItem, com::Variant::Uint(value.raw().ulVal));
  ActivatePage(L"AfteSPMLlearnsProcess");
}

// Zero is accepted and there is no upper limit.
SpmEntryPage::Rule EnterThresholdMeanForSPM::GetRule() const {
  return {VT_R4, 0, kSpmNoLimit, L"InValidParemeterMeanSPM", true, "EnterThresholdMeanForSPM::HandleOKBtnClick"};
}

// The threshold is zero or negative: -99 and 0 pass, -100 and 1 do not.
SpmEntryPage::Rule EnterLowDynamicsForSPM::GetRule() const {
  return {VT_R4, -99, 0, L"InValidParemeterMeanLowDynamicsSPM", true, "EnterLowDynamicsForSPM::HandleOKBtnClick"};
}

SpmEntryPage::Rule HighVariationPage::GetRule() const {
  return {VT_R4, 0, kSpmNoLimit, L"InValidParemeterHighVariationSPM", true, "EnterThresholdHighVariationForSPM::HandleOKBtnClick"};
}

// Sends the channel's three thresholds in one group. Only the high variation comes from this page;
// the other two are read from the variables of the mean and low dynamics pages, so those must have
// been passed first. The exit page opens only after the group write has succeeded.
void HighVariationPage::TakeValue(const com::Variant& value) {
  const std::wstring meanItem = ThresholdItem(_Channel, L"mean_lim");
  const std::wstring lowDynamicsItem = ThresholdItem(_Channel, L"low_dynamics_lim");
  DtmLib::ItemValueCollection values;
  values.Add(DtmLib::ItemValue(meanItem, com::Variant::R4(WizardFloat(*this, meanItem)).raw()));
  values.Add(DtmLib::ItemValue(lowDynamicsItem, com::Variant::R4(WizardFloat(*this, lowDynamicsItem)).raw()));
  values.Add(DtmLib::ItemValue(ThresholdItem(_Channel, L"high_variation_lim"), com::Variant::R4(value.raw().fltVal).raw()));
  if (!WriteGroupOrAbort(*this, values, "EnterThresholdHighVariationForSPM::HandleOKBtnClick WriteItems Failed")) return;
  ActivatePage(kSpmExitPage);
}

// ---- AfteSPMLlearnsProcess ----

int AfteSPMLlearnsProcess::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("AfteSPMLlearnsProcess::HandleOKBtnClick");
  com::Variant choice = com::Variant::Int(0);
  // A zero return means there is no choice to write, so the page stays and the device is
  // untouched.
  if (GetDtmControlValue(_ProcessItem, choice) == 0) return 0;
  const LONG cycle = WizardInt(*this, kSpmCycleItem);
  DtmLib::ItemValueCollection values;
  values.Add(DtmLib::ItemValue(kSpmBypassItem, choice.raw()));
  values.Add(DtmLib::ItemValue(kSpmCycleItem, com::Variant::Uint(static_cast<UINT>(cycle)).raw()));
  // The bypass choice and the cycle go out before SPM is switched on. If this write fails, the
  // switch below is not reached.
  if (!WriteGroupOrAbort(*this, values, "AfteSPMLlearnsProcess::HandleOKBtnClick WriteItems Failed")) return 0;
  DtmLib::ItemResult written;
  // This turns SPM on again after SelectBlockTagToBeMonitored turned it off for the change of
  // block.
  const DtmLib::StatusCode activeStatus = WriteItem(kSpmSwitchItem, com::Variant::Int(spm::kSpmOn).raw(), written);
  if (DtmLib::IsFailedStatus(activeStatus)) {
    DTM_LOG_ERROR("AfteSPMLlearnsProcess::HandleOKBtnClick WriteItem tb3_spm_active Failed StatusCode : "
                  << activeStatus);
    ShowAbortErrorCode(activeStatus);
    return 0;
  }
  std::wstring cycleItem = kSpmCycleItem;
  DtmLib::ItemValueResult readBack;
  const DtmLib::StatusCode readStatus = ReadItem(cycleItem, readBack);
  // A read can fail as a request or for the item alone. A negative request status wins, since the
  // item's own status means something only once the request got through.
  const DtmLib::StatusCode status = readStatus < 0 ? readStatus : readBack.GetStatus();
  if (DtmLib::IsFailedStatus(status)) {
    DTM_LOG_ERROR("AfteSPMLlearnsProcess::HandleOKBtnClick ReadItem Failed");
    ShowAbortErrorCode(status);
    return 0;
  }
  // The message shows the cycle as the device reports it, not the one the user typed.
  LONG cycleRead = 0;
  IntOfValue(readBack, cycleRead);
  const std::wstring text = platform::text::CheckedFormat(GetLocalizedString(L"SPMAlgAttemptToLearn_label"),
                                                          {std::int64_t{cycleRead}});
  // The text is set before the page is activated, so that it is in place when the page appears.
  SetPageText(*this, kSpmLearnPage, text);
  ActivatePage(kSpmLearnPage);
  return 0;
}

// ---- SPMAlgAttemptToLearn ----

int SPMAlgAttemptToLearn::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SPMAlgAttemptToLearn::HandleOKBtnClick");
  // SelectTheSPMToBeConfigured stored this item name for the chosen channel, which lets one page
  // start the learning of any of the four.
  const std::wstring item = WizardText(*this, L"userCommand");
  DtmLib::ItemResult written;
  const DtmLib::StatusCode status = WriteItem(item, com::Variant::Int(spm::kUserCommandLearn).raw(), written);
  // A refused learn command ends in the abort display, so the threshold pages open only after the
  // command was written.
  if (status < 0) {
    DTM_LOG_ERROR("SPMAlgAttemptToLearn::HandleOKBtnClick WriteItem " << DtmLib::WStringToString(item)
                                                                      << " Failed StatusCode : " << status);
    ShowAbortErrorCode(status);
    return 0;
  }
  ActivatePage(L"EnterThresholdMeanSD");
  return 0;
}

// ---- EnterThresholdMeanSD ----

int EnterThresholdMeanSD::HandleOKBtnClick() {
  const LONG channel = WizardInt(*this, kChannel);
  // Channel 2 opens "EnterThresholdMeanForSPM2". A number outside 1 to 4 has no mean page, so the
  // set-up goes straight to its exit page.
  ActivatePage(channel >= 1 && channel <= 4 ? L"EnterThresholdMeanForSPM" + std::to_wstring(channel)
                                            : std::wstring(kSpmExitPage));
  return 0;
}

}  // namespace dtmvarn
