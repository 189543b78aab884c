// FieldbusDeviceDtmBase: the FF H1 connect sequence (connect response, SM
// identify, FMS initiate), the routing of the frame's transaction responses
// by connection phase, and the disconnect request.
//
// Every step that fails ends the whole sequence: the phase goes back to idle,
// the DTM to "not connected" with the offline data source, and the frame is
// told (offline, function list changed). No step is left waiting for an
// answer the frame will never send: the frame answers each accepted request
// exactly once.
#include <shared_mutex>
#include <string>
#include <string_view>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/TransactionManager.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/FieldbusLib/FieldbusDataSource.h"
#include "CoreLib/FieldbusLib/FieldbusDeviceDtmBase.h"
#include "CoreLib/FieldbusLib/FrameServices.h"
#include "interfaces/XmlObject.h"
#include "platform/com/bstr_view.h"
#include "platform/win/sync.h"
#include "xmldocs/fieldbus/H1ConnectResponse.h"
#include "xmldocs/fieldbus/H1DisConnectRequest.h"
#include "xmldocs/fieldbus/H1FmsInitiateRequest.h"
#include "xmldocs/fieldbus/H1FmsInitiateResponse.h"
#include "xmldocs/fieldbus/H1SmIdentifyRequest.h"
#include "xmldocs/fieldbus/H1SmIdentifyResponse.h"

