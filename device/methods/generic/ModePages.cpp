#include "device/methods/generic/ModePages.h"

#include <stdexcept>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/FoundModes.h"
#include "device/methods/generic/FoundValues.h"
#include "device/methods/generic/MessagePages.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"
#include "platform/text/checked_format.h"
#include "platform/win/clock.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(GoOOSMethodPage, CVarnPDtmMethodPage)
IMPLEMENT_DYNAMIC(OutOfServiceWaitPage, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(ReturnToAutoMode, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(AbortSend, CVarnPDtmMethodPage)

DTMVARN_REGISTER_PAGE(GoOOSMethodPage, static_cast<std::int32_t>(GoOOSMethodPage::kTemplateId))
DTMVARN_REGISTER_PAGE(ReturnToAutoMode, static_cast<std::int32_t>(ReturnToAutoMode::kTemplateId))
DTMVARN_REGISTER_PAGE(AbortSend, static_cast<std::int32_t>(AbortSend::kTemplateId))

namespace {

void LogFailedModeRead(const std::wstring& item, DtmLib::StatusCode status) {
  DTM_LOG_DEBUG("Reading of " << DtmLib::WStringToString(item) << " failed on AbortSend statusCode = " << status);
}

// True when a page of the method took the block whose target mode item is
// `target` out of Auto (the device took the write). Whether the block left
// Auto is the method's own doing: asking the device would add a read to the
// polls of its mode.
bool WroteOtherThanAuto(CVarnPDtmMethodPage& page, const std::wstring& target) {
  DtmLib::DtmMethodWizard* wizard = page.Wizard();
  return wizard != nullptr && wizard->WroteOtherThan(target, kModeAuto);
}

}  // namespace

// ---- GoOOSMethodPage ----

BOOL GoOOSMethodPage::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("GoOOSMethodPage::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return result;
}

int GoOOSMethodPage::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("GoOOSMethodPage::HandleOKBtnClick");
  if (_ProcessItem.empty()) {
    DTM_LOG_ERROR("GoOOSMethodPage OnInitDialog _ProcessItem Null");
    return 1;
  }
  if (DtmLib::DtmMethodWizard* wizard = Wizard()) {
    wizard->AddAbortMethod(kReturnToAutoModePage, true);
    // The calibration's own return runs after the block is back in Auto.
    if (wizard->HasAbortMethod(kReturnToNormalCalPage)) {
      wizard->RemoveAbortMethod(kReturnToNormalCalPage);
      wizard->AddAbortMethod(kReturnToNormalCalPage, true);
    }
  }
  DtmLib::ItemResult written;
  const DtmLib::StatusCode status = WriteItem(_ProcessItem, com::Variant::Int(kModeOutOfService).raw(), written);
  if (!DtmLib::IsWrittenStatus(status)) DTM_LOG_ERROR("GoOOSMethodPage::HandleOKBtnClick WriteItem Failed");
  // The block that was written is the one whose mode is confirmed.
  const std::wstring actual = ActualModeItemOf(_ProcessItem);
  if (!actual.empty() && ReadUntilMode(*this, actual, kModeOutOfService, kModeReads,
                                       [&](DtmLib::StatusCode failed) { LogFailedModeRead(actual, failed); })) {
    return CVarnPDtmMethodPage::HandleOKBtnClick();
  }
  if (actual.empty())
    DTM_LOG_ERROR("GoOOSMethodPage::HandleOKBtnClick no block in " << DtmLib::WStringToString(_ProcessItem));
  // The block never left the mode it was in: nothing says it returned to it.
  if (!actual.empty()) NoteModeNotFollowed(*this, _ProcessItem);
  SetPageText(*this, kAbortMessagePage, PlainMethodText(*this, L"Device_is_not_in_Out_of_Service_mode_label"));
  ActivatePage(kAbortMessagePage);
  return 0;
}

// ---- OutOfServiceWaitPage ----

BOOL OutOfServiceWaitPage::OnSetActive() {
  // Shown anew, the page does not wait: its buttons are as configured.
  _waiting = false;
  return CVarnPDtmMethodPage::OnSetActive();
}

void OutOfServiceWaitPage::OnBtnOk() {
  if (_waiting) return;
  CVarnPDtmMethodPage::OnBtnOk();
  // The press ends with Next usable again; a page that waits keeps it greyed.
  if (_waiting) EnablePageButton(kOkButtonId, FALSE);
}

int OutOfServiceWaitPage::FollowOrWait(const char* where) {
  _Polls = 0;
  const int reached = ReadOutOfServiceOrAbort(*this, ActualModeItem(), where);
  if (reached == 1) OnFollowed();
  // The count was just reset: the page waits.
  if (reached == 0) WaitOn();
  return 0;
}

bool OutOfServiceWaitPage::WaitOn() {
  if (_Polls >= kMaxPolls) {
    EndWait();
    return false;
  }
  ++_Polls;
  if (!_waiting) {
    _waiting = true;
    EnablePageButton(kOkButtonId, FALSE);
    NameControl(*this, kMessageLabel, L"Block_Wait_OOS_label");
  }
  StartPageTimer(_PollTimerId, kPollMilliseconds);
  return true;
}

void OutOfServiceWaitPage::EndWait() {
  if (!_waiting) return;
  _waiting = false;
  EnablePageButton(kOkButtonId, _EnableOK != 0);
}

void OutOfServiceWaitPage::OnTimer(UINT_PTR timerId) {
  if (_PollTimerId == 0 || timerId != _PollTimerId) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  StopPageTimer(timerId);
  const std::string where = std::string(GetRuntimeClass()->m_lpszClassName) + "::OnTimer";
  // A step that raised leaves the page where it was: the wait is over, Next can try again.
  if (!RunGuarded(where.c_str(), [&] {
        const int reached = ReadOutOfServiceOrAbort(*this, ActualModeItem(), where.c_str());
        if (reached == 0 && WaitOn()) return;
        EndWait();
        if (reached == 1) OnFollowed();
        if (reached == 0) OnGaveUp();
      })) {
    EndWait();
  }
}

void OutOfServiceWaitPage::OnFollowed() { ActivatePage(_NextPage); }

void OutOfServiceWaitPage::OnGaveUp() {
  // The block never left the mode it was in: nothing says it returned to it.
  NoteModeNotFollowed(*this, kTransducerTargetMode);
  ShowAbortMessage(L"Device_is_not_in_Out_of_Service_mode_label");
}

// ---- ReturnToAutoMode ----

BEGIN_MESSAGE_MAP(ReturnToAutoMode, CVarnPDtmMethodPage)
ON_MESSAGE(ReturnToAutoMode::kShowWriteFailureMessage, OnShowWriteFailure)
END_MESSAGE_MAP()

LRESULT ReturnToAutoMode::OnShowWriteFailure(WPARAM, LPARAM) {
  RunGuarded("ReturnToAutoMode::OnShowWriteFailure", [this] {
    // On the way out of a Cancel the method is already ending as cancelled:
    // the block's note says what stays, and the way out goes on at once to
    // the page that says how the method ended - a stop here would end a
    // cancelled method as stopped too.
    DtmLib::DtmMethodWizard* wizard = Wizard();
    if (wizard != nullptr && wizard->IsMethodCancelled() && _ButtonMode == kNextMode) {
      OnBtnOk();
      return;
    }
    ShowAbortMessage(L"Aborting_due_to_last_error_Label");
  });
  return 0;
}

BOOL ReturnToAutoMode::OnInitDialog() {
  if (_ProcessItem.empty()) {
    DTM_LOG_ERROR("ReturnToAutoMode OnInitDialog _ProcessItem Null");
    return TRUE;
  }
  DtmLib::DtmPropertyPage::OnInitDialog();
  RunGuarded("ReturnToAutoMode::OnInitDialog", [this] {
    // A transducer block found in another mode goes back to it (else to Auto), by the one rule of every way out.
    if (_ProcessItem == kTransducerTargetMode) {
      if (const std::optional<LONG> found = TransducerFoundInOtherMode(*this)) {
        NameControl(*this, kLabel, PlainMethodText(*this, L"Returning_Block_To_Found_Mode_label"));
        if (ReturnTransducerToFoundMode(*this, "ReturnToAutoMode::OnInitDialog", *found) == ModeReturn::kNeither)
          PostMessage(kShowWriteFailureMessage);
        return;
      }
    }
    // A block the method never took out of Auto (its Out of Service was refused, or never followed) has not
    // left it: its target is written Auto all the same (a target the block never followed goes back), which
    // the method does not count as a mode it gave the block.
    const bool leftAuto = WroteOtherThanAuto(*this, _ProcessItem);
    if (!leftAuto) {
      DtmLib::DtmMethodWizard* wizard = Wizard();
      if (wizard != nullptr &&
          !WriteLogged(*wizard, "ReturnToAutoMode::OnInitDialog", _ProcessItem, com::Variant::Int(kModeAuto)))
        PostMessage(kShowWriteFailureMessage);
      return;
    }
    DtmLib::ItemResult written;
    const DtmLib::StatusCode status = WriteItem(_ProcessItem, com::Variant::Int(kModeAuto).raw(), written);
    if (!DtmLib::IsWrittenStatus(status)) {
      if (DtmLib::DtmMethodWizard* wizard = Wizard()) NoteNotReturnedToAuto(*wizard, _ProcessItem);
      PostMessage(kShowWriteFailureMessage);
      DTM_LOG_ERROR("ReturnToAutoMode WriteItem Failed for " << DtmLib::WStringToString(_ProcessItem));
      DTM_LOG_ERROR("StatusCode : " << status);
      return;
    }
    // Every page the method ends on says so, the complete one too.
    if (DtmLib::DtmMethodWizard* wizard = Wizard())
      wizard->NoteLastingText(GetLocalizedString(L"Ending_Returned_To_Auto_label"), ModeLeftTopic(_ProcessItem));
  });
  return TRUE;
}

BOOL ReturnToAutoMode::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  EnablePageButton(kOkButtonId, FALSE);
  EnablePageButton(kCancelButtonId, FALSE);
  return result;
}

