#include "CoreLib/DtmLib/SingleDevice/SingleDeviceWriteRequestHandler.h"

#include <exception>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Item.h"
#include "CoreLib/DtmLib/ItemValueCompare.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/com/variant.h"
#include "xmldocs/generic/SingleDevResponse.h"
#include "xmldocs/generic/SingleDevWriteRequest.h"

namespace DtmLib {

com::ComPtr<IXmlObject> SingleDeviceWriteRequestHandler::GetSingleDeviceWriteResponseXMLObject() {
  return EmptyAnswerDocument(
      L"SingleDeviceWriteResponse.xml", L"GenericVarnP.SingleDevWriteResponse",
      "SingleDeviceWriteRequestHandler::GetSingleDeviceWriteResponseXMLObject GetFileContent Failed",
      "SingleDeviceWriteRequestHandler::GetSingleDeviceWriteResponseXMLObject Parse Failed for "
      "GENERICDTM_SINGLEDEVICEDATA");
}

std::wstring SingleDeviceWriteRequestHandler::BuildSingleDeviceWriteResponse(IXmlObject* document) {
  if (document == nullptr || _Dtm == nullptr || !_GenericDtmPtr) throw com::ComError(E_POINTER);
  com::ComPtr<_SingleDevWriteResponse> response;
  if (FAILED(document->QueryInterface(uuidof<_SingleDevWriteResponse>(), response.OutVoid())) || !response)
    throw com::ComError(E_POINTER);

  com::ComPtr<IXmlObject> requestObject;
  com::ComPtr<_SingleDevWriteRequest> request;
  HRESULT hr = _GenericDtmPtr->Parse(com::Bstr(L"GenericVarnP.SingleDevWriteRequest").get(),
                                     com::Bstr(_RequestXml).get(), requestObject.Out());
  if (SUCCEEDED(hr) && requestObject)
    requestObject->QueryInterface(uuidof<_SingleDevWriteRequest>(), request.OutVoid());
  SHORT count = 0;
  if (FAILED(hr) || !request || FAILED(request->GetItemListSize(&count))) {
    DTM_LOG_ERROR("SingleDeviceWriteRequestHandler::BuildSingleDeviceWriteResponse SingleDeviceWriteRequest Parse "
                  "failed");
    return {};
  }

  for (SHORT index = 0; index < count; ++index) {
    SHORT id = 0;
    com::Variant value;
    SHORT at = index;
    if (FAILED(request->GetItemID(&at, &id)) || FAILED(request->GetItemValue(&at, value.Out()))) {
      DTM_LOG_ERROR("SingleDeviceWriteRequestHandler::BuildSingleDeviceWriteResponse item " << index
                                                                                             << " cannot be read");
      continue;
    }
    DataItemDefinition* dataItem =
        DataItemOfNumber(id, "SingleDeviceWriteRequestHandler::BuildSingleDeviceWriteResponse DtmItemDefinition null",
                         "SingleDeviceWriteRequestHandler::BuildSingleDeviceWriteResponse DataItemDefinition null");
    if (dataItem == nullptr) continue;
    const std::optional<bool> online = DataMode();
    if (!online) continue;
    // The value written as the answer gives it; none: "bad"/"invalidValue".
    std::optional<std::wstring> answer;
    bool reachable = *online;
    if (dataItem->GetAccess() == DataItemAccess_Read) {
      // Published with write access 0: never written.
      DTM_LOG_ERROR("SingleDeviceWriteRequestHandler::BuildSingleDeviceWriteResponse item "
                    << Narrow(dataItem->GetName()) << " is read-only; not written");
      reachable = true;
    } else if (*online) {
      ItemValue written;
      ItemResult result;
      StatusCode status = Status::kGeneralFailure;
      try {
        written = ItemValue(dataItem->GetName(), value.raw());
        status = _Dtm->WriteItem(written, result);
      } catch (const std::exception& e) {
        DTM_LOG_ERROR("SingleDeviceWriteRequestHandler::BuildSingleDeviceWriteResponse writing "
                      << Narrow(dataItem->GetName()) << " failed: " << e.what());
      }
      if (IsWrittenStatus(status) && IsWrittenStatus(result.GetStatus())) answer = ItemValueText(written);
    }
    hr = AddItemAnswer(*response, id, reachable, *dataItem, answer);
    if (FAILED(hr)) {
      DTM_LOG_ERROR("SingleDeviceWriteRequestHandler::BuildSingleDeviceWriteResponse adding item "
                    << id << " failed hr = " << hr);
    }
  }
  return BuildText(document);
}

void SingleDeviceWriteRequestHandler::Run() {
  BlockEntryLog trace("SingleDeviceWriteRequestHandler::Run");
  com::ComPtr<IXmlObject> document = GetSingleDeviceWriteResponseXMLObject();
  if (!document) return;
  const std::wstring text = BuildSingleDeviceWriteResponse(document.get());
  if (IsCancelled()) {
    DTM_LOG_DEBUG("SingleDeviceWriteRequestHandler::Run Event Canceled by User");
    return;
  }
  SingleDeviceEvents()->OnWriteResponse(_InvokeId.get(), com::Bstr(text).get());
}

}  // namespace DtmLib
