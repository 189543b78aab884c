/*
 * Gives method pages a guarded way through their handlers and the shared routes to the abort page.
 * An exception in a guarded handler is logged and noted in the wizard's outcome, and the first one
 * also marks a pending fault. That mark is used up either at the end of a button press or by a
 * message the page posts to itself, whichever comes first. Deliberate aborts set the abort page's
 * message and then activate it, and the remaining helpers restore controls, read items and manage
 * timers.
 */
#include "device/pages/CVarnPDtmMethodPage.h"

#include <utility>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/pages/MethodUndo.h"
#include "device/pages/PageRegistry.h"
#include "platform/log.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(CVarnPDtmMethodPage, DtmLib::DtmMethodPage)
DTMVARN_REGISTER_PAGE(CVarnPDtmMethodPage, -1)

BEGIN_MESSAGE_MAP(CVarnPDtmMethodPage, DtmLib::DtmMethodPage)
ON_MESSAGE(CVarnPDtmMethodPage::kShowFaultMessage, OnShowFault)
END_MESSAGE_MAP()

BOOL CVarnPDtmMethodPage::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  return TRUE;
}

// The error does not travel further: the caller learns of it only through the false result, and
// has to put its own state right, as the button handlers do with RecoverButtons.
bool CVarnPDtmMethodPage::RunGuarded(const char* where, const std::function<void()>& work) {
  try {
    work();
    return true;
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR(where << " failed: COM error " << error.Error() << " "
                        << DtmLib::WStringToString(error.Description()));
    StopOnFault(where, error.Description());
  } catch (const std::exception& error) {
    DTM_LOG_ERROR(where << " failed: exception " << error.what());
    StopOnFault(where, platform::Widen(error.what()));
  }
  return false;
}

void CVarnPDtmMethodPage::StopOnFault(const char* where, const std::wstring& description) {
  DtmLib::DtmMethodWizard* wizard = Wizard();
  if (wizard == nullptr) return;
  // Must be read before NoteFault adds this fault to the record; afterwards the list would no
  // longer tell the first fault from a later one. Later faults are recorded too but do not bring
  // up the abort page again.
  const bool first = wizard->Outcome().faults.empty();
  std::wstring what = L"an error in the code of its page " + _ScreenName + L" (" + platform::Widen(where) + L")";
  if (!description.empty()) what += L": " + description;
  wizard->NoteFault(what);
  // The abort page says so, unless the error came from it (or the method has no abort page), and only once:
  // at the end of the press that met it, or once the handler that met it is over.
  if (first && _ScreenName != kAbortOnErrorPage && AbortPage() != nullptr && m_hWnd != nullptr) {
    _FaultPending = true;
    PostMessage(kShowFaultMessage);
  }
}

void CVarnPDtmMethodPage::ShowFault() {
  // The mark is cleared before any work, so the posted message and the end of a press cannot both
  // show the page. If showing it throws, StopOnFault finds a fault already on record and does not
  // mark a new one, which prevents a loop.
  if (!std::exchange(_FaultPending, false)) return;
  RunGuarded("CVarnPDtmMethodPage::ShowFault", [this] {
    // A page where Cancel ended the method no longer jumps by itself: the way out it started runs on.
    if (_IsPageCancelCalled == 0) ShowAbortMessage(L"Method_Page_Fault_label");
  });
}

LRESULT CVarnPDtmMethodPage::OnShowFault(WPARAM, LPARAM) {
  // A press still at work (its device access lets messages through) shows it when it ends.
  if (_IsOkInProgress == 0 && _IsCancelInProgress == 0) ShowFault();
  return 0;
}

// A base handler that threw may not have reached the point where it ends the press. With a
// progress mark left set, OnShowFault would take the press as still running.
void CVarnPDtmMethodPage::RecoverButtons() {
  _IsOkInProgress = 0;
  _IsCancelInProgress = 0;
  EnablePageButton(kOkButtonId, _EnableOK);
  EnablePageButton(kCancelButtonId, _EnableCancel);
}

BOOL CVarnPDtmMethodPage::OnSetActive() {
  // Stays TRUE when the base throws, so the activation is not refused; the posted message then
  // leads on to the abort page.
  BOOL result = TRUE;
  RunGuarded("CVarnPDtmMethodPage::OnSetActive", [&] { result = DtmLib::DtmMethodPage::OnSetActive(); });
  return result;
}

