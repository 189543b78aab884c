#include "CoreLib/DtmLib/SingleDevice/SingleDeviceWriteRequestHandler.h"

#include <algorithm>
#include <exception>
#include <set>
#include <vector>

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

  // The request's values are judged as one change against the state it
  // leaves; a refused value (and every value a rule binds to it) is not sent
  // and answered as not written, and what is left is judged again. The rest
  // goes out in one batch, in an order the device takes; a value the device
  // refuses fails its own group, not the frame's other items.
  struct Entry {
    SHORT id = 0;
    DataItemDefinition* dataItem = nullptr;
    ItemValue value;
    bool reachable = false;
    bool sent = false;
  };
  std::vector<Entry> entries;
  ItemValueCollection change;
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
    Entry entry;
    entry.id = id;
    entry.dataItem = dataItem;
    entry.reachable = *online;
    if (dataItem->GetAccess() == DataItemAccess_Read) {
      // Published with write access 0: never written.
      DTM_LOG_ERROR("SingleDeviceWriteRequestHandler::BuildSingleDeviceWriteResponse item "
                    << Narrow(dataItem->GetName()) << " is read-only; not written");
      entry.reachable = true;
    } else if (*online) {
      try {
        entry.value = ItemValue(dataItem->GetName(), value.raw());
        entry.sent = true;
        change.Add(entry.value);
      } catch (const std::exception& e) {
        DTM_LOG_ERROR("SingleDeviceWriteRequestHandler::BuildSingleDeviceWriteResponse writing "
                      << Narrow(dataItem->GetName()) << " failed: " << e.what());
      }
    }
    entries.push_back(std::move(entry));
  }
  ItemResultCollection results;
  if (!change.empty()) {
    // A refused value is not sent, nor is any value a rule binds to it (its
    // group goes whole or not at all); what is left is judged again without
    // them, until the check takes it.
    ItemValueCollection sent = change;
    // The check reads the device once for the change and its write plans
    // from the same reading.
    _Dtm->OpenChangeReading(change);
    while (!sent.empty()) {
      const std::vector<CDeviceDtmBase::ChangeRefusal> refusals =
          _Dtm->ChangeRefusals(sent, CDeviceDtmBase::ValueContext::kCurrent);
      if (refusals.empty()) break;
      std::set<std::wstring> refused;
      for (const CDeviceDtmBase::ChangeRefusal& refusal : refusals) {
        DTM_LOG_ERROR("SingleDeviceWriteRequestHandler::BuildSingleDeviceWriteResponse "
                      << Narrow(refusal.item) << " refused before it was sent: " << Narrow(refusal.reason));
        std::vector<std::wstring> group{refusal.item};
        for (std::size_t i = 0; i < group.size(); ++i) {
          for (const std::wstring& other : _Dtm->RelatedItems(group[i])) {
            if (sent.Contains(other) && std::find(group.begin(), group.end(), other) == group.end())
              group.push_back(other);
          }
        }
        refused.insert(group.begin(), group.end());
      }
      ItemValueCollection left;
      for (const ItemValue& value : sent)
        if (refused.count(value.GetName()) == 0) left.Add(value);
      // A refusal that names no value of the change refuses all of it: the
      // check fails closed.
      if (left.size() == sent.size()) left.Clear();
      sent = std::move(left);
    }
    try {
      // A value the device refuses fails its own group only (and what needed
      // it): the frame's other items are answered as written.
      if (sent.empty()) _Dtm->CloseChangeReading();
      else _Dtm->WriteItemsWithoutMessageLoop(sent, results, ChangeUndo::kGroup);
    } catch (const std::exception& e) {
      DTM_LOG_ERROR("SingleDeviceWriteRequestHandler::BuildSingleDeviceWriteResponse writing failed: " << e.what());
    }
  }
  for (const Entry& entry : entries) {
    // The value written as the answer gives it; none: "bad"/"invalidValue".
    std::optional<std::wstring> answer;
    if (entry.sent) {
      const ItemResult* result = results.Find(entry.value.GetName());
      if (result != nullptr && IsWrittenStatus(result->GetStatus())) answer = ItemValueText(entry.value);
    }
    hr = AddItemAnswer(*response, entry.id, entry.reachable, *entry.dataItem, answer);
    if (FAILED(hr)) {
      DTM_LOG_ERROR("SingleDeviceWriteRequestHandler::BuildSingleDeviceWriteResponse adding item "
                    << entry.id << " failed hr = " << hr);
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
