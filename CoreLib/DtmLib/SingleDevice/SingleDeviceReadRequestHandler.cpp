/*
 * Reads the requested items and answers the frame with a single document. For each number the
 * builder resolves the data item, asks for the data mode, reads the device when online and lets
 * AddItemAnswer choose the form of the entry. An optional string carries the outcome of the read,
 * where empty means no usable value.
 */
#include "CoreLib/DtmLib/SingleDevice/SingleDeviceReadRequestHandler.h"

#include <exception>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Item.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "xmldocs/generic/SingleDevResponse.h"

namespace DtmLib {

com::ComPtr<IXmlObject> SingleDeviceReadRequestHandler::GetSingleDeviceReadResponseXMLObject() {
  return EmptyAnswerDocument(
      L"SingleDeviceReadResponse.xml", L"GenericVarnP.SingleDevReadResponse",
      "SingleDeviceReadRequestHandler::GetSingleDeviceReadResponseXMLObject GetFileContent Failed",
      "SingleDeviceReadRequestHandler::GetSingleDeviceReadResponseXMLObject Parse Failed for "
      "GENERICDTM_SINGLEDEVICEDATA");
}

std::wstring SingleDeviceReadRequestHandler::BuildSingleDeviceReadResponse(IXmlObject* document) {
  if (document == nullptr || _Dtm == nullptr) throw com::ComError(E_POINTER);
  com::ComPtr<_SingleDevReadResponse> response;
  if (FAILED(document->QueryInterface(uuidof<_SingleDevReadResponse>(), response.OutVoid())) || !response)
    throw com::ComError(E_POINTER);
  for (SHORT id : _ItemIds.value_or(std::vector<SHORT>{})) {
    DataItemDefinition* dataItem =
        DataItemOfNumber(id, "SingleDeviceReadRequestHandler::BuildSingleDeviceReadResponse DtmItemDefinition null",
                         "SingleDeviceReadRequestHandler::BuildSingleDeviceReadResponse DataItemDefinition null");
    if (dataItem == nullptr) continue;
    // Asked again for each item, so a change of mode takes effect in the middle of a request: if
    // the device goes offline after the first of three items, the other two answer "noConnection".
    const std::optional<bool> online = DataMode();
    if (!online) continue;
    std::optional<std::wstring> value;
    if (*online) {
      ItemValueResult result;
      const StatusCode status = _Dtm->ReadItem(Item(dataItem->GetName()), result);
      // Both the status of the call and the status stored in the result must be good; otherwise
      // the value stays empty.
      if (IsGoodStatus(status) && IsGoodStatus(result.GetStatus())) {
        try {
          value = result.GetStringValue();
        } catch (const std::exception& e) {
          // Caught here so that a value without a text form costs only its own entry its value,
          // not the whole answer.
          DTM_LOG_ERROR("SingleDeviceReadRequestHandler::BuildSingleDeviceReadResponse value of "
                        << Narrow(dataItem->GetName()) << " has no text: " << e.what());
        }
      }
    }
    // Offline the value is empty too, but AddItemAnswer tests the mode first, so the entry is not
    // reported as "invalidValue".
    const HRESULT hr = AddItemAnswer(*response, id, *online, *dataItem, value);
    if (FAILED(hr)) {
      DTM_LOG_ERROR("SingleDeviceReadRequestHandler::BuildSingleDeviceReadResponse adding item " << id
                                                                                                  << " failed hr = " << hr);
    }
  }
  return BuildText(document);
}

void SingleDeviceReadRequestHandler::Run() {
  BlockEntryLog trace("SingleDeviceReadRequestHandler::Run");
  std::wstring text;
  // A list that is set but empty takes this branch and yields a document without added entries.
  if (_ItemIds) {
    com::ComPtr<IXmlObject> document = GetSingleDeviceReadResponseXMLObject();
    if (!document) return;
    text = BuildSingleDeviceReadResponse(document.get());
  } else {
    DTM_LOG_ERROR("SingleDeviceReadRequestHandler::Run the request names no items; answered with an empty text");
  }
  // Tested after the reads, so a cancel that arrives during them still suppresses the answer.
  if (IsCancelled()) {
    DTM_LOG_DEBUG("SingleDeviceReadRequestHandler::Run Event Canceled by User");
    return;
  }
  SingleDeviceEvents()->OnReadResponse(_InvokeId.get(), com::Bstr(text).get());
}

}  // namespace DtmLib