void CVarnPDtmMethodPage::OnBtnOk() {
  // A fault the page's own code met before (a derived handler's first part) stops the step here.
  if (!_FaultPending &&
      !RunGuarded("CVarnPDtmMethodPage::OnBtnOk", [this] { DtmLib::DtmMethodPage::OnBtnOk(); }))
    RecoverButtons();
  // Runs after RecoverButtons, so the abort page is activated with no press marked as in progress.
  // Without a pending fault it does nothing.
  ShowFault();
}

// Works as OnBtnOk does. A fault already pending takes the place of the normal Cancel step, but if
// the base had set _IsPageCancelCalled before it threw, ShowFault leaves the page change to the
// way out already begun.
void CVarnPDtmMethodPage::OnBtnCancel() {
  if (!_FaultPending &&
      !RunGuarded("CVarnPDtmMethodPage::OnBtnCancel", [this] { DtmLib::DtmMethodPage::OnBtnCancel(); }))
    RecoverButtons();
  ShowFault();
}

void CVarnPDtmMethodPage::OnBtnBack() {
  if (!_FaultPending && !RunGuarded("CVarnPDtmMethodPage::OnBtnBack", [this] { DtmLib::DtmMethodPage::OnBtnBack(); }))
    RecoverButtons();
  ShowFault();
}

void CVarnPDtmMethodPage::OnTimer(UINT_PTR timerId) {
  RunGuarded("CVarnPDtmMethodPage::OnTimer", [&] { DtmLib::DtmMethodPage::OnTimer(timerId); });
}

void CVarnPDtmMethodPage::StartPageTimer(UINT_PTR timerId, UINT milliseconds) {
  if (m_hWnd == nullptr) return;
  // Setting a running timer again restarts it with the new interval.
  SetTimer(timerId, milliseconds, nullptr);
  const UINT id = static_cast<UINT>(timerId);
  // Listed once however often the timer is restarted, so one erase in StopPageTimer is enough to
  // forget it.
  if (std::find(_DelayTimerIds.begin(), _DelayTimerIds.end(), id) == _DelayTimerIds.end()) _DelayTimerIds.push_back(id);
}

void CVarnPDtmMethodPage::StopPageTimer(UINT_PTR timerId) {
  if (m_hWnd == nullptr) return;
  KillTimer(timerId);
  std::erase(_DelayTimerIds, static_cast<UINT>(timerId));
}

bool CVarnPDtmMethodPage::TakeDelayTimer(UINT_PTR timerId) {
  // An id of 0 means that no delay timer was started, so it never matches.
  if (_DelayTimerId == 0 || timerId != _DelayTimerId) return false;
  // A window timer keeps firing until it is killed, so this makes the delay a single event. The
  // stored id is kept, which lets the page start the timer again under it.
  KillTimer(timerId);
  return true;
}

DtmLib::DtmMethodPage* CVarnPDtmMethodPage::AbortPage() {
  DtmLib::DtmMethodWizard* wizard = Wizard();
  return wizard != nullptr ? wizard->GetPage(kAbortOnErrorPage) : nullptr;
}

void CVarnPDtmMethodPage::ShowOnAbortPage(const std::wstring& keyOrText) {
  DtmLib::DtmMethodPage* abortPage = AbortPage();
  // Without an abort page the method does not end here, so the held changes are left as they are.
  if (abortPage == nullptr) return;
  // What the method holds changed goes back before the method ends here.
  if (MethodUndo* undo = MethodUndoOf(Wizard())) undo->UndoHeldChanges();
  // The message is set before the page is activated, so that the text is there when the page comes
  // up.
  abortPage->SetMessage(keyOrText);
  ActivatePage(kAbortOnErrorPage);
}

void CVarnPDtmMethodPage::ShowAbortMessage(std::wstring labelKey) { ShowOnAbortPage(labelKey); }

void CVarnPDtmMethodPage::ShowAbortErrorCode(DtmLib::StatusCode status) {
  // Inside a guarded handler this exception becomes a fault of the method, like any other.
  if (!_GenericDtm) throw com::ComError(E_POINTER, L"the method page has no DTM object");
  com::Bstr description;
  _GenericDtm->GetProtocolErrorDescription(status, description.Out());
  ShowOnAbortPage(description.str());
}