namespace FieldbusLib {
namespace {

// Runs a handshake whose steps are driven by the frame's answers. HandleConnectResponse stores the
// communication reference, has the online data source created and sends the SM identify;
// HandleTransactionResponse then uses _FFH1CommunicationState to pass each answer on, first to the
// identify handler, which sends the FMS initiate, and then to the initiate handler, which makes
// the online source current. The shared state is that phase, the connection status and
// _CommunicationReference, which the initiate answer replaces. Failing steps go through
// AbandonConnectSequence, which resets the phase, so a later answer is dropped.
constexpr wchar_t kConnectErrorText[] =
    L"Could not connect to the device. Please verify the network and wire setup.\r\nError String = ";

// Tells a fieldbus online data source the DTM object's new communication
// reference (its read requests carry it).
void TellReference(DtmLib::DataSource* online, const com::Bstr& reference) {
  // The cast gives null both for a missing source and for one of another type, and nothing is told
  // then. That is the case on a first connect, before OnCommunicationSet has created the source.
  if (auto* source = dynamic_cast<FieldbusDataSource*>(online)) {
    // The length comes from the string itself, and a null pointer is replaced by an empty literal
    // because a view must not be built by measuring a null pointer.
    source->SetCommunicationReference(std::wstring_view(reference.get() ? reference.get() : L"", reference.length()));
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Document helpers
// ---------------------------------------------------------------------------

std::wstring FieldbusDeviceDtmBase::ReadTemplate(const wchar_t* fileName) {
  com::Bstr text;
  // The result is not checked: a missing file gives an empty text, and the callers find out when
  // they parse it.
  GetFileContent(fileName, text.Out());
  return text.str();
}

HRESULT FieldbusDeviceDtmBase::ParseDocument(const wchar_t* progId, const std::wstring& text,
                                             com::ComPtr<IXmlObject>& object) {
  // Cleared first, so a failed parse cannot leave the caller with the object of an earlier
  // document.
  object = nullptr;
  com::Bstr id(progId);
  com::Bstr xml(text);
  return Parse(id.get(), xml.get(), object.Out());
}

HRESULT FieldbusDeviceDtmBase::BuildDocument(IXmlObject* object, com::Bstr& text) {
  if (object == nullptr) return E_POINTER;
  com::ComPtr<IXmlBuilder> builder;
  HRESULT hr = com::ComPtr<IXmlObject>(object).As(&builder);
  // A query that succeeds without a pointer is reported as E_NOINTERFACE too. Callers in the
  // channels file compare with exactly this code to tell a missing builder from a failed build.
  if (FAILED(hr) || !builder) return E_NOINTERFACE;
  return builder->Build(text.Out());
}

// ---------------------------------------------------------------------------
// Failure of the sequence
// ---------------------------------------------------------------------------

HRESULT FieldbusDeviceDtmBase::AbandonConnectSequence(const char* caller, const std::wstring& message) {
  // The DTM's own state is reset before the frame is told. A frame that calls back from inside one
  // of the events then meets the idle phase and the offline source, not a half-open connection.
  _FFH1CommunicationState = FFH1StateIdle;
  _ConnectionStatus = DtmLib::kConnectionNotConnected;
  if (_TransactionManager != nullptr) {
    _TransactionManager->SetCommunicationStatus(DtmLib::CommunicationStatus_NotConnected);
  }
  SwitchDatasource(DtmLib::kDataSourceOffline);
  HRESULT result = S_OK;
  // A missing events interface does not stop the clean-up: the state is already reset, and the
  // message below is still reported.
  if (!_DtmEventsPtr) {
    DTM_LOG_ERROR(caller << " _DtmEventsPtr Null ");
    result = E_POINTER;
  } else {
    // Its failure is logged but not returned; the result is that of OnFunctionChanged alone.
    HRESULT hr = _DtmEventsPtr->OnOnlineStateChanged(_SystemTag.get(), VARIANT_FALSE);
    if (FAILED(hr)) DTM_LOG_ERROR(caller << " OnOnlineStateChanged Failed hr = " << hr);
    result = _DtmEventsPtr->OnFunctionChanged(_SystemTag.get());
    if (FAILED(result)) DTM_LOG_ERROR(caller << " OnFunctionChanged Failed");
  }
  // The SM identify and FMS steps pass an empty message, so their failures reach the frame as
  // state changes without a text for the user.
  if (!message.empty()) ReportErrorToFrame(message);
  return result;
}

// ---------------------------------------------------------------------------
// Connect request and response
// ---------------------------------------------------------------------------

BOOL FieldbusDeviceDtmBase::InitializeCommunication() {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::InitializeCommunication");
  return DtmLib::CDeviceDtmBase::InitializeCommunication();
}

// Returns null when the document cannot be parsed. Detach gives up the local reference without
// releasing it, which is what makes the caller the owner.
IXmlObject* FieldbusDeviceDtmBase::PrepareConnectRequest() {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::PrepareConnectRequest");
  com::ComPtr<IXmlObject> request;
  HRESULT hr = ParseDocument(L"FieldbusVarnP.H1ConnectRequest", ReadTemplate(L"ConnectRequest.xml"), request);
  if (FAILED(hr)) {
    DTM_LOG_ERROR("Parse failed in FieldbusDeviceDtmBase::PrepareConnectRequest hr = " << hr);
    return nullptr;
  }
  return request.Detach();
}

// First step after the frame has answered the connect request. It returns 0 once the identify step
// has been started, even if that step failed, because SendSMIdentifyRequest returns nothing and
// ends the sequence itself.
HRESULT FieldbusDeviceDtmBase::HandleConnectResponse(BSTR, BSTR responseXml) {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::HandleConnectResponse");
  static constexpr char kCaller[] = "FieldbusDeviceDtmBase::HandleConnectResponse";
  com::ComPtr<IXmlObject> object;
  HRESULT hr = ParseDocument(L"FieldbusVarnP.H1ConnectResponse", com::BstrToWString(responseXml), object);
  // Stricter than FAILED: a success code other than S_OK also ends the sequence here.
  if (hr != S_OK || !object) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleConnectResponse Parse failed hr = " << hr);
    AbandonConnectSequence(kCaller, GetLocalizedString(L"COMMUNICATION_ERROR"));
    return hr;
  }
  com::ComPtr<_H1ConnectResponse> response = object.As<_H1ConnectResponse>();
  if (!response) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleConnectResponse objResponse Null");
    AbandonConnectSequence(kCaller, GetLocalizedString(L"COMMUNICATION_ERROR"));
    return 1;
  }

  VARIANT_BOOL communicationError = VARIANT_FALSE;
  if (FAILED(response->get_IsCommunicationError(&communicationError))) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleConnectResponse objConnect Null");
    // An error flag that cannot be read counts as an error, so the sequence does not go on with an
    // answer of unknown state.
    communicationError = VARIANT_TRUE;
  }
  if (communicationError == VARIANT_TRUE) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleConnectResponse comError TRUE");
    // This text is fixed English with the error string appended, unlike the other failures here,
    // which use a localised text.
    AbandonConnectSequence(kCaller, std::wstring(kConnectErrorText) + L"Communication Error");
    return 1;
  }

