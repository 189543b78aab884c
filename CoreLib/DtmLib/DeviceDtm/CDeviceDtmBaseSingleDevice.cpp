// CDeviceDtmBase: single-device data access. The frame lists the DTM's
// published items and reads or writes them by number; each request is taken
// at once and answered later by a worker thread of its own through the
// frame's single-device events, with the request's invoke id.
//
// Every started worker is tracked until its thread has ended: releasing the
// communication and destroying the object wait for all of them, since they
// use this object directly. Each read and write request has a cancel event of
// its own; see SingleDeviceRequests for who owns it.
#include <memory>
#include <sstream>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/DeviceDtm/ResultFlag.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/SingleDevice/SingleDeviceAccess.h"
#include "CoreLib/DtmLib/SingleDevice/SingleDeviceItemListHandler.h"
#include "CoreLib/DtmLib/SingleDevice/SingleDeviceReadRequestHandler.h"
#include "CoreLib/DtmLib/SingleDevice/SingleDeviceWriteRequestHandler.h"
#include "CoreLib/DtmLib/Thread.h"
#include "CoreLib/DtmLib/Wait.h"
#include "platform/com/git.h"
#include "platform/com/safearray.h"
#include "xmldocs/generic/SingleDevReadRequest.h"

namespace DtmLib {
namespace {

// The 16-bit numbers of a one-dimensional array, from its lower to its upper bound.
std::optional<std::vector<SHORT>> ItemNumbers(SAFEARRAY* array) {
  if (array == nullptr || SafeArrayGetDim(array) != 1) return std::nullopt;
  VARTYPE type = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(array, &type)) || type != VT_I2) return std::nullopt;
  LONG lower = 0;
  LONG upper = -1;
  if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)))
    return std::nullopt;
  std::vector<SHORT> numbers;
  for (LONG index = lower; index <= upper; ++index) {
    SHORT number = 0;
    if (FAILED(SafeArrayGetElement(array, &index, &number))) return std::nullopt;
    numbers.push_back(number);
  }
  return numbers;
}

}  // namespace

HRESULT CDeviceDtmBase::ItemListRequest(BSTR invokeId, VARIANT_BOOL* result) {
  BlockEntryLog trace("IDtmSingleDeviceDataAccess::ItemListRequest");
  SetFlag(result, false);
  // Built from the configuration alone: no wait for the connection. The item
  // list cannot be cancelled, so it gets no cancel event.
  if (CreateSingleDeviceRequestHandler(std::make_unique<SingleDeviceItemListHandler>(),
                                       com::BstrToWString(invokeId), false) == 0) {
    return S_OK;
  }
  SetFlag(result, true);
  return S_OK;
}

void CDeviceDtmBase::WaitForSingleDeviceConnection(const char* notConnectedText, const char* resetText) {
  if (_ConnectionStatus == kConnectionConnected) return;
  if (!_ConnectPending) {
    DTM_LOG_DEBUG(notConnectedText << _ConnectionStatus);
    DTM_LOG_DEBUG(resetText);
    if (_EventOnline != nullptr) ResetEvent(_EventOnline);
    InitializeCommunication();
  }
  // A connect request that did not go out (the pending flag is cleared then)
  // is never answered: nothing to wait for.
  if (_ConnectPending && _EventOnline != nullptr) DtmLib::WaitWithMessageLoop(_EventOnline, kSingleDeviceConnectWaitMs);
  _ConnectPending = false;
}

std::optional<std::vector<SHORT>> CDeviceDtmBase::GetDtmSelectionItemIDs(BSTR itemSelectionList) {
  BlockEntryLog trace("CDeviceDtmBase::GetDtmSelectionItemIDs");
  com::ComPtr<IXmlObject> object;
  HRESULT hr = Parse(com::Bstr(L"GenericVarnP.SingleDevReadRequest").get(), itemSelectionList, object.Out());
  com::ComPtr<_SingleDevReadRequest> request;
  if (SUCCEEDED(hr) && object) object->QueryInterface(uuidof<_SingleDevReadRequest>(), request.OutVoid());
  if (FAILED(hr) || !request) {
    DTM_LOG_ERROR("SingleDeviceReadRequestHandler::GetSingleDeviceReadResponseXMLObject Parse Failed for "
                  "GENERICDTM_SINGLEDEVICEDATA");
    return std::nullopt;
  }
  com::SafeArray ids;
  if (FAILED(request->GetDtmItemSelectionList(ids.Out())) || !ids) return std::nullopt;
  return ItemNumbers(ids.get());
}