void CVarnPDtmMethodPage::ShowAbortMessageReturnToAuto(std::wstring labelKey) {
  DtmLib::DtmMethodWizard* wizard = Wizard();
  if (wizard == nullptr) return;
  // Both the presence of the entry and its page flag have to be read before ClearAbortMethods
  // empties the list. A list of X, ReturnToAutoMode and Y shrinks to ReturnToAutoMode, which also
  // becomes the next page; a list of X alone becomes empty, and the next page is the closing one.
  const bool returnsToAuto = wizard->HasAbortMethod(kReturnToAutoModePage);
  bool isPage = true;
  for (const DtmLib::AbortMethodInfo& method : wizard->_AbortMethods)
    if (method._Name == kReturnToAutoModePage) isPage = method._IsPage;
  wizard->ClearAbortMethods();
  if (returnsToAuto) wizard->AddAbortMethod(kReturnToAutoModePage, isPage);
  DtmLib::DtmMethodPage* abortPage = wizard->GetPage(kAbortOnErrorPage);
  if (abortPage == nullptr) return;
  abortPage->SetMessage(labelKey);
  abortPage->_NextPage = returnsToAuto ? kReturnToAutoModePage : DtmLib::kMethodCompletePageName;
  ActivatePage(kAbortOnErrorPage);
}

void CVarnPDtmMethodPage::ShowValidDataWarning(UINT controlId) {
  // Only a data control has a previous value to restore: anything else is refused before the user is told.
  com::ComPtr<IDtmControl> control = GetDtmControlFromID(static_cast<int>(controlId));
  if (!control || !GetDtmDataControlFromID(static_cast<int>(controlId)))
    throw com::ComError(E_POINTER, L"no data control of that id on the page");
  com::Bstr itemName;
  control->get_Name(itemName.Out());
  std::wstring text = L"Please enter valid data for ";
  DtmLib::DataItemDefinition* definition =
      _ConfigurationHelper != nullptr ? _ConfigurationHelper->GetDataItemDefinition(itemName.str()) : nullptr;
  if (definition != nullptr && !definition->GetLabel().empty() && _GenericDtm) {
    com::Bstr label;
    if (SUCCEEDED(_GenericDtm->GetString(com::Bstr(definition->GetLabel()).get(), label.Out()))) text += label.str();
  }
  // Without a container the warning only goes to the log, but the steps below still run and the
  // control is restored all the same.
  if (_DtmGui != nullptr) {
    com::Bstr pressed;
    _DtmGui->ShowUserDialog(com::Bstr(L"messageExclamation").get(), com::Bstr(L"buttonsOk").get(),
                            com::Bstr(L"buttonOk").get(), com::Bstr(GetLocalizedString(L"Warning")).get(),
                            com::Bstr(text).get(), pressed.Out());
  } else {
    DTM_LOG_ERROR("CVarnPDtmMethodPage::ShowValidDataWarning no container to show: " << DtmLib::WStringToString(text));
  }
  EnablePageButton(kCancelButtonId, TRUE);
  PutPreviousValue(controlId);
}

// Only a missing control raises an error. A step that fails on the control is logged and the next
// one is still tried.
void CVarnPDtmMethodPage::PutPreviousValue(UINT controlId) {
  com::ComPtr<IDTMDataControl> control = GetDtmDataControlFromID(static_cast<int>(controlId));
  if (!control) throw com::ComError(E_POINTER, L"no data control of that id on the page");
  com::Variant previous;
  HRESULT hr = control->get_PreviousValue(previous.Out());
  if (FAILED(hr)) DTM_LOG_ERROR("CVarnPDtmMethodPage::PutPreviousValue  get_PreviousValue Failed hr = " << hr);
  // The edit mark goes first: a control keeps the user's edit against a value
  // set from outside while it is marked edited.
  hr = control->put_Hot(VARIANT_FALSE);
  if (FAILED(hr)) DTM_LOG_ERROR("CVarnPDtmMethodPage::PutPreviousValue  Put hot Failed hr = " << hr);
  hr = control->SetDeviceValue(previous.get());
  if (FAILED(hr)) DTM_LOG_ERROR("CVarnPDtmMethodPage::PutPreviousValue  SetDeviceValue Failed hr = " << hr);
}

// Clears only the edit mark and leaves the value alone, unlike PutPreviousValue.
void CVarnPDtmMethodPage::ResetControlHot(int controlId) {
  com::ComPtr<IDTMDataControl> control = GetDtmDataControlFromID(controlId);
  if (!control) throw com::ComError(E_POINTER, L"no data control of that id on the page");
  control->put_Hot(VARIANT_FALSE);
}

// Judges the read by its status alone; the type of the value is not checked. On 0 the abort has
// already been started, so the caller should end its step, and `result` still holds the failed
// status.
int CVarnPDtmMethodPage::ReadUnsignedParameterMember(std::wstring itemName, DtmLib::ItemValueResult& result) {
  ReadItem(itemName, result);
  if (DtmLib::IsFailedStatus(result.GetStatus())) {
    DTM_LOG_ERROR("CVarnPDtmMethodPage::ReadUnsignedParameterMember ReadItem Failed");
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  return 1;
}

}  // namespace dtmvarn
