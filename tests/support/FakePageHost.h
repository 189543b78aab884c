// Test doubles around a page: the DTM object as a page sees it (configuration
// text from a loaded configuration file, language texts, application data,
// expression evaluation, record descriptions, the request queue's withdrawal)
// and the container's data access (DtmGui) with requests the test completes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Callback.h"
#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "platform/com/recordinfo.h"
#include "platform/win/module.h"
#include "tests/support/FakeGenericDtm.h"

namespace page_test {

// ITypeInfoProvider and IGenericDtm2 of the fake DTM (answered through its QueryInterface).
class FakeTypeInfoProvider : public test_support::DispatchObject<ITypeInfoProvider> {
 public:
  HRESULT GetRecordInfo(BSTR name, IRecordInfo** info) override {
    if (!library) return E_FAIL;
    return library->GetRecordInfoByName(com::BstrToWString(name).c_str(), info);
  }
  com::ComPtr<ITypeLib> library;
};

class FakeRequestQueue : public test_support::DispatchObject<IGenericDtm2> {
 public:
  HRESULT RemoveRequestFromQueueByRequestID(BSTR id) override {
    removed.push_back(com::BstrToWString(id));
    return S_OK;
  }
  HRESULT ReportErrorMessageToFrame(BSTR) override { return S_OK; }
  HRESULT FdtDeviceTypeSupported(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT IsLanguageSupported(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT WriteAsync2(SAFEARRAY*, BSTR, BSTR, INT) override { return E_NOTIMPL; }
  HRESULT ReadAsync2(SAFEARRAY*, BSTR, BSTR, INT) override { return E_NOTIMPL; }
  HRESULT LockDataSet(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT UnlockDataSet(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT IsDataSetLocked(VARIANT_BOOL*) override { return E_NOTIMPL; }
  std::vector<std::wstring> removed;
};

class FakePageDtm : public FakeGenericDtm {
 public:
  explicit FakePageDtm(DtmLib::DtmConfigurationPtr configuration) : configuration_(std::move(configuration)) {
    provider->library = nullptr;
    const std::wstring tlb = platform::GetProgramFolder() + L"GenericDtm.tlb";
    LoadTypeLib(tlb.c_str(), provider->library.Out());
    SetValue(L"DATA_MODE", com::Variant::Bool(true));
  }

  HRESULT GetConfigurationChildXml(BSTR section, BSTR element, BSTR* xml) override {
    return configuration_->GetSectionElementXml(com::Bstr(com::BstrToWString(section)).c_str(),
                                                com::Bstr(com::BstrToWString(element)).c_str(), xml);
  }
  HRESULT GetConfigurationXml(BSTR section, BSTR* xml) override {
    return configuration_->GetSectionXml(com::Bstr(com::BstrToWString(section)).c_str(), xml);
  }
  HRESULT GetApplicationPath(BSTR* path) override {
    *path = com::AllocBstr(platform::GetProgramFolder());
    return S_OK;
  }
  HRESULT GetAppDataPath(BSTR* path) override {
    *path = com::AllocBstr(L"/nonexistent/data/");
    return S_OK;
  }
  // The language table: the text of a key, the key itself when the table lacks it.
  HRESULT GetString(BSTR key, BSTR* text) override {
    const std::wstring name = com::BstrToWString(key);
    auto entry = strings.find(name);
    *text = com::AllocBstr(entry != strings.end() ? entry->second : name);
    return S_OK;
  }
  // The two markers without a feature call; any other text is a feature the
  // page should have evaluated itself (counted, and answered false).
  HRESULT EvaluateExpression(BSTR expression, VARIANT_BOOL* result) override {
    const std::wstring text = com::BstrToWString(expression);
    if (text.empty() || text == L"$__TRUE__$") {
      *result = VARIANT_TRUE;
    } else if (text == L"$__FALSE__$") {
      *result = VARIANT_FALSE;
    } else {
      unmarkedExpressions.push_back(text);
      *result = VARIANT_FALSE;
    }
    return S_OK;
  }

  std::map<std::wstring, std::wstring> strings;
  std::vector<std::wstring> unmarkedExpressions;
  com::ComPtr<FakeTypeInfoProvider> provider = com::MakeObject<FakeTypeInfoProvider>();
  com::ComPtr<FakeRequestQueue> queue = com::MakeObject<FakeRequestQueue>();
  bool offerQueue = true;  // false: no IGenericDtm2 (reads and writes raise E_POINTER)

 protected:
  bool QueryExtraInterface(REFIID riid, void** object) override {
    if (riid == uuidof<ITypeInfoProvider>()) {
      *object = static_cast<ITypeInfoProvider*>(provider.get());
      return true;
    }
    if (riid == uuidof<IGenericDtm2>() && offerQueue) {
      *object = static_cast<IGenericDtm2*>(queue.get());
      return true;
    }
    return false;
  }

 private:
  DtmLib::DtmConfigurationPtr configuration_;
};

// The container's data access: asynchronous reads wait in `pending` until the
// test completes them; synchronous reads answer from `deviceValues` (or, with
// `syncTimesOut`, come back as a wait that timed out: success, no results);
// the cache is a map.
class FakePageGui : public DtmLib::DtmGui {
 public:
  struct PendingRead {
    std::wstring requestId;
    DtmLib::ItemCollection items;
    DtmLib::Callback* callback;
    int priority;
  };

  ~FakePageGui() override {
    for (PendingRead& read : pending) delete read.callback;
  }

  long Read(SAFEARRAY* items, std::wstring requestId, DtmLib::Callback* callback, int priority) override {
    PendingRead read{requestId, {}, callback, priority};
    DtmLib::ItemCollection::FromSafeArray(items, read.items);
    pending.push_back(std::move(read));
    ++readCount;
    return S_OK;
  }
  // Completes the oldest pending read with `results` (as the container's window would).
  void CompleteOldest(const DtmLib::ItemValueResultCollection& results) {
    PendingRead read = std::move(pending.front());
    pending.erase(pending.begin());
    read.callback->SetContext(read.requestId);
    read.callback->SetReadResults(results);
    read.callback->SetStatusCode(0);
    read.callback->ReadCall();
    delete read.callback;
  }
  // Good results of every item of the oldest pending read, from `deviceValues`.
  DtmLib::ItemValueResultCollection AnswerFor(const PendingRead& read) const {
    DtmLib::ItemValueResultCollection results;
    for (const DtmLib::Item& item : read.items) {
      auto value = deviceValues.find(item.GetName());
      if (value == deviceValues.end()) {
        results.Add(DtmLib::ItemValueResult(item.GetName(), DtmLib::Status::kGeneralFailure));
      } else if (!results.Contains(item.GetName())) {
        results.Add(DtmLib::ItemValueResult(item.GetName(), value->second.raw(), 0));
      }
    }
    return results;
  }

  long ReadItems(std::wstring requestId, DtmLib::ItemCollection& items,
                 DtmLib::ItemValueResultCollection& results) override {
    syncRequestIds.push_back(requestId);
    if (syncTimesOut) return S_OK;
    for (const DtmLib::Item& item : items) {
      auto value = deviceValues.find(item.GetName());
      auto status = deviceStatuses.find(item.GetName());
      if (value != deviceValues.end())
        results.Add(DtmLib::ItemValueResult(item.GetName(), value->second.raw(),
                                            status != deviceStatuses.end() ? status->second : 0));
    }
    return S_OK;
  }
  long ReadItems(DtmLib::ItemCollection& items, DtmLib::ItemValueResultCollection& results) override {
    return ReadItems(L"", items, results);
  }
  DtmLib::StatusCode ReadItems(const DtmLib::ItemCollection& items, DtmLib::ItemValueResultCollection& results) override {
    DtmLib::ItemCollection copy = items;
    return ReadItems(copy, results) >= 0 ? 0 : DtmLib::Status::kGeneralFailure;
  }
  DtmLib::StatusCode ReadDataFromCache(const DtmLib::ItemCollection& items,
                                       DtmLib::ItemValueResultCollection& results) override {
    DtmLib::StatusCode status = 0;
    for (const DtmLib::Item& item : items) {
      auto value = cache.find(item.GetName());
      if (value == cache.end()) {
        results.Add(DtmLib::ItemValueResult(item.GetName(), DtmLib::Status::kNotInCache));
        status = DtmLib::Status::kNotInCache;
      } else {
        results.Add(DtmLib::ItemValueResult(item.GetName(), value->second.raw(), 0));
      }
    }
    return status;
  }
  DtmLib::StatusCode WriteDataToCache(DtmLib::ItemValueCollection values) override {
    for (const DtmLib::ItemValue& value : values) cache[value.GetName()] = value.GetValue();
    return 0;
  }
  void CancelCallback(std::wstring requestId) override { cancelled.push_back(requestId); }

  void Close() override {}
  void Launch() override {}
  // Records the box's title; `onDialog` runs inside (a box pumps messages).
  void ShowUserDialog(BSTR, BSTR, BSTR, BSTR title, BSTR, BSTR*) override {
    dialogs.push_back(com::BstrToWString(title));
    if (onDialog) onDialog();
  }
  long WriteItemsAsync(DtmLib::ItemValueCollection&, DtmLib::ItemResultCollection&,
                       DtmLib::ReadWriteCallbackInterface*) override {
    return E_NOTIMPL;
  }
  long ReadItem(std::wstring, DtmLib::Item&, DtmLib::ItemValueResult&) override { return E_NOTIMPL; }
  long ReadItem(DtmLib::Item&, DtmLib::ItemValueResult&) override { return E_NOTIMPL; }
  long WriteItem(DtmLib::ItemValue&, DtmLib::ItemResult&) override { return E_NOTIMPL; }
  // Records the names of each batch that reaches the device; writes nothing.
  long WriteItems(DtmLib::ItemValueCollection& values, DtmLib::ItemResultCollection&) override {
    std::vector<std::wstring> names;
    for (const DtmLib::ItemValue& value : values) names.push_back(value.GetName());
    writes.push_back(std::move(names));
    return E_NOTIMPL;
  }
  std::vector<std::vector<std::wstring>> writes;
  DtmLib::ItemCollection GetFeatureRelationItems(std::vector<std::wstring>&) override { return {}; }
  DtmLib::ItemCollection GetFeatureRelationItems(std::wstring) override { return {}; }
  int CheckConnection() override { return 0; }
  bool IsDeviceConnected() override { return true; }

  std::vector<PendingRead> pending;
  int readCount = 0;
  std::map<std::wstring, com::Variant> deviceValues;
  // The status synchronous reads give an item of `deviceValues` (absent: 0).
  std::map<std::wstring, DtmLib::StatusCode> deviceStatuses;
  std::map<std::wstring, com::Variant> cache;
  bool syncTimesOut = false;
  std::vector<std::wstring> syncRequestIds;
  std::vector<std::wstring> cancelled;
  std::vector<std::wstring> dialogs;
  std::function<void()> onDialog;
};

}  // namespace page_test