HRESULT CDeviceDtmBase::ReadRequest(BSTR invokeId, BSTR itemSelectionXml, VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::ReadRequest");
  SetFlag(result, false);
  WaitForSingleDeviceConnection(
      "CDeviceDtmBase::ReadRequest communication not initialized, present CONNECTION STATUS = ",
      "CDeviceDtmBase::ReadRequest _EventOnline Reseted");
  if (_UpDownloadThread != nullptr) DtmLib::WaitWithMessageLoop(_UpDownloadThread, INFINITE);

  auto worker = std::make_unique<SingleDeviceReadRequestHandler>();
  // A request whose selection cannot be taken apart is still answered (with
  // an empty text), so that the frame does not wait for its invoke id forever.
  if (std::optional<std::vector<SHORT>> ids = GetDtmSelectionItemIDs(itemSelectionXml)) {
    worker->SetItemIds(std::move(*ids));
  }
  if (CreateSingleDeviceRequestHandler(std::move(worker), com::BstrToWString(invokeId)) == 0) {
    DTM_LOG_ERROR("");
    return S_OK;
  }
  SetFlag(result, true);
  return S_OK;
}

HRESULT CDeviceDtmBase::WriteRequest(BSTR invokeId, BSTR itemListXml, VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::WriteRequest");
  SetFlag(result, false);
  WaitForSingleDeviceConnection(
      "CDeviceDtmBase::WriteRequest communication not initialized, present CONNECTION STATUS = ",
      "CDeviceDtmBase::WriteRequest _EventOnline Reseted");
  auto worker = std::make_unique<SingleDeviceWriteRequestHandler>();
  worker->SetRequestXml(com::BstrToWString(itemListXml));
  if (CreateSingleDeviceRequestHandler(std::move(worker), com::BstrToWString(invokeId)) == 0) {
    DTM_LOG_ERROR("");
    return S_OK;
  }
  _ModifiedInDevice = VARIANT_TRUE;
  SetFlag(result, true);
  return S_OK;
}

LONG CDeviceDtmBase::CreateSingleDeviceRequestHandler(std::unique_ptr<SingleDeviceAccess> worker,
                                                      const std::wstring& invokeId, bool cancellable) {
  BlockEntryLog trace("CDeviceDtmBase::CreateSingleDeviceRequestHandler");
  if (!worker) return 0;
  SingleDeviceRequests::CancelEvent cancel;
  if (cancellable) {
    cancel = _SingleDeviceRequests.NewCancelEvent(invokeId);
    if (!cancel) {
      DTM_LOG_ERROR("CDeviceDtmBase::CreateSingleDeviceRequestHandler CreateEvent failed");
      return 0;
    }
  }
  worker->SetAutoDelete(true);
  worker->SetDtm(this);
  worker->SetGlobalInterfaceTable(_GIT);
  worker->SetGenericDtmCookie(_GenericDtmCookie);
  worker->SetFdtContainerCookie(_FdtContainerCookie);
  worker->SetInvokeId(invokeId);
  worker->SetSystemTag(_SystemTag.str());
  worker->SetConfigurationHelper(&_ConfigurationHelper);
  worker->SetCancelEvent(cancel);

  HANDLE thread = nullptr;
  if (!CreateNewThread(worker.get(), &thread)) {
    DTM_LOG_ERROR("IDtmSingleDeviceDataAccess::ItemListRequest CreateNewThread failed ");
    return 0;
  }
  // The thread owns (and deletes) the worker from here on.
  worker.release();
  _SingleDeviceRequests.AddWorker(thread, std::move(cancel));
  return 1;
}

HRESULT CDeviceDtmBase::CancelRequest(BSTR invokeId, VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::CancelRequest");
  if (result == nullptr) return E_POINTER;
  HANDLE event = nullptr;
  if (!_SingleDeviceRequests.Cancel(com::BstrToWString(invokeId), &event)) {
    SetFlag(result, false);
    return S_OK;
  }
  DTM_LOG_INFO("CDeviceDtmBase::CancelRequest Upload/Download operation canceled by user event = "
               << static_cast<const void*>(event));
  SetFlag(result, true);
  return S_OK;
}

void CDeviceDtmBase::WaitForSingleDeviceWorkers() { _SingleDeviceRequests.WaitForAll(true); }

}  // namespace DtmLib