void ReturnToAutoMode::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  if (_ButtonMode == kNextMode) OnBtnOk();
}

int ReturnToAutoMode::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ReturnToAutoMode::HandleOKBtnClick");
  EnablePageButton(kOkButtonId, FALSE);
  EnablePageButton(kCancelButtonId, FALSE);
  ClearAbortMethods();
  return CVarnPDtmMethodPage::HandleOKBtnClick();
}

// ---- TransducerModeChoicePage ----

BOOL TransducerModeChoicePage::OnInitDialog() {
  const bool foundOutOfService =
      IntVariableOf(*this, kTransducerModeFoundVariable, "TransducerModeChoicePage") == kModeOutOfService;
  CheckRadioButton(kAutoRadio, kOutOfServiceRadio, foundOutOfService ? kOutOfServiceRadio : kAutoRadio);
  return CVarnPDtmMethodPage::OnInitDialog();
}

namespace {

// The end page's topic of the mode the transducer block is left in: the
// outcome of the choice replaces what a Cancel noted before.
const std::wstring kModeLeftTopic = ModeLeftTopic(kTransducerTargetMode);

}  // namespace

BOOL TransducerModeChoicePage::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  EnablePageButton(kCancelButtonId, FALSE);
  RunGuarded("TransducerModeChoicePage::OnSetActive", [this] {
    const std::optional<LONG> found = TransducerFoundInOtherMode(*this);
    DtmLib::DtmMethodWizard* wizard = Wizard();
    if (!found || wizard == nullptr) return;
    // The first choice returns the block to the mode it was found in: it says that mode.
    const std::wstring text = platform::text::CheckedFormat(
        GetLocalizedString(L"Return_Loop_To_Found_Mode_label"), {ModeNameOf(*wizard, kTransducerTargetMode, *found)});
    if (CWnd* radio = GetDlgItem(kAutoRadio)) radio->SetWindowText(text.c_str());
  });
  return result;
}