  com::Bstr reference;
  hr = response->get_CommunicationReference(reference.Out());
  // Later requests name the connection by this reference, so a null or an empty one ends the
  // sequence even when the call itself succeeded.
  if (FAILED(hr) || reference.is_null() || reference.length() == 0) {
    // Not connected; the frame hears of it, the user gets the text.
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleConnectResponse get_CommunicationReference failed, hr = " << hr);
    HRESULT told = AbandonConnectSequence(kCaller, GetLocalizedString(L"COMMUNICATION_ERROR"));
    // Three outcomes after the same failure: 0 when there was no events interface to tell, the
    // error code when the frame refused the event, and 1 when the frame was told.
    if (told == E_POINTER) return 0;
    if (FAILED(told)) return told;
    return 1;
  }

  // Must be stored before the next calls: TellReference passes the member on, and
  // SendSMIdentifyRequest puts it into its document.
  _CommunicationReference = reference;
  {
    // The shared lock covers the look-up of the online source and the call on it. The braces end
    // it before the calls below, of which OnCommunicationSet creates and stores that source.
    std::shared_lock lock(_DataSourceLock);
    TellReference(GetOnlineDataSource(), _CommunicationReference);
  }
  // Connected here means only that the frame has a connection. The online source is not yet
  // current and the frame gets no online event until the FMS initiate has been answered.
  _ConnectionStatus = DtmLib::kConnectionConnected;
  if (_TransactionManager != nullptr) {
    // The cookie goes first, so the manager already has it when its status changes to connected.
    _TransactionManager->SetCommunicationCookie(_CommunicationCookie);
    _TransactionManager->SetCommunicationStatus(DtmLib::CommunicationStatus_Connected);
  }
  // Comes before the identify request because HandleFmsInitiateResponse later switches to the
  // online source, which has to exist by then.
  OnCommunicationSet();
  SendSMIdentifyRequest();
  return 0;
}

HRESULT FieldbusDeviceDtmBase::OnCommunicationSet() {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::OnCommunicationSet");
  // The source is created once and kept across reconnects; a later connect only gives it the new
  // reference through TellReference.
  if (_OnLineDataSourceSet != 0) return S_OK;
  try {
    InitializeFieldbusDataSource();
    // Set only after the creation has returned. If that throws, the flag stays 0 and the next
    // connect tries again.
    _OnLineDataSourceSet = 1;
    // Passes a plain pointer; _OnlineDataSource remains the owner.
    if (_TransactionManager != nullptr) _TransactionManager->SetOnlineDataSource(_OnlineDataSource.get());
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::OnCommunicationSet catch block hr = "
                  << error.Error() << ", Description = " << DtmLib::Narrow(error.Description()));
  } catch (const std::exception& error) {
    DTM_LOG_ERROR("Exception in FieldbusDeviceDtmBase::OnCommunicationSet " << error.what());
  }
  // Also reached after a caught exception, so S_OK does not prove that a source exists; the log
  // does.
  return S_OK;
}

// ---------------------------------------------------------------------------
// Transaction responses by phase
// ---------------------------------------------------------------------------

