/*
 * Opens the SPM set-up and leads through the choice of channel, the choice of block and the
 * question about a running algorithm. The channel page stores the channel's item names as wizard
 * variables, and the later steps address the device through them. The block page first holds the
 * configuration it finds, then switches SPM off and writes the block type; that order is what
 * makes putting back possible. CheckAlgorithmActive then decides whether the parameter page or the
 * question comes next, and choosing exit there restores the held values.
 */
#include "device/methods/spm/StatisticalProcessMonitorSetupWizard.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/spm/SpmCodes.h"
#include "device/methods/spm/SpmConfigurationPutBack.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace blockchoice;

IMPLEMENT_DYNCREATE(StatisticalProcessMonitorSetupWizard, DtmLib::DtmMethodWizard)
IMPLEMENT_DYNCREATE(SelectTheSPMToBeConfigured, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SelectBlockTagToBeMonitored, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(TheAlgorithmCurrentlyActive, CVarnPDtmMethodPage)

DTMVARN_REGISTER_PAGE(StatisticalProcessMonitorSetupWizard, -1)
DTMVARN_REGISTER_PAGE(SelectTheSPMToBeConfigured, static_cast<std::int32_t>(SelectTheSPMToBeConfigured::kTemplateId))
DTMVARN_REGISTER_PAGE(SelectBlockTagToBeMonitored, static_cast<std::int32_t>(SelectBlockTagToBeMonitored::kTemplateId))
DTMVARN_REGISTER_PAGE(TheAlgorithmCurrentlyActive, static_cast<std::int32_t>(TheAlgorithmCurrentlyActive::kTemplateId))

namespace {

constexpr wchar_t kSpmUserCommandVariable[] = L"userCommand";
constexpr wchar_t kSpmAlgorithmActivePage[] = L"TheAlgorithmCurrentlyActive";
constexpr wchar_t kSpmTransducerPage[] = L"SelectBlockParameterTransducer";

}  // namespace

// ---- the wizard ----

void StatisticalProcessMonitorSetupWizard::UndoHeldChanges() {
  // _Found is the store that Found() hands out, so this returns what was held through the wizard
  // before the first write.
  _Found.PutBack(*this, "StatisticalProcessMonitorSetupWizard::UndoHeldChanges");
}

BOOL StatisticalProcessMonitorSetupWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("StatisticalProcessMonitorSetupWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  // A true result means the write-lock message is already showing, so reading the block tags must
  // not replace it.
  if (!ShowWriteLockPage(*this, kWriteLockMessagePage)) ActivatePage(L"ReadBlockTags");
  return FALSE;
}

// ---- SelectTheSPMToBeConfigured ----

BOOL SelectTheSPMToBeConfigured::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  // CheckRadioButton clears the whole identifier range before it checks one button. The range
  // starts at SPM 3 because 3032 is the lowest identifier; starting at SPM 1 (3044) would leave
  // SPM 3 outside the group.
  CheckRadioButton(kSpm3Radio, kSpm4Radio, kSpm1Radio);
  return TRUE;
}

int SelectTheSPMToBeConfigured::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectTheSPMToBeConfigured::HandleOKBtnClick");
  const LONG channel = CheckedEntry(*this);
  // Zero stands for no checked button: the page stays and no variable is changed.
  if (channel == 0) {
    DTM_LOG_ERROR("SelectTheSPMToBeConfigured::HandleOKBtnClick no channel chosen");
    return 0;
  }
  // These variables are the only link to the later pages. The block page takes the block type item
  // from them, and CheckAlgorithmActive and the learning page take the user command item, so all
  // are set before the page is left.
  SetWizardValue(*this, kChannel, com::Variant::Int(channel));
  SetWizardValue(*this, kSpmUserCommandVariable, com::Variant::Str(spm::ChannelItem(channel, L"user_command")));
  SetWizardValue(*this, kTagItemVariable, com::Variant::Str(spm::ChannelItem(channel, L"block_tag")));
  SetWizardValue(*this, kTypeItemVariable, com::Variant::Str(spm::ChannelItem(channel, L"block_type")));
  SetWizardValue(*this, kIndexItemVariable, com::Variant::Str(spm::ChannelItem(channel, L"param_index")));
  // The next page labels its buttons with these tags, so it does not open without them.
  if (!StoreBlockTags(*this)) return 0;
  ActivatePage(L"SelectBlockTagToBeMonitored");
  return 0;
}

// ---- SelectBlockTagToBeMonitored ----

BOOL SelectBlockTagToBeMonitored::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  // The preselection belongs here and not in OnSetActive, which runs at each showing and would
  // override the user's choice on a return to the page.
  CheckTransducerButton(*this);
  return TRUE;
}

BOOL SelectBlockTagToBeMonitored::OnSetActive() {
  // The mapping is renewed together with the buttons, because HandleOKBtnClick uses it to turn the
  // checked button into a block row.
  _ButtonBlocks = ShowBlockTags(*this);
  return CVarnPDtmMethodPage::OnSetActive();
}