void TransducerModeChoicePage::OnBtnCancel() {
  // Finish (the page shown as a method's last page) closes as ever.
  if (_ButtonMode == kFinishMode) {
    CVarnPDtmMethodPage::OnBtnCancel();
    return;
  }
  OnBtnOk();
}

bool TransducerModeChoicePage::LeaveInFoundMode() {
  const std::optional<LONG> found = TransducerFoundInOtherMode(*this);
  if (!found) return false;
  // The block goes back to the mode it was found in, else to Auto; one no page took out of it stays as found.
  ModeReturn left = ReturnTransducerToFoundMode(*this, "TransducerModeChoicePage", *found);
  DtmLib::DtmMethodWizard* wizard = Wizard();
  // A block that does not follow the target written is not said to be in its mode.
  std::wstring warning;
  if (left == ModeReturn::kFoundMode && !WaitForMode(*found)) left = ModeReturn::kNeither;
  if (left == ModeReturn::kAuto && !WaitForMode(kModeAuto))
    warning = L" " + PlainMethodText(*this, L"Warning_Device_cannot_be_put_in_Auto_mode");
  const std::wstring outcome =
      wizard != nullptr ? ModeLeftText(*wizard, kTransducerTargetMode, *found, left) + warning : std::wstring();
  if (wizard != nullptr) wizard->NoteLastingText(outcome, ModeLeftTopic(kTransducerTargetMode));
  const std::wstring outcomePage = PrepareOutcomePage(outcome);
  ClearAbortMethods();
  ActivatePage(outcomePage);
  return true;
}

