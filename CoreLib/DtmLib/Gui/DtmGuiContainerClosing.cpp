// Closing and release of a container: PrepareToRelease and the teardown,
// the close requests from inside the system, the two user dialogs and the
// method host's connection check.
#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/CDtmWindow.h"
#include "CoreLib/DtmLib/Gui/DtmGuiContainerBase.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/com/variant.h"
#include "platform/ui/message_box.h"
#include "platform/win/message.h"
#include "platform/win/process.h"

namespace DtmLib {

// A page's Apply (and the busy mark the sheet sets with it) pumps while it
// writes: the page and its controls must outlive it, so a release waits.
bool DtmGuiContainerBase::IsIdleForRelease() const {
  // The last four marks cover start-up and page work that the counters do not show. With one read
  // outstanding, _ReadCounter is 1, so the result is false and PrepareToRelease refuses. A
  // container whose start-up failed can still go, because ReportStartupFailure clears the start-up
  // marks.
  return _DataExchange.GetIOCallbackCounter() <= 0 && _ReadCounter <= 0 && _WriteCounter <= 0 && !_IsInitializing &&
         !_ViewCreationInProgress && !_ApplyInProgress && !_Busy;
}

// Differs from IsIdleForRelease: it leaves out the start-up marks and _Busy and tests the
// in-progress flags of read and write instead. True here therefore does not promise that the
// release which follows is accepted.
bool DtmGuiContainerBase::IsIdleForClose() const {
  return !_ApplyInProgress && !_ReadInProgress && !_WriteInProgress && _DataExchange.GetIOCallbackCounter() <= 0 &&
         _ReadCounter <= 0 && _WriteCounter <= 0;
}

// Falls back to the key in three cases: no DTM object, a failed call, or a null text. Callers can
// thus use the result without checking it.
std::wstring DtmGuiContainerBase::GetString(const wchar_t* key) {
  com::Bstr text;
  if (_GenericDtmPtr && SUCCEEDED(_GenericDtmPtr->GetString(com::Bstr(key).get(), text.Out())) && !text.is_null()) {
    return text.str();
  }
  return key;
}

// The answer is in *result, not in the return code: a refusal also returns S_OK, with *result left
// at VARIANT_FALSE. After a refusal the container stays usable and the caller may ask again.
HRESULT DtmGuiContainerBase::PrepareToRelease(VARIANT_BOOL* result) {
  ModuleContextScope context;
  BlockEntryLog trace("IDtmActiveXControl::PrepareToRelease");
  if (result == nullptr) return E_POINTER;
  *result = VARIANT_FALSE;
  const bool inMethodHost = IsDtmOwnHostInvokeId(_InvokeId.str());
  if (inMethodHost && _GenericDtmPtr) {
    com::Variant simulate;
    VARIANT_BOOL found = VARIANT_FALSE;
    // The release is refused only when the call succeeds and the value is a true VT_BOOL. A value
    // of another type, such as an integer 1, is ignored, and the found flag is not consulted.
    if (SUCCEEDED(_GenericDtmPtr->GetApplicationData(com::Bstr(L"SimulateIOInProgress").get(), simulate.Out(),
                                                     &found)) &&
        simulate.vt() == VT_BOOL && simulate.raw().boolVal == VARIANT_TRUE) {
      ShowMethodInProgressMessage();
      return S_OK;
    }
  }
  // Without a page window there are no edits to ask about and no page to destroy, so this path
  // skips the idle test and the question and accepts at once, even with requests pending; their
  // callbacks are cancelled below.
  if (_DtmWindow == nullptr) {
    _DataExchange.CloseDataExchange();
    *result = VARIANT_TRUE;
    // Set before the DTM object and the frame are told, so that a TearDownWithoutRelease reached
    // through those calls returns at once.
    _TornDown = true;
    CancelAllCallbacks();
    if (_GenericDtmPtr) {
      if (auto audit = _GenericDtmPtr.As<IGenericAuditTrail>()) {
        VARIANT_BOOL ended = VARIANT_FALSE;
        audit->EndAuditSequence(&ended);
      }
    }
    InitmateDtmBoCloseingActiveXControl();
    InitmateFrameAppToCloseActiveXControl();
    return S_OK;
  }
  if (!IsIdleForRelease()) {
    ++_CloseAttempts;
    DTM_LOG_INFO("Skiping PrepareTo Release, Pending IO Found, _ReadCounter "
                 << _ReadCounter << " Write Counter " << _WriteCounter << " _IOCallbackCounter "
                 << _DataExchange.GetIOCallbackCounter() << " CLOSE Attempt " << _CloseAttempts);
    ShowIOInProgressMessage();
    return S_OK;
  }
  DTM_LOG_INFO("Closing Active X Control, No Pending IO, Attempt : " << _CloseAttempts);
  // Close sets _DirtyItemsHandled once the user has answered, which keeps the same question from
  // appearing twice. If the user presses Cancel here, SaveDirtyItems gives 0 and the release ends
  // as a refusal.
  if (_DtmWindow->HasHotPage() && !_DirtyItemsHandled && SaveDirtyItems() == 0) return S_OK;
  // Must stay behind the last refusal: the returns above leave the exchange open, so a container
  // that was refused can go on reading and writing.
  _DataExchange.CloseDataExchange();
  try {
    StopSubscription();
    CancelAllCallbacks();
    FinalClose();
    *result = VARIANT_TRUE;
    // Reached only when FinalClose came back normally. After an exception the mark stays false, so
    // TearDownWithoutRelease can still run the steps later.
    _TornDown = true;
  } catch (...) {
    DTM_LOG_ERROR("IDtmActiveXControl::PrepareToRelease Unknown exception occured");
    *result = VARIANT_FALSE;
  }
  if (!inMethodHost) PublishUserInterface(std::wstring());
  return S_OK;
}

void DtmGuiContainerBase::TearDownWithoutRelease(const char* path) {
  if (_TornDown) return;
  // Marked before the work, because the steps below destroy the page window and call out to the
  // DTM object and the frame; a nested call then stops at the test above.
  _TornDown = true;
  ModuleContextScope context;
  DTM_LOG_WARN("IDtmActiveXControl::" << path << " the user interface goes without an accepted release, "
                                      << "refused releases: " << _CloseAttempts << "; tearing it down");
  // The caller (the host closing the control, the window being destroyed
  // with its host) still holds the container while this runs.
  _DataExchange.CloseDataExchange();
  // Unlike PrepareToRelease there is no idle test and no question to the user, since a refusal is
  // no longer possible. An exception is logged and goes no further, as there is no result to
  // report it in.
  try {
    StopSubscription();
    CancelAllCallbacks();
    FinalClose();
  } catch (...) {
    DTM_LOG_ERROR("IDtmActiveXControl::" << path << " Unknown exception occured");
  }
  if (!IsDtmOwnHostInvokeId(_InvokeId.str())) PublishUserInterface(std::wstring());
}

void DtmGuiContainerBase::FinalClose() {
  BlockEntryLog trace("IDtmActiveXControl::FinalClose");
  // The handle is closed and cleared together, so a second pass does not close it again.
  if (_MethodMutex != nullptr) {
    CloseHandle(_MethodMutex);
    _MethodMutex = nullptr;
  }
  // The class's own hook runs while the page window still exists; UnInitializeControl deletes it.
  // The result of UnInitializeControl is not looked at, so a refused save request does not hold up
  // the closing.
  UnInitialize();
  UnInitializeControl();
  _ConfigurationHelper.ReleaseDefinitions();
  // Cleared along with the definitions, so that later code finds no use case instead of an old
  // pointer.
  _UseCaseDefinition = nullptr;
  if (_GenericDtmPtr) {
    if (auto audit = _GenericDtmPtr.As<IGenericAuditTrail>()) {
      VARIANT_BOOL ended = VARIANT_FALSE;
      audit->EndAuditSequence(&ended);
    }
    // The DTM object is told first, then the frame, then the method host, after the page is gone.
    // Without a DTM object this whole block is skipped.
    InitmateDtmBoCloseingActiveXControl();
    InitmateFrameAppToCloseActiveXControl();
    if (_IsOwnMethodHost) InitmateMethodHostToCloseActiveXControl();
  }
}

// Returns 1 when the page is gone and any needed save request was accepted, 0 when that request
// failed or something threw. A second call finds _DtmWindow null, asks for no save and returns 1.
int DtmGuiContainerBase::UnInitializeControl() {
  ModuleContextScope context;
  BlockEntryLog trace("IDtmActiveXControl::UnInitializeControl");
  try {
    if (_ScrollHelper != nullptr) _ScrollHelper->ScrollToOrigin();
    StopSubscription();
    CancelAllCallbacks();
    bool wroteValues = false;
    if (_DtmWindow != nullptr) {
      // Must be read now: the window that knows the answer is deleted below, but the save request
      // that depends on it comes after.
      wroteValues = _DtmWindow->HasDirtyPage() != 0;
      _DtmWindow->PrepareToRelease();
      _DtmWindow->DestroyWindow();
      // The window's link back to its container goes before the window.
      _DtmWindow->SetDtmContainer(nullptr);
      delete _DtmWindow;
      // From here on the null pointer tells the other methods that there is no page:
      // StopSubscription just logs, and PrepareToRelease takes its short path.
      _DtmWindow = nullptr;
      _Window = nullptr;
    }
    if (wroteValues && _ContainerPtr) {
      DTM_LOG_DEBUG("IDtmActiveXControl::UnInitializeControl Parameter Changed Entering ...");
      VARIANT_BOOL saved = VARIANT_FALSE;
      // Asks the frame to save the project data for this device tag. Both a failed call and a call
      // that succeeds without VARIANT_TRUE count as refusal.
      const HRESULT hr = _ContainerPtr->SaveRequest(_SystemTag.get(), &saved);
      if (FAILED(hr) || saved != VARIANT_TRUE) {
        DTM_LOG_ERROR("IDtmActiveXControl::UnInitializeControl SaveRequest failed hr = " << hr << ", result = "
                                                                                         << saved);
        return 0;
      }
    }
    return 1;
  } catch (...) {
    DTM_LOG_ERROR("IDtmActiveXControl::UnInitializeControl Unhandled exception");
    return 0;
  }
}

void DtmGuiContainerBase::InitmateDtmBoCloseingActiveXControl() {
  BlockEntryLog trace("IDtmActiveXControl::InitmateDtmBoCloseingActiveXControl");
  if (!_GenericDtmPtr) return;
  // A failure is only logged, so that the rest of the teardown still runs.
  if (const HRESULT hr = _GenericDtmPtr->ReleaseActiveX(_InvokeId.get()); FAILED(hr)) {
    DTM_LOG_ERROR("IDtmActiveXControl::InitmateDtmBoCloseingActiveXControl ReleaseActiveX failed hr = " << hr);
  }
}

void DtmGuiContainerBase::InitmateFrameAppToCloseActiveXControl() {
  BlockEntryLog trace("IDtmActiveXControl::InitmateFrameAppToCloseActiveXControl");
  if (_EventsPtr) {
    _EventsPtr->OnApplicationClosed(_InvokeId.get());
  } else {
    DTM_LOG_ERROR("IDtmActiveXControl::CleanUp _EventsPtr is NULL");
  }
}

void DtmGuiContainerBase::InitmateMethodHostToCloseActiveXControl() {
  BlockEntryLog trace("IDtmActiveXControl::InitmateMethodHostToCloseActiveXControl");
  if (m_hWnd == nullptr) return;
  // Posted, not sent: the call returns without waiting for the host's handler, and the teardown
  // can finish first.
  if (HWND parent = GetParent(m_hWnd)) PostMessageW(parent, kMethodHostCloseMessage, 0, 0);
}

void DtmGuiContainerBase::StopSubscription() {
  ModuleContextScope context;
  BlockEntryLog trace("IDtmActiveXControl::StopSubscription");
  // A missing page is normal here, because the teardown calls this more than once and the last
  // calls may come after the window is gone.
  if (_DtmWindow != nullptr) {
    _DtmWindow->StopSubscription();
  } else {
    DTM_LOG_DEBUG("IDtmActiveXControl::StopSubscription _DtmWindow Null");
  }
}

// Asks the frame to close the container and destroys nothing itself. Failures come back as
// S_FALSE, which SUCCEEDED accepts, so a caller has to compare with S_OK.
HRESULT DtmGuiContainerBase::CloseContainerControl() {
  ModuleContextScope context;
  BlockEntryLog trace("IDtmActiveXControl::CloseContainerControl");
  if (!_ContainerPtr) {
    DTM_LOG_ERROR("IDtmActiveXControl::CloseContainerControl fdtContainer pointer is NULL");
    return S_FALSE;
  }
  auto activeX = _ContainerPtr.As<IFdtActiveX>();
  if (!activeX) {
    DTM_LOG_ERROR("IDtmActiveXControl::CloseContainerControl activeXptr pointer is NULL");
    return S_FALSE;
  }
  VARIANT_BOOL accepted = VARIANT_FALSE;
  const HRESULT hr = activeX->CloseActiveXControlRequest(_InvokeId.get(), &accepted);
  if (hr == S_OK && accepted == VARIANT_TRUE) return S_OK;
  DTM_LOG_ERROR("IDtmActiveXControl::CloseContainerControl CloseActiveXControlRequest failed, hr = "
                << hr << ", result = " << accepted);
  return S_FALSE;
}

void DtmGuiContainerBase::Close() {
  DTM_LOG_DEBUG("IDtmActiveXControl::Close");
  const bool inMethodHost = IsDtmOwnHostInvokeId(_InvokeId.str());
  if (IsIdleForClose()) {
    // The user is asked before the DTM object is told to close, so Cancel leaves everything as it
    // was.
    if (_DtmWindow != nullptr && _DtmWindow->HasHotPage()) {
      if (SaveDirtyItems() == 0) return;
      _DirtyItemsHandled = true;
    }
    const HRESULT hr = _GenericDtmPtr ? _GenericDtmPtr->CloseActiveXByInvokeID(_InvokeId.get()) : E_POINTER;
    // A close that is not going to happen leaves the edits to the release's own question.
    if (FAILED(hr)) _DirtyItemsHandled = false;
    // The forced end is offered only inside the method host and only for a failing code. A missing
    // DTM object gives E_POINTER and so leads here too.
    if (FAILED(hr) && inMethodHost &&
        MessageBoxW(m_hWnd != nullptr ? GetParent(m_hWnd) : nullptr,
                    L"Error while closing method, Do you want to force kill method?", L"Force kill method host?",
                    MB_YESNO | MB_ICONSTOP) == IDYES) {
      EndProcess();
    }
    return;
  }
  // Reached only while the container is busy. With the device gone the pending requests may not
  // finish, so the method's user gets a way out instead of the plain notice.
  if (!IsDeviceConnected() && inMethodHost) {
    com::Bstr pressed;
    ShowUserDialog(com::Bstr(L"messageExclamation").get(), com::Bstr(L"buttonsYesNo").get(),
                   com::Bstr(L"buttonYes").get(), com::Bstr(L"Communication Failure").get(),
                   com::Bstr(L"Device appears to be not responding to the request. Do you want to force close "
                             L"method execution?")
                       .get(),
                   pressed.Out());
    if (pressed.str() == L"buttonYes") {
      CancelAllCallbacks();
      DTM_LOG_ERROR("IDtmActiveXControl::Close forcefully terminating method host");
      EndProcess();
      // EndProcess is virtual and an override may come back, so the return keeps the notice below
      // from showing.
      return;
    }
  }
  ShowIOInProgressMessage();
}

// Returns 0 to stop the closing and 1 to go on. The 1 means that the user decided, by Yes or No;
// it does not tell how ApplyAll went.
int DtmGuiContainerBase::SaveDirtyItems() {
  const std::wstring title = GetString(L"INFORMATION");
  const std::wstring text = GetString(L"DIRTY_ITEM_WARNING");
  if (IsDtmOwnHostInvokeId(_InvokeId.str())) {
    const int answer = MessageBoxW(m_hWnd != nullptr ? GetParent(m_hWnd) : nullptr, text.c_str(), title.c_str(),
                                   MB_ICONQUESTION | MB_YESNOCANCEL);
    if (answer == 0) {
      // The box could not be shown: nothing is decided for the user.
      DTM_LOG_DEBUG("IDtmActiveXControl::SaveDirtyItems ShowUserDialog Failed hr  = " << answer);
      return 0;
    }
    if (answer == IDCANCEL) return 0;
    if (answer == IDYES && _DtmWindow != nullptr) _DtmWindow->ApplyAll();
    return 1;
  }
  com::Bstr pressed;
  const HRESULT hr =
      _GenericDtmPtr ? _GenericDtmPtr->ShowUserDialog(com::Bstr(L"messageQuestion").get(),
                                                      com::Bstr(L"buttonsYesNoCancel").get(),
                                                      com::Bstr(L"buttonCancel").get(), com::Bstr(title).get(),
                                                      com::Bstr(text).get(), pressed.Out())
                     : E_POINTER;
  if (FAILED(hr) || pressed.str().empty()) {
    // A question nobody answered is a Cancel: the unapplied edits stay and
    // the user interface stays open.
    DTM_LOG_DEBUG("IDtmActiveXControl::SaveDirtyItems ShowUserDialog Failed hr  = " << hr);
    return 0;
  }
  const std::wstring key = pressed.str();
  // Keys other than buttonCancel and buttonYes count as No: with buttonNo nothing is applied and
  // the closing goes on.
  if (key == L"buttonCancel") return 0;
  if (key == L"buttonYes" && _DtmWindow != nullptr) _DtmWindow->ApplyAll();
  return 1;
}

void DtmGuiContainerBase::ShowUserDialog(BSTR icon, BSTR buttons, BSTR defaultButton, BSTR title, BSTR message,
                                         BSTR* pressed) {
  if (!IsDtmOwnHostInvokeId(_InvokeId.str())) {
    if (_GenericDtmPtr) _GenericDtmPtr->ShowUserDialog(icon, buttons, defaultButton, title, message, pressed);
    return;
  }
  const std::wstring buttonSet = com::BstrToWString(buttons);
  UINT style = 0;
  // A name missing from the map adds no bits. If both names are missing, style stays 0, which is
  // MB_OK, a plain box with one button.
  if (auto found = _MessageBoxFlags.find(buttonSet); found != _MessageBoxFlags.end()) style = found->second;
  if (auto found = _MessageBoxFlags.find(com::BstrToWString(icon)); found != _MessageBoxFlags.end()) {
    style |= found->second;
  }
  const int answer = MessageBoxW(m_hWnd != nullptr ? GetParent(m_hWnd) : nullptr, com::Bstr(message).c_str(),
                                 com::Bstr(title).c_str(), style);
  const wchar_t* key = nullptr;
  // A box that could not be shown answers 0, which falls to the last choice of its set: buttonNo
  // for Yes/No, buttonCancel for the other two. For another set, such as buttonsOk, key stays null
  // and *pressed is left untouched.
  if (buttonSet == L"buttonsYesNo") {
    key = answer == IDYES ? L"buttonYes" : L"buttonNo";
  } else if (buttonSet == L"buttonsYesNoCancel") {
    key = answer == IDYES ? L"buttonYes" : answer == IDNO ? L"buttonNo" : L"buttonCancel";
  } else if (buttonSet == L"buttonsOkCancel") {
    key = answer == IDOK ? L"buttonOk" : L"buttonCancel";
  }
  if (key != nullptr && pressed != nullptr) {
    // The old string is freed first, so *pressed must hold null or a valid BSTR on entry. The
    // caller owns the new one.
    SysFreeString(*pressed);
    *pressed = SysAllocString(key);
  }
}

int DtmGuiContainerBase::CheckConnection() {
  if (!IsDtmOwnHostInvokeId(_InvokeId.str())) return 0;
  if (auto external = _GenericDtmPtr.As<IGenericDtmExternal>()) {
    VARIANT_BOOL enabled = VARIANT_FALSE;
    // The call itself is the probe: that it succeeds shows the DTM object still answers, and the
    // value in enabled does not matter.
    if (SUCCEEDED(external->IsPrivateDialogEnabled(&enabled))) return 1;
  }
  MessageBoxW(m_hWnd != nullptr ? GetParent(m_hWnd) : nullptr,
              L"Connection with target system has been lost, method execution will be terminated.",
              L"Communication Error", MB_ICONSTOP);
  EndProcess();
  // Runs only if an override of EndProcess returns; 0 then says that there is no connection.
  return 0;
}

// Ends the method host's process at once. Through the platform's process
// exit, so a program that runs the method host inside itself can stand in for
// the end of the process.
void DtmGuiContainerBase::EndProcess() { TerminateProcess(GetCurrentProcess(), 0); }

void DtmGuiContainerBase::ShowIOInProgressMessage() {
  com::Bstr pressed;
  ShowUserDialog(com::Bstr(L"messageStop").get(), com::Bstr(L"buttonsOk").get(), com::Bstr(L"buttonOk").get(),
                 com::Bstr(GetString(L"IO_IN_PROGRESS_TITLE")).get(),
                 com::Bstr(GetString(L"IO_IN_PROGRESS_MESSAGE")).get(), pressed.Out());
}

void DtmGuiContainerBase::ShowMethodInProgressMessage() {
  if (_ContainerWnd != nullptr && _ContainerWnd->m_hWnd != nullptr) {
    // Greys the Close entry of the window's system menu before the message appears. FALSE fetches
    // the menu for changing, whereas TRUE would reset it to the default.
    if (HMENU menu = GetSystemMenu(_ContainerWnd->m_hWnd, FALSE)) EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  }
  com::Bstr pressed;
  ShowUserDialog(com::Bstr(L"messageStop").get(), com::Bstr(L"buttonsOk").get(), com::Bstr(L"buttonOk").get(),
                 com::Bstr(GetString(L"IO_IN_PROGRESS_TITLE")).get(),
                 com::Bstr(L"Method execution is in progress, cannot close user interface").get(), pressed.Out());
}

}  // namespace DtmLib