HRESULT FieldbusDeviceDtmBase::HandleTransactionResponse(BSTR invokeId, BSTR responseXml) {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::HandleTransactionResponse");
  // During the handshake the phase alone picks the handler and the invoke identifier is not used.
  // Only one handshake request is sent per phase, so the phase is enough to tell which answer this
  // is.
  switch (_FFH1CommunicationState) {
    case FFH1StateConnected:
      if (_TransactionManager != nullptr) {
        _TransactionManager->OnTransactionResponse(invokeId, responseXml);
      } else {
        DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleTransactionResponse TransactionManager  null");
        DTM_LOG_ERROR(DtmLib::Narrow(com::BstrView(invokeId)));
        DTM_LOG_ERROR(DtmLib::Narrow(com::BstrView(responseXml)));
      }
      // The manager takes care of the answer itself; the frame gets 0 with or without a manager.
      return 0;
    case FFH1StateSmIdentifySent:
      return HandleSMIdentifyResponse(responseXml);
    case FFH1StateFmsInitiateSent:
      return HandleFmsInitiateResponse(responseXml);
    // An answer that arrives in the idle phase, for instance after the sequence was abandoned, is
    // ignored and still acknowledged with 0.
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------
// SM identify
// ---------------------------------------------------------------------------

void FieldbusDeviceDtmBase::SendSMIdentifyRequest() {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::SendSMIdentifyRequest");
  static constexpr char kCaller[] = "FieldbusDeviceDtmBase::SendSMIdentifyRequest";
  com::ComPtr<IXmlObject> object;
  HRESULT hr =
      ParseDocument(L"FieldbusVarnP.H1SmIdentifyRequest", ReadTemplate(L"FFH1SmIdentifyRequest.xml"), object);
  if (FAILED(hr) || !object) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::SendSMIdentifyRequest Parse Failed hr = " << hr);
    AbandonConnectSequence(kCaller, {});
    return;
  }
  com::ComPtr<_H1SmIdentifyRequest> request = object.As<_H1SmIdentifyRequest>();
  if (!request) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::SendSMIdentifyRequest objRequest failed");
    AbandonConnectSequence(kCaller, {});
    return;
  }
  // The node comes from NodeAddress: with _ThisNode 0 and _NodeID 20 the request goes to 20, with
  // _ThisNode 35 it goes to 35.
  request->SmIdentifyRequest(_CommunicationReference.get(), _LinkID, NodeAddress(), _SelectorID);
  com::Bstr text;
  hr = BuildDocument(object.get(), text);
  if (FAILED(hr)) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::SendSMIdentifyRequest Build failed");
    AbandonConnectSequence(kCaller, {});
    return;
  }
  com::Bstr invokeId(DtmLib::CreateGuidString());
  // Checked before the phase changes, so without a communication interface the DTM never waits for
  // an answer to a request that was not sent.
  if (!_Communication) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::SendSMIdentifyRequest TransactionRequest _Communication Null");
    AbandonConnectSequence(kCaller, {});
    return;
  }
  // Set before the call because the frame may answer from inside TransactionRequest. In the idle
  // phase HandleTransactionResponse would drop that answer and the sequence would stop there.
  _FFH1CommunicationState = FFH1StateSmIdentifySent;
  VARIANT_BOOL accepted = VARIANT_FALSE;
  hr = _Communication->TransactionRequest(invokeId.get(), text.get(), &accepted);
  // Both the call's result and the frame's accepted flag go into the decision. On a refusal
  // AbandonConnectSequence takes the phase set above back to idle.
  if (!FrameServices::IsAccepted(hr, accepted)) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::SendSMIdentifyRequest TransactionRequest failed hr = " << hr);
    AbandonConnectSequence(kCaller, {});
  }
}

// Reads the device's identifier and tag, stores them, and goes straight on to the FMS initiate,
// whose result it returns. An answer with a communication error is turned away before either
// member changes, so the values of the previous identification survive it.
HRESULT FieldbusDeviceDtmBase::HandleSMIdentifyResponse(BSTR responseXml) {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::HandleSMIdentifyResponse");
  static constexpr char kCaller[] = "FieldbusDeviceDtmBase::HandleSMIdentifyResponse";
  com::ComPtr<IXmlObject> object;
  HRESULT hr = ParseDocument(L"FieldbusVarnP.H1SmIdentifyResponse", com::BstrToWString(responseXml), object);
  if (FAILED(hr) || !object) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleSMIdentifyResponse Parse failed or xmlObject null ");
    AbandonConnectSequence(kCaller, {});
    return hr;
  }
  com::ComPtr<_H1SmIdentifyResponse> response = object.As<_H1SmIdentifyResponse>();
  if (!response) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleSMIdentifyResponse objResponse null");
    AbandonConnectSequence(kCaller, {});
    return 1;
  }
  com::Bstr deviceId;
  if (FAILED(response->get_DeviceID(deviceId.Out()))) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleSMIdentifyResponse  get_DeviceID Failed");
    // An unreadable identifier is treated as an empty one and does not end the sequence on its
    // own; the tag below is handled the same way.
    deviceId = com::Bstr();
  }
  com::Bstr deviceTag;
  const HRESULT tagResult = response->get_ResponseEntryTag(deviceTag.Out());
  if (FAILED(tagResult)) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleSMIdentifyResponse  bstrDeviceTag Failed");
    deviceTag = com::Bstr();
  }
  // An answer whose error flag cannot be read is not taken for a good one.
  VARIANT_BOOL communicationError = VARIANT_TRUE;
  if (FAILED(response->get_IsCommunicationError(&communicationError))) communicationError = VARIANT_TRUE;
  if (communicationError != VARIANT_FALSE) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleSMIdentifyResponse CommunicationError");
    AbandonConnectSequence(kCaller, {});
    // Returns the result of reading the tag, not an error code for the communication error, so
    // this may well be a success code.
    return tagResult;
  }

  _DeviceID = deviceId.str();
  _DeviceTag = deviceTag.str();
  // Has to follow the assignment above, because the device class writes _DeviceTag to its local
  // tag item.
  UpdateDeviceTag();
  if (_DeviceID.empty() && _DeviceTag.empty()) {
    _ConnectionStatus = DtmLib::kConnectionNotConnected;
    SwitchDatasource(DtmLib::kDataSourceOffline);
    if (!_DtmEventsPtr) {
      DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleSMIdentifyResponse _DtmEventsPtr Null ");
    } else {
      _DtmEventsPtr->OnOnlineStateChanged(_SystemTag.get(), VARIANT_FALSE);
      if (FAILED(_DtmEventsPtr->OnFunctionChanged(_SystemTag.get())))
        DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleSMIdentifyResponse OnFunctionChanged Failed");
    }
  }
  return SendFmsInitiateRequest();
}

