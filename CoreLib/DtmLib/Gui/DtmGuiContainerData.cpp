// The container's data operations: each forwards to its data exchange, which
// keeps the request table, the counters and the completions.
#include "CoreLib/DtmLib/Gui/DtmGuiContainerBase.h"
#include "CoreLib/DtmLib/ModuleContext.h"

namespace DtmLib {

long DtmGuiContainerBase::Read(SAFEARRAY* items, std::wstring requestId, Callback* callback, int priority) {
  ModuleContextScope context;
  return _DataExchange.Read(items, std::move(requestId), callback, priority);
}

long DtmGuiContainerBase::Write(SAFEARRAY* values, std::wstring requestId, Callback* callback, int priority) {
  ModuleContextScope context;
  return _DataExchange.Write(values, std::move(requestId), callback, priority);
}

void DtmGuiContainerBase::CancelCallback(std::wstring requestId) {
  ModuleContextScope context;
  _DataExchange.CancelCallback(std::move(requestId));
}

void DtmGuiContainerBase::CancelAllCallbacks() { _DataExchange.CancelAllCallbacks(); }

StatusCode DtmGuiContainerBase::ReadItems(const ItemCollection& items, ItemValueResultCollection& results) {
  return _DataExchange.ReadItemsStatus(items, results);
}

long DtmGuiContainerBase::ReadItems(std::wstring requestId, ItemCollection& items, ItemValueResultCollection& results) {
  ModuleContextScope context;
  return _DataExchange.ReadItems(std::move(requestId), items, results);
}

long DtmGuiContainerBase::ReadItems(ItemCollection& items, ItemValueResultCollection& results) {
  ModuleContextScope context;
  return _DataExchange.ReadItems(items, results);
}

long DtmGuiContainerBase::ReadItem(std::wstring requestId, Item& item, ItemValueResult& result) {
  ModuleContextScope context;
  return _DataExchange.ReadItem(std::move(requestId), item, result);
}

long DtmGuiContainerBase::ReadItem(Item& item, ItemValueResult& result) {
  ModuleContextScope context;
  return _DataExchange.ReadItem(item, result);
}

long DtmGuiContainerBase::WriteItem(ItemValue& value, ItemResult& result) {
  ModuleContextScope context;
  return _DataExchange.WriteItem(value, result);
}

long DtmGuiContainerBase::WriteItems(ItemValueCollection& values, ItemResultCollection& results) {
  ModuleContextScope context;
  return _DataExchange.WriteItems(values, results);
}

long DtmGuiContainerBase::WriteItemsAsync(ItemValueCollection& values, ItemResultCollection& results,
                                          ReadWriteCallbackInterface* callback) {
  ModuleContextScope context;
  return _DataExchange.WriteItemsAsync(values, results, callback);
}

HRESULT DtmGuiContainerBase::ReadAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) {
  ModuleContextScope context;
  return _DataExchange.ReadAsyncCallback(results, requestId, status);
}

HRESULT DtmGuiContainerBase::WriteAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) {
  ModuleContextScope context;
  return _DataExchange.WriteAsyncCallback(results, requestId, status);
}

}  // namespace DtmLib
