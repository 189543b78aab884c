// A test container's asynchronous reads that go through the DTM object, as
// the frame's container does: a page's read is queued at the DTM
// (IGenericDtm2::ReadAsync2 under the container's invoke id) and completed
// when the DTM answers on IDtmDataExchange::ReadAsyncCallback, the page's
// callback given the results and status on the thread that answers.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "CoreLib/DtmLib/Callback.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

namespace test_support {

class QueuedDtmReads {
 public:
  QueuedDtmReads(com::ComPtr<IGenericDtm> dtm, std::wstring invokeId)
      : dtm_(std::move(dtm)), invokeId_(std::move(invokeId)) {}

  // DtmGui::Read: keeps `callback` (owned from here on) and queues the read.
  long Queue(SAFEARRAY* items, const std::wstring& requestId, DtmLib::Callback* callback, int priority) {
    callbacks_[requestId].reset(callback);
    auto queue = dtm_.As<IGenericDtm2>();
    if (!queue) return E_NOINTERFACE;
    return queue->ReadAsync2(items, com::Bstr(invokeId_).get(), com::Bstr(requestId).get(), priority);
  }

  // IDtmDataExchange::ReadAsyncCallback: true when the answer completed a
  // queued read (an unknown request or an answer without results is ignored).
  bool Complete(SAFEARRAY* results, BSTR requestId, ULONG status) {
    auto entry = callbacks_.find(com::BstrToWString(requestId));
    if (entry == callbacks_.end() || results == nullptr) return false;
    DtmLib::ItemValueResultCollection collection;
    DtmLib::ItemValueResultCollection::FromSafeArray(results, collection);
    std::unique_ptr<DtmLib::Callback> callback = std::move(entry->second);
    callbacks_.erase(entry);
    callback->SetContext(com::BstrToWString(requestId));
    callback->SetReadResults(collection);
    callback->SetStatusCode(static_cast<DtmLib::StatusCode>(status));
    callback->ReadCall();
    return true;
  }

 private:
  com::ComPtr<IGenericDtm> dtm_;
  std::wstring invokeId_;
  std::map<std::wstring, std::unique_ptr<DtmLib::Callback>> callbacks_;
};

}  // namespace test_support