// ---------------------------------------------------------------------------
// FMS initiate
// ---------------------------------------------------------------------------

HRESULT FieldbusDeviceDtmBase::SendFmsInitiateRequest() {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::SendFmsInitiateRequest");
  static constexpr char kCaller[] = "FieldbusDeviceDtmBase::SendFmsInitiateRequest";
  com::ComPtr<IXmlObject> object;
  HRESULT hr = ParseDocument(L"FieldbusVarnP.H1FmsInitiateRequest", ReadTemplate(L"FmsInitiateRequest.xml"), object);
  if (FAILED(hr) || !object) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::SendFmsInitiateRequest Parse failed or xmlObject Null");
    AbandonConnectSequence(kCaller, {});
    return hr;
  }
  com::ComPtr<_H1FmsInitiateRequest> request = object.As<_H1FmsInitiateRequest>();
  if (!request) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::SendFmsInitiateRequest objRequest Null");
    AbandonConnectSequence(kCaller, {});
    return E_FAIL;
  }
  com::Bstr connectOption(L"VCRSelector");
  // This is the tag the device has just reported in the SM identify answer, which is why the
  // initiate can only be built after that answer.
  com::Bstr tag(_DeviceTag);
  com::Bstr vfdTag(_VfdTag);
  // The three calls run in the order written, and all of them run before the first result is
  // looked at.
  const HRESULT steps[] = {
      request->FmsInitiateRequest(connectOption.get(), _CommunicationReference.get(), tag.get()),
      request->DataLinkAddress(_LinkID, NodeAddress(), _SelectorID),
      request->vfdTag(vfdTag.get()),
  };
  for (HRESULT step : steps) {
    // S_OK passes silently. Another success code, such as S_FALSE with the value 1, is logged but
    // the request is still sent; a failing code ends the sequence and is returned.
    if (step == S_OK) continue;
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::SendFmsInitiateRequest raw_FmsInitiateRequest Failed hr = " << step);
    if (FAILED(step)) {
      // A half-filled request would open the wrong connection: not sent.
      AbandonConnectSequence(kCaller, {});
      return step;
    }
  }
  com::Bstr text;
  hr = BuildDocument(object.get(), text);
  // Only S_OK lets the text go out, and any other result is returned as E_FAIL.
  if (hr != S_OK) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::SendFmsInitiateRequest Build Failed hr = " << hr);
    AbandonConnectSequence(kCaller, {});
    return E_FAIL;
  }
  com::Bstr invokeId(DtmLib::CreateGuidString());
  if (!_Communication) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::SendFmsInitiateRequest TransactionRequest _Communication Null");
    AbandonConnectSequence(kCaller, {});
    return 0;
  }
  VARIANT_BOOL accepted = VARIANT_FALSE;
  hr = _Communication->TransactionRequest(invokeId.get(), text.get(), &accepted);
  if (FrameServices::IsAccepted(hr, accepted)) {
    _FFH1CommunicationState = FFH1StateFmsInitiateSent;
    return hr;
  }
  DTM_LOG_ERROR("FieldbusDeviceDtmBase::SendFmsInitiateRequest TransactionRequest failed hr = " << hr);
  HRESULT told = AbandonConnectSequence(kCaller, {});
  // A refused request is reported to the caller as 0 unless the frame's function-changed event
  // itself failed; a missing events interface counts as 0 as well.
  if (told == E_POINTER) return 0;
  return FAILED(told) ? told : 0;
}

