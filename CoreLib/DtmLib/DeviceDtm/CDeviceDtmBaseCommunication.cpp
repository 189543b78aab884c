// CDeviceDtmBase: the communication channel the frame hands over and takes
// away (SetCommunication, PrepareToReleaseCommunication, ReleaseCommunication
// with the disconnect request), the connect request and the frame's
// communication events, and the generic device validity check.
#include <cwctype>
#include <exception>
#include <shared_mutex>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DeviceInformationDefinition.h"
#include "CoreLib/DtmLib/Configuration/ItemListDefinitions.h"
#include "CoreLib/DtmLib/DataSource.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/DeviceDtm/ResultFlag.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/TransactionManager.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/DtmLib/Wait.h"
#include "interfaces/XmlObject.h"
#include "platform/com/bstr_view.h"
#include "platform/com/git.h"
#include "platform/fdt/Dtm.h"
#include "platform/com/recordinfo.h"
#include "platform/com/safearray.h"
#include "platform/text/checked_format.h"
#include "platform/win/sync.h"

namespace DtmLib {
namespace {

// These codes travel through NotifyActiveX to the UI handles: 333 asks whether edited values are
// unsaved, 111 and 222 pass on the user's yes or no. The receiving side has to know the same
// numbers, so they cannot be changed here alone.
constexpr LONG kNotifyCheckDirty = 333;
constexpr LONG kNotifyDirtyYes = 111;
constexpr LONG kNotifyDirtyNo = 222;

// Decimal text to integer: leading white space, an optional sign, then the
// leading digits; 0 when there are none.
LONG LeadingDecimal(const std::wstring& text) {
  // Text after the digits is ignored and nothing is reported as an error: " 12 beta" gives 12,
  // "-7" gives -7, "rev 3" gives 0 because it stops at the first letter.
  size_t i = 0;
  while (i < text.size() && std::iswspace(text[i])) ++i;
  bool negative = false;
  // The postfix increment steps over the sign whichever one it is, while the comparison still sees
  // the sign itself; only a minus sets negative.
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = value * 10 + (text[i] - L'0');
    // The clamp runs after each digit, so value is never above 0x7FFFFFFF when it is multiplied
    // again and long long cannot overflow. "99999999999" ends as 2147483647, and with a minus sign
    // as -2147483647.
    if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;  // saturate rather than wrap
  }
  return static_cast<LONG>(negative ? -value : value);
}

}  // namespace

// ---------------------------------------------------------------------------
// Dialog helpers
// ---------------------------------------------------------------------------

std::wstring CDeviceDtmBase::AskUser(const wchar_t* buttons, const std::wstring& title, const std::wstring& text) {
  com::Bstr pressed;
  // The answer comes back as the name of the pressed button, such as buttonYes, and callers
  // compare it as text. If the dialog cannot be shown, the result is an empty string, which equals
  // no button name, so a caller that only tests for buttonNo or buttonCancel carries on.
  HRESULT hr = ShowUserDialog(com::Bstr(L"messageQuestion").get(), com::Bstr(buttons).get(),
                              com::Bstr(L"buttonCancel").get(), com::Bstr(title).get(), com::Bstr(text).get(),
                              pressed.Out());
  if (FAILED(hr)) return {};
  return com::BstrToWString(pressed.get());
}