bool TransducerModeChoicePage::LeaveUntouched(bool outOfService) {
  DtmLib::DtmMethodWizard* wizard = Wizard();
  if (wizard == nullptr) return false;
  const com::Variant noted = GetWizardVariable(kTransducerModeFoundVariable).GetValue();
  const std::optional<LONG> found =
      noted.vt() == VT_EMPTY
          ? std::nullopt
          : std::optional<LONG>(IntVariableOf(*this, kTransducerModeFoundVariable, "TransducerModeChoicePage"));
  // The proposal (the first choice, or Out of Service for a block found there) leaves the block as found; a
  // mode the user chose other than the found one is written, and so is the choice for a found mode not noted.
  if (!found || (outOfService ? *found != kModeOutOfService : *found == kModeOutOfService)) return false;
  // A block a page took out of its found mode goes back by the way out of old.
  if (wizard->WroteOtherThan(kTransducerTargetMode, *found)) return false;
  // The block's target as the device holds it now: a target a page wrote that the block never followed (which
  // the method no longer counts as written) is not as found.
  std::wstring item = kTransducerTargetMode;
  DtmLib::ItemValueResult target;
  const DtmLib::StatusCode status = ReadItem(item, target);
  LONG now = -1;
  try {
    if (!DtmLib::IsFailedStatus(ItemReadStatus(status, target))) now = target.GetIntValue();
  } catch (const std::runtime_error&) {
    now = -1;
  }
  if (now != *found) return false;
  const std::wstring outcome =
      *found == kModeAuto ? PlainMethodText(*this, L"Device_stays_in_Auto_mode")
                          : ModeLeftText(*wizard, kTransducerTargetMode, *found, ModeReturn::kUntouched);
  wizard->NoteEndingText(outcome, kModeLeftTopic);
  const std::wstring outcomePage = PrepareOutcomePage(outcome);
  ClearAbortMethods();
  ActivatePage(outcomePage);
  return true;
}

void TransducerModeChoicePage::LeaveInChosenMode() {
  const bool outOfService = IsDlgButtonChecked(kOutOfServiceRadio) == BST_CHECKED;
  // A method that never wrote the block's target leaves it as found: nothing is written.
  if (LeaveUntouched(outOfService)) return;
  if (!outOfService && LeaveInFoundMode()) return;
  const LONG mode = outOfService ? kModeOutOfService : kModeAuto;
  // A block found in Auto that the method never took out of it (a Cancel before it did) did not return to
  // it; one found in another mode (or in a mode the method did not note) did.
  const com::Variant found = GetWizardVariable(kTransducerModeFoundVariable).GetValue();
  const bool foundInAuto =
      found.vt() != VT_EMPTY && IntVariableOf(*this, kTransducerModeFoundVariable, "TransducerModeChoicePage") == kModeAuto;
  const bool inModeAlready = !outOfService && foundInAuto && !WroteOtherThanAuto(*this, kTransducerTargetMode);
  DtmLib::DtmMethodWizard* wizard = Wizard();
  DtmLib::ItemResult written;
  OnModeWritten(WriteItem(kTransducerTargetMode, com::Variant::Int(mode).raw(), written));
  const wchar_t* key = nullptr;
  if (WaitForMode(mode)) {
    if (outOfService) {
      key = L"Device_has_returned_to_Out_of_Service_mode";
    } else {
      key = inModeAlready ? L"Device_stays_in_Auto_mode" : L"Device_has_returned_to_Auto_mode";
    }
  } else {
    key = outOfService ? L"Warning_Device_cannot_be_put_in_Out_of_Service_mode"
                       : L"Warning_Device_cannot_be_put_in_Auto_mode";
    // The block is in neither the mode found nor the one chosen.
    if (wizard != nullptr) wizard->NoteNotTakenBack(kTransducerTargetMode);
  }
  const std::wstring outcome = PlainMethodText(*this, key);
  if (wizard != nullptr) wizard->NoteEndingText(outcome, kModeLeftTopic);
  const std::wstring outcomePage = PrepareOutcomePage(outcome);
  ClearAbortMethods();
  ActivatePage(outcomePage);
}

// ---- AbortSend ----

int AbortSend::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("AbortSend::HandleOKBtnClick");
  LeaveInChosenMode();
  return 0;
}

void AbortSend::OnModeWritten(DtmLib::StatusCode status) {
  if (!DtmLib::IsWrittenStatus(status)) ShowAbortErrorCode(status);
}

bool AbortSend::WaitForMode(LONG mode) {
  Sleep(kSettleMilliseconds);
  const bool reached = ReadUntilMode(*this, kTransducerActualMode, mode, kModeReads, [](DtmLib::StatusCode failed) {
    LogFailedModeRead(kTransducerActualMode, failed);
  });
  if (!reached) Sleep(kSettleMilliseconds);
  return reached;
}

std::wstring AbortSend::PrepareOutcomePage(const std::wstring& text) {
  SetPageText(*this, kAbortSendMessagePage, text);
  return kAbortSendMessagePage;
}

}  // namespace dtmvarn