int SelectBlockTagToBeMonitored::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectBlockTagToBeMonitored::HandleOKBtnClick");
  // Cancel goes off before the first change to the device. Once SPM has been switched off, the
  // failures handled below show an abort message and do not simply keep the page open.
  EnablePageButton(kCancelButtonId, FALSE);
  // What the writes below change goes back on every way out until the new configuration is confirmed.
  if (!spm::HoldFoundConfiguration(*this)) return 0;
  DtmLib::ItemResult written;
  // SPM is off before the block type changes and stays off through the parameter and cycle pages,
  // until AfteSPMLlearnsProcess switches it on.
  const DtmLib::StatusCode status = WriteItem(spm::kActiveItem, com::Variant::Int(spm::kSpmOff).raw(), written);
  if (!DtmLib::IsWrittenStatus(status)) {
    DTM_LOG_ERROR("SelectBlockTagToBeMonitored::HandleOKBtnClick WriteItem tb3_spm_active Failed");
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  const std::wstring typeItem = WizardText(*this, kTypeItemVariable);
  std::size_t row = 0;
  if (!CheckedBlock(*this, _ButtonBlocks, row)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  // Row 0 is the transducer block, whose profile is a known constant, so no profile has to be
  // read. When CheckAlgorithmActive returns false it has already shown the question or the abort
  // page, and activating another page here would replace that.
  if (row == 0) {
    if (!WriteBlockTypeOrAbort(typeItem, *this, kTransducerProfile)) return 0;
    if (CheckAlgorithmActive(*this, kSpmTransducerPage)) ActivatePage(kSpmTransducerPage);
    return 0;
  }
  // The other rows take their profile from the chosen block, and that number selects the parameter
  // page.
  LONG profileNumber = 0;
  // SPM is off by now: a block the method cannot go on with ends it with a message.
  if (!ReadChosenBlock(*this, row, profileNumber, "SelectBlockTagToBeMonitored::HandleOKBtnClick")) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  if (!ActivateBlockParameterPage(this, static_cast<unsigned int>(profileNumber))) {
    DTM_LOG_ERROR("SelectBlockTagToBeMonitored::HandleOKBtnClick no parameter page for profile " << profileNumber);
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
  }
  return 0;
}

bool ActivateBlockParameterPage(CVarnPDtmMethodPage* page, unsigned int profile) {
  if (page == nullptr) return false;
  // The check goes along as a callback that receives the name of the page about to open, so the
  // question can remember it as its next page.
  return OpenParameterPage(*page, static_cast<LONG>(profile),
                           [page](const std::wstring& next) { return CheckAlgorithmActive(*page, next); });
}

// The command is read from the device on each call, not taken from a variable, so the answer
// reflects the channel's present state.
bool CheckAlgorithmActive(CVarnPDtmMethodPage& page, const std::wstring& nextPage) {
  std::wstring item = WizardText(page, kSpmUserCommandVariable);
  DtmLib::ItemValueResult result;
  const DtmLib::StatusCode status = page.ReadItem(item, result);
  const DtmLib::StatusCode itemStatus = status < 0 ? status : result.GetStatus();
  if (itemStatus < 0) {
    DTM_LOG_ERROR("CheckAlgorithmActive ReadItem " << DtmLib::WStringToString(item) << " Failed");
    page.ShowAbortErrorCode(itemStatus);
    return false;
  }
  LONG command = 0;
  IntOfValue(result, command);
  // With 2 as the last running command, a value of 3 returns true and the caller goes on, while 2
  // brings up the question.
  if (command > spm::kLastRunningCommand) return true;
  // The target is set before activation because the overwrite choice later opens exactly this
  // _NextPage.
  if (DtmLib::DtmMethodPage* question = page.GetPage(kSpmAlgorithmActivePage)) question->_NextPage = nextPage;
  page.ActivatePage(kSpmAlgorithmActivePage);
  return false;
}

// ---- TheAlgorithmCurrentlyActive ----

BOOL TheAlgorithmCurrentlyActive::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  CheckRadioButton(kOverwriteRadio, kExitRadio, kOverwriteRadio);
  return TRUE;
}

int TheAlgorithmCurrentlyActive::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("TheAlgorithmCurrentlyActive::HandleOKBtnClick");
  // An empty notPutBack means that every held value went back; otherwise it is the text shown on
  // the abort page.
  if (IsDlgButtonChecked(kExitRadio) == BST_CHECKED) {
    // The block type is written by now: the configuration found goes back before the page says so.
    const std::wstring notPutBack = spm::PutBackFoundConfiguration(*this);
    // The held values are dropped once putting back has been tried, so that ending the method does
    // not try it a second time.
    spm::ForgetFoundConfiguration(*this);
    DtmLib::DtmMethodWizard* wizard = Wizard();
    if (!notPutBack.empty() || wizard == nullptr) {
      ShowAbortMessage(notPutBack.empty() ? std::wstring(L"ExitingWithoutChangingConfiguration_label") : notPutBack);
      return 0;
    }
    // Everything went back: the method ends as the user chose, not as stopped.
    wizard->EndMethodAsChosen(PlainMethodText(*this, L"ExitingWithoutChangingConfiguration_label"));
    // EndMethodAsChosen has to come first, so that the ending is already marked as the user's
    // choice when ProcessAbort runs.
    if (wizard->ProcessAbort() != 0) ActivatePage(DtmLib::kMethodCompletePageName);
    return 0;
  }
  // Overwriting continues with the page that CheckAlgorithmActive stored when it showed this
  // question.
  ActivatePage(_NextPage);
  return 0;
}

}  // namespace dtmvarn