// Asks the open screens whether they hold unsaved edits and lets the user decide about them. Only
// a press on cancel returns false, and SetCommunication and PrepareToReleaseCommunication then
// stop with their result still false.
bool CDeviceDtmBase::RunUnsavedValuesCheck() {
  // The answer to this question is read from _CheckIsDirty straight after the call, so it has to
  // be set before NotifyActiveX returns. The offline screens are asked only if the flag is not
  // already up, since one dirty screen is enough to need the dialog.
  if (!_OnlineUiHandle.empty()) NotifyActiveX(_OnlineUiHandle, kNotifyCheckDirty);
  if (!_CheckIsDirty && !_OfflineUiHandle.empty()) NotifyActiveX(_OfflineUiHandle, kNotifyCheckDirty);
  if (!_CheckIsDirty) return true;

  const std::wstring answer = AskUser(L"buttonsYesNoCancel", GetString(L"INFORMATION"), GetString(L"DIRTY_ITEM_WARNING"));
  if (answer == L"buttonCancel") return false;
  if (answer == L"buttonYes" || answer == L"buttonNo") {
    const LONG code = answer == L"buttonYes" ? kNotifyDirtyYes : kNotifyDirtyNo;
    // Both sets of screens get the decision, even if only one of them reported edits, and the flag
    // is then lowered so that the next check starts fresh.
    if (!_OnlineUiHandle.empty()) NotifyActiveX(_OnlineUiHandle, code);
    if (!_OfflineUiHandle.empty()) NotifyActiveX(_OfflineUiHandle, code);
    _CheckIsDirty = false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Communication hand-over and release
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::SetCommunication(IFdtCommunication* communication, VARIANT_BOOL* result) {
  // The outcome is told through result, not through the return value: each path here returns S_OK,
  // and a refusal shows only as result staying false.
  BlockEntryLog trace("CDeviceDtmBase::SetCommunication");
  SetFlag(result, false);

  // Both questions to the user come before any member is changed, so a refusal leaves the current
  // channel, state and data source as they were.
  if (_OfflineNavigationOpen &&
      AskUser(L"buttonsYesNo", L"Warning", L"Offline screens are open. Do you want to proceed with connect request?") ==
          L"buttonNo")
    return S_OK;
  if (!RunUnsavedValuesCheck()) return S_OK;

  if (communication == nullptr) {
    // No interface: the channel is taken away and the DTM works offline.
    DTM_LOG_ERROR("CDeviceDtmBase::SetCommunication Icommunication parameter is NULL");
    SetDtmState(DtmStateCommunicationSet);
    SetFlag(result, true);
    _Communication = nullptr;
    // The call takes the cookie by reference and sets it to 0 once it has tried the revoke, so a
    // later SetCommunication does not revoke the same entry again.
    if (_CommunicationCookie != 0) RevokeInterfaceFromGlobal(_CommunicationCookie);
    if (_TransactionManager != nullptr) _TransactionManager->ClearCommunicationCookie();
    SwitchDatasource(kDataSourceOffline);
    return S_OK;
  }

  if (!CheckDtmState(DtmOperation::SetCommunication, _DtmState)) return S_OK;
  SetDtmState(DtmStateCommunicationSet);
  _Communication = communication;
  // A validity check that was waiting on the previous channel no longer counts; the new channel
  // needs its own.
  _DeviceCheckPending = false;

  if (!_GIT) {
    DTM_LOG_ERROR(Narrow(L"CDeviceDtmBase::SetCommunication _GIT Null"));
    return S_OK;
  }
  DWORD cookie = 0;
  // The raw pointer in _Communication serves direct calls from this object, while the transaction
  // manager gets only the cookie and so can fetch the interface from the GIT for its own thread.
  HRESULT hr = _GIT->RegisterInterfaceInGlobal(communication, uuidof<IFdtCommunication>(), &cookie);
  if (FAILED(hr)) {
    DTM_LOG_ERROR("CDeviceDtmBase::SetCommunication RegisterInterfaceInGlobal failed for IFdtCommunication, hr = "
                  << hr);
    return S_OK;
  }
  if (_CommunicationCookie != 0) RevokeInterfaceFromGlobal(_CommunicationCookie);  // never leak an earlier entry
  // The new entry is registered before the old one is revoked, and this assignment has to follow
  // the revoke, which sets the member to 0. In the other order the new entry would be the one
  // revoked.
  _CommunicationCookie = cookie;

  if (_TransactionManager != nullptr) {
    _TransactionManager->SetCommunicationCookie(_CommunicationCookie);
  } else {
    DTM_LOG_ERROR(Narrow(L"CDeviceDtmBase::SetCommunication _TransactionManager Null"));
  }
  // Result turns true once the channel is stored and registered, before the connect request. If
  // that request cannot be made, the hand-over still counts as accepted and only the two resets
  // below are skipped.
  SetFlag(result, true);

  if (!InitializeCommunication()) {
    DTM_LOG_ERROR("CDeviceDtmBase::SetCommunication InitializeCommunication failed");
    return S_OK;
  }
  _PrepareToReleaseCalled = 0;
  _ScreenCount = 0;
  return S_OK;
}

// Winds the channel down in steps: ask the user, wait for the workers, send the disconnect
// request, go offline, withdraw the cookie, then tell the frame. _Communication itself stays set
// until ReleaseCommunication. Refusals return S_OK with result false; a failing frame event
// returns its own error code.
HRESULT CDeviceDtmBase::PrepareToReleaseCommunication(VARIANT_BOOL* result) {
  BlockEntryLog trace("ICDeviceDtmBase::PrepareToReleaseCommunication");
  SetFlag(result, false);
  // Raised before the checks, so it stays 1 even when the release is refused below;
  // SetCommunication lowers it again after its connect step.
  _PrepareToReleaseCalled = 1;

  if (_OnlineNavigationOpen && !IsDtmInspectorFrame()) {
    DTM_LOG_ERROR("CDeviceDtmBase::PrepareToReleaseCommunication online screens are open");
    if (AskUser(L"buttonsYesNo", L"Warning",
                L"Online screens are open. Do you want to proceed with disconnect request?") == L"buttonNo")
      return S_OK;
  }
  if (!RunUnsavedValuesCheck()) return S_OK;

  // The single-device and upload/download threads end first; the frame's
  // thread keeps dispatching messages meanwhile.
  WaitForSingleDeviceWorkers();
  if (_UpDownloadThread != nullptr) DtmLib::WaitWithMessageLoop(_UpDownloadThread, INFINITE);

  // The state is judged only after the dialogs and waits, because messages dispatched during them
  // can change it.
  if (!CheckDtmState(DtmOperation::PrepareToReleaseCommunication, _DtmState)) return S_OK;
  if (_UpDownloadRunning) {
    DTM_LOG_ERROR("CDeviceDtmBase::PrepareToReleaseCommunication Upload or Download in progress unable to release "
                  "communication return false");
    return S_OK;
  }
  if (!_DtmEventsPtr) {
    DTM_LOG_ERROR("CDeviceDtmBase::PrepareToReleaseCommunication _DtmEventsPtr Null ");
    return S_OK;
  }

  // A failed disconnect request does not stop the release: the channel is given up whether or not
  // the other side could be told.
  if (DisconnectRequest() != S_OK) DTM_LOG_ERROR("");

  // The manager loses the cookie before the GIT entry is revoked, so it is not left holding a
  // cookie that no longer resolves.
  if (_TransactionManager != nullptr) _TransactionManager->ClearCommunicationCookie();
  SwitchDatasource(kDataSourceOffline);

  if (_CommunicationCookie != 0) {
    HRESULT hr = RevokeInterfaceFromGlobal(_CommunicationCookie);
    if (FAILED(hr)) {
      DTM_LOG_ERROR("CDeviceDtmBase::PrepareToReleaseCommunication: RevokeInterfaceFromGlobal failed for "
                    "_CommunicationCookie while removing comm interface from GIT, hr = "
                    << hr);
    }
    // The revoke already zeroes the member, except when _GIT is null and it returns early; this
    // line covers that case.
    _CommunicationCookie = 0;
  }

  HRESULT hr = _DtmEventsPtr->OnPreparedToReleaseCommunication(_SystemTag.get());
  if (FAILED(hr)) {
    DTM_LOG_ERROR(Narrow(L"CDeviceDtmBase::PrepareToReleaseCommunication OnPreparedToReleaseCommunication Failed"));
    return hr;
  }
  _ConnectionStatus = kConnectionNotConnected;
  _DeviceCheckPending = false;  // a check still running has nothing left to check
  hr = _DtmEventsPtr->OnFunctionChanged(_SystemTag.get());
  if (FAILED(hr)) {
    DTM_LOG_ERROR("CDeviceDtmBase::PrepareToReleaseCommunication OnFunctionChanged Failed");
    return hr;
  }
  SetFlag(result, true);
  _ScreenCount = 0;
  return S_OK;
}

// Builds the disconnect document and sends it over _Communication under a fresh invoke id. Having
// no document or no channel counts as nothing to send and gives S_OK; a missing builder, a failed
// build or a failed send gives an error code.
HRESULT CDeviceDtmBase::DisconnectRequest() {
  BlockEntryLog trace("CDeviceDtmBase::DisconnectRequest");
  com::ComPtr<IXmlObject> request;
  PrepareDisConnectRequest(request.Out());
  const com::Bstr invokeId = CreateGuidBstr();
  if (!request) {
    DTM_LOG_ERROR("CDeviceDtmBase::DisconnectRequest xmlObjPtr NULL");
    return S_OK;
  }
  com::ComPtr<IXmlBuilder> builder = request.As<IXmlBuilder>();
  com::Bstr text;
  if (!builder) {
    DTM_LOG_ERROR("CDeviceDtmBase::DisconnectRequest xmlObjPtr has no builder");
    return E_NOINTERFACE;
  }
  HRESULT hr = builder->Build(text.Out());
  if (FAILED(hr)) {
    DTM_LOG_ERROR("CDeviceDtmBase::DisconnectRequest Build failed hr = " << hr);
    return hr;
  }
  if (_Communication) {
    VARIANT_BOOL accepted = VARIANT_FALSE;
    hr = _Communication->DisconnectRequest(invokeId.get(), text.get(), &accepted);
    if (FAILED(hr)) {
      DTM_LOG_ERROR("Communication->DisconnectRequest failed with code " << hr);
      return hr;
    }
  }
  return S_OK;
}

// Takes the cookie by reference so that the caller's copy is spent together with the entry. A
// cookie of 0 means no entry and is accepted, which makes a second call harmless.
HRESULT CDeviceDtmBase::RevokeInterfaceFromGlobal(DWORD& cookie) {
  if (!_GIT) {
    DTM_LOG_ERROR("RevokeInterfaceFromGlobal _GIT is NULL");
    return S_OK;
  }
  if (cookie == 0) return S_OK;
  HRESULT hr = _GIT->RevokeInterfaceFromGlobal(cookie);
  if (FAILED(hr)) {
    DTM_LOG_ERROR("CDeviceDtmBase::RevokeInterfaceFromGlobal failed for dwCookie while removing comm interface from "
                  "GIT hr = "
                  << hr << ", cookie = " << cookie);
  }
  // Zeroed even after a failed revoke, so an entry is tried once only; the caller can still see
  // the failure in the return value.
  cookie = 0;
  return hr;
}

// Second half of the release, after PrepareToReleaseCommunication: drops the interface pointer and
// puts the DTM back to the configured state.
HRESULT CDeviceDtmBase::ReleaseCommunication(VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::ReleaseCommunication");
  SetFlag(result, false);
  if (!CheckDtmState(DtmOperation::ReleaseCommunication, _DtmState)) return S_OK;
  _Communication = nullptr;
  SetDtmState(DtmStateConfigured);
  _ConnectionStatus = kConnectionNotConnected;
  _ConnectPending = false;  // no answer can come on a channel that is gone
  _DeviceCheckPending = false;
  // Lowers the online signal, so that a thread waiting on it from now on blocks until a later
  // connection raises it.
  if (_EventOnline != nullptr) ResetEvent(_EventOnline);
  if (!_DtmEventsPtr) {
    DTM_LOG_ERROR("CDeviceDtmBase::ReleaseCommunication _DtmEventsPtr Null ");
    return S_OK;
  }
  // The frame is told only after the members above are reset, so if it calls back from this event
  // it already finds the DTM without a channel.
  HRESULT hr = _DtmEventsPtr->OnFunctionChanged(_SystemTag.get());
  if (FAILED(hr)) {
    DTM_LOG_ERROR("CDeviceDtmBase::ReleaseCommunication: OnFunctionChanged Failed");
    return hr;
  }
  // The device's values read over the channel are stale now; the offline
  // data set (the current data source since the release was prepared) keeps
  // its values.
  {
    // A shared lock is enough because only the pointer is read here; it keeps a holder of the
    // exclusive lock from swapping the data source during the call.
    std::shared_lock lock(_DataSourceLock);
    if (_OnlineDataSource) _OnlineDataSource->ExpireAllCache();
  }
  SetFlag(result, true);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Connect request and the frame's communication events
// ---------------------------------------------------------------------------

BOOL CDeviceDtmBase::InitializeCommunication() {
  BlockEntryLog trace("CDeviceDtmBase::InitializeCommunication");
  // Raised before the request goes out, because the response may arrive while ConnectRequest is
  // still running. OnConnectResponse then lowers it, and since the guard only ever clears the
  // flag, it is not raised again afterwards.
  _ConnectPending = true;
  // The flag stands for an outstanding request: every way out on which none
  // went to the frame clears it again, so that callers waiting for a connect
  // response do not wait for one that never comes.
  bool requestSent = false;
  // Holds references, not copies, so the destructor sees the value requestSent has at the moment
  // of leaving, whichever return is taken.
  struct PendingGuard {
    bool& pending;
    const bool& sent;
    ~PendingGuard() {
      if (!sent) pending = false;
    }
  } guard{_ConnectPending, requestSent};

  com::ComPtr<IXmlBuilder> builder;
  {
    // The fieldbus layer hands over a reference of its own.
    com::ComPtr<IXmlObject> request = com::ComPtr<IXmlObject>::Adopt(PrepareConnectRequest());
    // The builder reference keeps the object alive after request goes out of scope at the end of
    // this block.
    builder = request.As<IXmlBuilder>();
  }
  if (!builder) {
    DTM_LOG_ERROR("CDeviceDtmBase::InitializeCommunication PrepareConnectRequest failed");
    return 0;
  }
  com::Bstr document;
  HRESULT hr = builder->Build(document.Out());
  if (FAILED(hr)) {
    DTM_LOG_ERROR("CDeviceDtmBase::InitializeCommunication XmlBuilder Build failed hr = " << hr);
    return 0;
  }
  com::ComPtr<IFdtCommunicationEvents> callback;
  // This is the interface on which the frame delivers its response and later events. It is taken
  // from _GenericDtm, the outer object, and stays null if that is not set or does not offer it.
  if (_GenericDtm) _GenericDtm->QueryInterface(uuidof<IFdtCommunicationEvents>(), callback.OutVoid());
  const com::Bstr invokeId = CreateGuidBstr();

  if (!_Communication) {
    DTM_LOG_ERROR("CDeviceDtmBase::InitializeCommunication _Communication Null");
    _ConnectionStatus = kConnectionNotConnected;
    if (_DtmEventsPtr) {
      if (FAILED(_DtmEventsPtr->OnFunctionChanged(_SystemTag.get())))
        DTM_LOG_ERROR("CDeviceDtmBase::InitializeCommunication OnFunctionChanged Failed");
    } else {
      DTM_LOG_ERROR("CDeviceDtmBase::InitializeCommunication _DtmEventsPtr Null ");
    }
    return 0;
  }

  DTM_LOG_DEBUG("CDeviceDtmBase::InitializeCommunication ConnectRequest DATA : "
                << Narrow(com::BstrView(document.get())));
  VARIANT_BOOL accepted = VARIANT_FALSE;
  hr = _Communication->ConnectRequest(callback.get(), invokeId.get(), _ConnectCommandText.get(), document.get(),
                                      &accepted);
  // Three things must hold for a request to count as outstanding: the call succeeded, the frame
  // accepted it, and the frame is not the inspector. Otherwise the guard clears _ConnectPending
  // and the status becomes not connected.
  if (SUCCEEDED(hr) && accepted != VARIANT_FALSE && !IsDtmInspectorFrame()) {
    requestSent = true;
    DTM_LOG_INFO("CDeviceDtmBase::InitializeCommunication _Communication->ConnectRequest Call Finished ...");
    return 1;
  }

  DTM_LOG_ERROR("CDeviceDtmBase::InitializeCommunication _Communication->ConnectRequest Failed hr = "
                << hr << ", result = " << accepted);
  _ConnectionStatus = kConnectionNotConnected;
  if (!_DtmEventsPtr) {
    DTM_LOG_ERROR("CDeviceDtmBase::InitializeCommunication _DtmEventsPtr Null ");
    return 0;
  }
  if (FAILED(_DtmEventsPtr->OnFunctionChanged(_SystemTag.get()))) {
    DTM_LOG_ERROR("CDeviceDtmBase::InitializeCommunication OnFunctionChanged Failed");
    return 0;
  }
  DTM_LOG_INFO("CDeviceDtmBase::InitializeCommunication _Communication->ConnectRequest Call Finished ...");
  // A return of 1 therefore does not prove that a response will follow: it also covers a request
  // that was turned down and reported to the frame. _ConnectPending tells the two apart.
  return 1;
}

// Handles a connection broken off from the other side. The channel itself is kept: _Communication
// and its cookie are untouched, and the state goes back to communication set, not to configured as
// in ReleaseCommunication.
HRESULT CDeviceDtmBase::OnAbort(BSTR) {
  BlockEntryLog trace("CDeviceDtmBase::OnAbort");
  if (!CheckDtmState(DtmOperation::OnAbort, _DtmState)) return S_OK;
  if (_DtmEventsPtr) _DtmEventsPtr->OnOnlineStateChanged(_SystemTag.get(), VARIANT_FALSE);
  _ConnectionStatus = kConnectionAborted;
  if (!_DtmEventsPtr) {
    DTM_LOG_ERROR("CDeviceDtmBase::OnAbort _DtmEventsPtr Null ");
    return S_OK;
  }
  HRESULT hr = _DtmEventsPtr->OnFunctionChanged(_SystemTag.get());
  if (FAILED(hr)) {
    DTM_LOG_ERROR("CDeviceDtmBase::OnAbort OnFunctionChanged Failed");
    return hr;
  }
  // Tells the transaction manager about the break before the user sees the message, so that
  // transactions are not left running on the lost connection while it is shown.
  if (_TransactionManager != nullptr) _TransactionManager->AbortCommunication();
  ReportErrorToFrame(GetLocalizedString(L"COMMUNICATION_ABORT_MSG"));
  SetDtmState(DtmStateCommunicationSet);
  return S_OK;
}

HRESULT CDeviceDtmBase::OnConnectResponse(BSTR invokeId, BSTR responseXml) {
  BlockEntryLog trace("CDeviceDtmBase::OnConnectResponse");
  DTM_LOG_DEBUG(Narrow(com::BstrView(responseXml)));
  if (!CheckDtmState(DtmOperation::OnConnectResponse, _DtmState)) return S_OK;
  // Lowered before the response is examined, since an answer of either kind ends the wait; whether
  // the connection is good is settled in HandleConnectResponse.
  _ConnectPending = false;
  return HandleConnectResponse(invokeId, responseXml);
}

// Only passes the offline state on to the frame. The members that describe the connection are
// reset by PrepareToReleaseCommunication and ReleaseCommunication, which do not wait for this
// answer.
HRESULT CDeviceDtmBase::OnDisconnectResponse(BSTR, BSTR) {
  BlockEntryLog trace("CDeviceDtmBase::OnDisconnectResponse");
  if (_DtmEventsPtr) _DtmEventsPtr->OnOnlineStateChanged(_SystemTag.get(), VARIANT_FALSE);
  return S_OK;
}

HRESULT CDeviceDtmBase::OnTransactionResponse(BSTR invokeId, BSTR responseXml) {
  BlockEntryLog trace("CDeviceDtmBase::OnTransactionResponse");
  if (!CheckDtmState(DtmOperation::OnTransactionResponse, _DtmState)) return S_OK;
  return HandleTransactionResponse(invokeId, responseXml);
}

HRESULT CDeviceDtmBase::CancelAction(BSTR, VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::CancelAction");
  SetFlag(result, false);
  try {
    if (!CheckDtmState(DtmOperation::CancelAction, _DtmState)) return S_OK;
    // Only a transfer that still runs can be cancelled: the cancel must take
    // the running flag down before the worker's end does (the worker then
    // ends as cancelled). Once the worker has ended, the cancel comes too late
    // and is refused; the worker's own report stands.
    if (_EventCancelUpdownloadOperation != nullptr && _UpDownloadRunning.exchange(false)) {
      DTM_LOG_INFO("CDeviceDtmBase::CancelAction Upload/Download operation canceled by user event = "
                   << _EventCancelUpdownloadOperation);
      SetEvent(_EventCancelUpdownloadOperation);
      // The worker holds a handle of its own; this one is the object's.
      CloseHandle(_EventCancelUpdownloadOperation);
      // Cleared after closing, so a second cancel finds no event and is refused instead of using a
      // closed handle.
      _EventCancelUpdownloadOperation = nullptr;
      SetFlag(result, true);
    } else {
      DTM_LOG_ERROR("CDeviceDtmBase::CancelAction _EventCancelUpdownloadOperation is null, not possible to cancel "
                    "Upload/Download operation");
    }
  } catch (const std::exception& error) {
    DTM_LOG_ERROR("CDeviceDtmBase::CancelAction exception occured " << error.what());
  } catch (...) {
    DTM_LOG_ERROR("CDeviceDtmBase::CancelAction exception occured ");
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Device validity check
// ---------------------------------------------------------------------------

BOOL CDeviceDtmBase::IsValidDevice() {
  BlockEntryLog trace("CDeviceDtmBase::IsValidDevice");
  ItemCollection items;
  DeviceValidityItemDefinition* names = _ConfigurationHelper.GetDeviceValidityItemDefinition(_DeviceInformationName);
  if (names == nullptr) return 1;  // nothing to read, no callback follows
  for (const std::wstring* name : {&names->GetManufacturerCodeItem(), &names->GetSoftwareRevisionItem(),
                                   &names->GetHardwareRevisionItem(), &names->GetDeviceTypeIdItem(),
                                   &names->GetDeviceRevisionItem()})
    items.Add(Item(*name));

  com::ComPtr<ITypeInfoProvider> provider;
  if (_GenericDtm) _GenericDtm->QueryInterface(uuidof<ITypeInfoProvider>(), provider.OutVoid());
  if (!provider) {
    DTM_LOG_ERROR(" CDeviceDtmBase::IsValidDevice : typeInfoProvider is Null");
    return 0;
  }
  // A safe array of records needs the record description of its element type, so without the one
  // for DataItem the items cannot be packed for the read.
  com::ComPtr<IRecordInfo> record;
  com::Bstr recordName(L"DataItem");
  if (FAILED(provider->GetRecordInfo(recordName.get(), record.Out())) || !record) {
    DTM_LOG_ERROR(" CDeviceDtmBase::IsValidDevice : record information of DataItem missing");
    return 0;
  }
  com::SafeArray array(ItemCollection::ToSafeArray(items, record.get()));
  com::Bstr id(kDeviceValidationId);
  // The same id is passed twice and marks this read as the validation read, which sets its results
  // apart from those of other reads.
  HRESULT hr = ReadAsync(array.get(), id.get(), id.get());
  if (FAILED(hr)) {
    DTM_LOG_ERROR("CDeviceDtmBase::IsValidDevice validation read not queued hr = " << hr);
  } else {
    // Set only when the read was queued. The return value is 1 either way, so this flag is what
    // shows whether a callback is still to come.
    _DeviceCheckPending = true;
  }
  return 1;
}

// Compares the connected device with the configured one, identity first and revision second, and
// starts the features read only if neither comparison fails. With no validity items configured
// there is nothing to compare and the features read starts directly.
HRESULT CDeviceDtmBase::DeviceValidityCallBack(SAFEARRAY* results, INT status) {
  BlockEntryLog trace("CDeviceDtmBase::DeviceValidityCallBack");
  _DeviceCheckPending = false;
  // Status 0 stands for a read that failed as a whole, so the device is reported as invalid
  // without looking at the results.
  if (status == 0) {
    ReportInvalidDevice(GetLocalizedString(L"INVALID_DEVICE"));
    return S_OK;
  }
  ItemValueResultCollection collection;
  if (results != nullptr) ItemValueResultCollection::FromSafeArray(results, collection);

  DeviceInformationDefinition* deviceInfo = _ConfigurationHelper.GetDeviceInformationDefinition(_DeviceInformationName);
  if (deviceInfo == nullptr) {
    DTM_LOG_ERROR("DeviceValidityCallBack deviceInfo  Null");
    return S_OK;
  }

  bool failed = false;
  if (DeviceValidityItemDefinition* names = _ConfigurationHelper.GetDeviceValidityItemDefinition(_DeviceInformationName)) {
    // A value the device did not deliver, or one that does not convert,
    // fails the check instead of passing it on a default.
    LONG manufacturer = 0;
    std::wstring deviceType;
    LONG revision = 0;
    std::wstring revisionText;
    // Turned true as the last step of the block below, so a missing item, a bad status or an
    // exception from a conversion leaves it false and the identity test fails.
    bool read = false;
    try {
      const ItemValueResult* m = collection.Find(names->GetManufacturerCodeItem());
      const ItemValueResult* t = collection.Find(names->GetDeviceTypeIdItem());
      const ItemValueResult* r = collection.Find(names->GetDeviceRevisionItem());
      if (m != nullptr && t != nullptr && r != nullptr && IsGoodStatus(m->GetStatus()) &&
          IsGoodStatus(t->GetStatus()) && IsGoodStatus(r->GetStatus())) {
        manufacturer = m->GetIntValue();
        deviceType = t->GetStringValue();
        revision = r->GetIntValue();
        revisionText = std::to_wstring(revision);
        read = true;
      }
    } catch (const std::exception& error) {
      DTM_LOG_ERROR("DeviceValidityCallBack identity value not convertible: " << error.what());
    }

    const LONG expectedManufacturer = deviceInfo->GetManufacturerCode();
    const std::wstring& expectedType = deviceInfo->GetDeviceTypeId();
    if (!read || manufacturer != expectedManufacturer || deviceType != expectedType) {
      DTM_LOG_ERROR("DeviceValidityCallBack connected device not valid one. Expected Manufacture ID = "
                    << expectedManufacturer << ", Device ID = " << Narrow(expectedType));
      DTM_LOG_ERROR("DeviceValidityCallBack Connected device Manufacture ID = " << manufacturer << ", Device ID = "
                                                                                << Narrow(deviceType));
      DTM_LOG_ERROR("DeviceValidityCallBack Connected device Device Revision = " << revision);
      ReportInvalidDevice(
          platform::text::CheckedFormat(GetLocalizedString(L"INVALID_DEVICE"), {deviceInfo->GetDeviceName()}));
      failed = true;
    } else if (revision != LeadingDecimal(deviceInfo->GetDeviceRevision())) {
      ReportInvalidDevice(platform::text::CheckedFormat(GetLocalizedString(L"INVALID_TRANSMITTER_REVISION"),
                                                        {revisionText, deviceInfo->GetDeviceRevision()}));
      failed = true;
    }
  }
  if (!failed) StartFeaturesRead();
  return S_OK;
}

// Looks up the software revision among values already read and leaves the comparison and the
// message to CheckRevisionList. A value that is absent or does not convert gives FALSE without a
// message to the frame.
BOOL CDeviceDtmBase::ValidateSoftwareRevisions(const ItemValueResultCollection& results) {
  DeviceInformationDefinition* deviceInfo = _ConfigurationHelper.GetDeviceInformationDefinition(_DeviceInformationName);
  DeviceValidityItemDefinition* names = _ConfigurationHelper.GetDeviceValidityItemDefinition(_DeviceInformationName);
  const ItemValueResult* read = names ? results.Find(names->GetSoftwareRevisionItem()) : nullptr;
  if (read == nullptr) return FALSE;
  try {
    return CheckRevisionList(read->GetStringValue(), deviceInfo, false) ? TRUE : FALSE;
  } catch (const std::exception& error) {
    DTM_LOG_ERROR("CDeviceDtmBase::ValidateSoftwareRevisions revision not readable: " << error.what());
    return FALSE;
  }
}

BOOL CDeviceDtmBase::ValidateHardwareRevisions(const ItemValueResultCollection& results) {
  // May be null; CheckRevisionList tests for that and then returns false.
  DeviceInformationDefinition* deviceInfo = _ConfigurationHelper.GetDeviceInformationDefinition(_DeviceInformationName);
  DeviceValidityItemDefinition* names = _ConfigurationHelper.GetDeviceValidityItemDefinition(_DeviceInformationName);
  const ItemValueResult* read = names ? results.Find(names->GetHardwareRevisionItem()) : nullptr;
  if (read == nullptr) return FALSE;
  try {
    return CheckRevisionList(read->GetStringValue(), deviceInfo, true) ? TRUE : FALSE;
  } catch (const std::exception& error) {
    DTM_LOG_ERROR("CDeviceDtmBase::ValidateHardwareRevisions revision not readable: " << error.what());
    return FALSE;
  }
}

// Shared by both revision checks; hardware selects the list and the message text. A missing list
// fails the check with a log entry only, whereas a revision not on the list, or an empty list,
// also builds a message for the frame.
bool CDeviceDtmBase::CheckRevisionList(const std::wstring& revision, DeviceInformationDefinition* deviceInformation,
                                       bool hardware) {
  const ConfigurationElementList* revisions = nullptr;
  if (deviceInformation != nullptr)
    revisions = hardware ? deviceInformation->GetHardwareRevisions() : deviceInformation->GetSoftwareRevisions();
  if (revisions == nullptr) {
    if (hardware)
      DTM_LOG_ERROR("CDeviceDtmBase::ValidateHardwareRevisions hardwareRevs NULL");
    else
      DTM_LOG_ERROR("CDeviceDtmBase::ValidateSoftwareRevisions softwareRevs NULL");
    return false;
  }
  std::wstring supported;
  for (const auto& entry : *revisions) {
    const std::wstring listed = entry->GetAttribute(L"revision");
    // The match is on the exact text, so "1" and "01" differ, unlike the numeric comparison of the
    // device revision in DeviceValidityCallBack.
    if (listed == revision) return true;
    // Collects what would have been accepted for the message: entries "1" and "2" give "1;2;".
    supported += listed + L";";
  }
  const std::wstring message = platform::text::CheckedFormat(
      GetLocalizedString(hardware ? L"INVALID_HARDWARE_REVISION" : L"INVALID_SOFTWARE_REVISION"),
      {revision, supported});

  com::ComPtr<IFdtContainer> container;
  HRESULT hr = _GIT ? _GIT->GetInterfaceFromGlobal(_FdtContainerCookie, uuidof<IFdtContainer>(), container.OutVoid())
                    : E_POINTER;
  com::ComPtr<IDtmEvents> events;
  if (SUCCEEDED(hr) && container) hr = container.As(&events);
  // The events interface is fetched only to find out whether the frame can be reached; the message
  // itself goes through ReportErrorToFrame.
  if (SUCCEEDED(hr) && events) {
    ReportErrorToFrame(message);
  } else {
    DTM_LOG_ERROR("ReportInvalidDevice GetInterfaceFromGlobal failed for IID_IFdtEvents hr = " << hr);
  }
  return false;
}

void CDeviceDtmBase::ReportInvalidDevice(const std::wstring& message) {
  BlockEntryLog trace("CDeviceDtmBase::ReportInvalidDevice");
  // Set before the frame is looked up, so the invalid state is recorded even if the frame cannot
  // be reached and the method returns early.
  _ConnectionStatus = kConnectionInvalidDevice;
  if (!_GIT) {
    DTM_LOG_ERROR("CDeviceDtmBase::ReportInvalidDevice GIT is NULL");
    return;
  }
  com::ComPtr<IFdtContainer> container;
  // Fetching the container by cookie gives a pointer that is valid in the calling thread's
  // apartment, so the method does not depend on which thread delivered the results.
  HRESULT hr = _GIT->GetInterfaceFromGlobal(_FdtContainerCookie, uuidof<IFdtContainer>(), container.OutVoid());
  com::ComPtr<IDtmEvents> events;
  if (SUCCEEDED(hr) && container) hr = container.As(&events);
  if (FAILED(hr) || !events) {
    DTM_LOG_ERROR("CDeviceDtmBase::ReportInvalidDevice GetInterfaceFromGlobal failed for IID_IFdtEvents hr = " << hr);
    return;
  }
  // The user's message goes first, then the offline state, and last the function change, by which
  // time _ConnectionStatus already says invalid device.
  ReportErrorToFrame(message);
  events->OnOnlineStateChanged(_SystemTag.get(), VARIANT_FALSE);
  events->OnFunctionChanged(_SystemTag.get());
}

}  // namespace DtmLib