// Last step of the handshake. Until it succeeds the offline source stays current; afterwards the
// DTM works with the reference from this answer.
HRESULT FieldbusDeviceDtmBase::HandleFmsInitiateResponse(BSTR responseXml) {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::HandleFmsInitiateResponse");
  static constexpr char kCaller[] = "FieldbusDeviceDtmBase::HandleFmsInitiateResponse";
  com::ComPtr<IXmlObject> object;
  HRESULT hr = ParseDocument(L"FieldbusVarnP.H1FmsInitiateResponse", com::BstrToWString(responseXml), object);
  if (FAILED(hr) || !object) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleFmsInitiateResponse Parse failed or xmlObject null");
    AbandonConnectSequence(kCaller, {});
    return hr;
  }
  com::ComPtr<_H1FmsInitiateResponse> response = object.As<_H1FmsInitiateResponse>();
  if (!response) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleFmsInitiateResponse objResponse null");
    AbandonConnectSequence(kCaller, {});
    return 1;
  }
  // The member fails (no text) for an empty reference or a communication
  // error: the initiate is refused then.
  com::Bstr reference;
  hr = response->get_CommunicationReference(reference.Out());
  if (FAILED(hr) || reference.is_null()) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleFmsInitiateResponse bstrComRef null");
    AbandonConnectSequence(kCaller, {});
    return 1;
  }

  // Replaces the reference of the connect response. Channel documents and the disconnect request
  // read the same member, so they name the new one from here on.
  _CommunicationReference = reference;
  {
    // The source must have the new reference before the switch below makes it current, or its
    // first read requests would still carry the old one.
    std::shared_lock lock(_DataSourceLock);
    TellReference(GetOnlineDataSource(), _CommunicationReference);
  }
  SwitchDatasource(DtmLib::kDataSourceOnline);
  _ConnectionStatus = DtmLib::kConnectionConnected;
  // Signalled only after the switch and the status change, so a thread waiting on it finds both
  // done. The handle may be absent.
  if (_EventOnline != nullptr) SetEvent(_EventOnline);
  if (!_DtmEventsPtr) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleFmsInitiateResponse _DtmEventsPtr Null ");
  } else {
    _DtmEventsPtr->OnOnlineStateChanged(_SystemTag.get(), VARIANT_TRUE);
    if (FAILED(_DtmEventsPtr->OnFunctionChanged(_SystemTag.get())))
      DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleFmsInitiateResponse OnFunctionChanged Failed");
  }
  // The answer is not used: whatever the device check returns, the sequence completes.
  IsValidDevice();
  // From here on, transaction responses go to the transaction manager instead of a handshake
  // handler.
  _FFH1CommunicationState = FFH1StateConnected;
  return 0;
}

// ---------------------------------------------------------------------------
// Disconnect request
// ---------------------------------------------------------------------------

HRESULT FieldbusDeviceDtmBase::PrepareDisConnectRequest(IXmlObject** request) {
  // On success the caller receives the one reference to the document, handed over by Detach; on
  // failure the out pointer is null.
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::PrepareDisConnectRequest");
  if (request == nullptr) return E_POINTER;
  *request = nullptr;
  com::ComPtr<IXmlObject> object;
  HRESULT hr = ParseDocument(L"FieldbusVarnP.H1DisconnectRequest", ReadTemplate(L"DisconnectRequest.xml"), object);
  if (FAILED(hr) || !object) {
    DTM_LOG_ERROR("Parse failed in FieldbusDeviceDtmBase::PrepareDisConnectRequest");
    // A parse that succeeds without an object is turned into E_FAIL, so S_OK from this method
    // means that there is a document.
    return FAILED(hr) ? hr : E_FAIL;
  }
  com::ComPtr<_H1DisConnectRequest> disconnect = object.As<_H1DisConnectRequest>();
  if (!disconnect) {
    // A document without the expected interface is still returned, only without a reference put
    // into it.
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::PrepareDisConnectRequest objConnect NULL");
  } else {
    // Uses the reference current at this moment: that of the FMS initiate answer after a complete
    // sequence, that of the connect response if the sequence ended between the two.
    disconnect->put_CommunicationReference(_CommunicationReference.get());
  }
  *request = object.Detach();
  return S_OK;
}

}  // namespace FieldbusLib
