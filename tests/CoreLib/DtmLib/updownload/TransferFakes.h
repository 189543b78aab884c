// Test doubles of the transfer workers' world: the DTM object's direct
// operations (FakeTransferDtm), its IGenericDtm with the record types of
// GenericDtm.tlb (TransferGenericDtm), and the frame's container and event
// sink (RecordingFrame). A test runs a worker's ThreadEntry, Run and
// ThreadExit on its own thread, where the Global Interface Table hands out
// the fakes themselves.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/UploadDownload/TransferDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/recordinfo.h"
#include "platform/com/safearray.h"
#include "platform/fdt/FdtFrame.h"
#include "platform/win/module.h"
#include "platform/win/sync.h"
#include "tests/support/FakeGenericDtm.h"
#include "tests/support/DispatchObject.h"

namespace updownload_test {

using DtmLib::StatusCode;

// How the device (or the offline data set) answers one item.
struct ReadAnswer {
  StatusCode call = 0;  // the read call's status
  StatusCode item = 0;  // the result's status
  bool noResult = false;  // the call leaves the result untouched
};

class FakeTransferDtm : public DtmLib::TransferDtm {
 public:
  // Answers by item name; an item not listed reads well with value 100 + its
  // position (the device) or its position (the offline data set), unless it
  // has a value of its own.
  std::map<std::wstring, ReadAnswer> deviceReads;
  std::map<std::wstring, LONG> deviceValues;
  std::map<std::wstring, LONG> values;  // the offline data set's
  std::map<std::wstring, ReadAnswer> offlineReads;
  std::map<std::wstring, StatusCode> writeStatus;  // a name not listed is written well
  std::vector<std::wstring> downloadItems;
  std::wstring schemaPath = L"/frame/schemas/";
  SHORT frameRelease = 1;
  // Runs before each device read (a test cancels from here).
  std::function<void(const std::wstring&)> beforeDeviceRead;
  // Runs before each batch write to the device.
  std::function<void()> beforeWrite;
  // Runs when the worker hands the end of its transfer over, just before it
  // takes the running flag down.
  std::function<void()> beforeTransferEnded;

  // The DTM object's running flag, up while the transfer runs, and its handle
  // of the transfer's cancel event. Cancel takes the flag down as the DTM
  // object's CancelAction does and signals the event only when it was up.
  std::atomic<bool> running{true};
  HANDLE cancelEvent = nullptr;
  bool Cancel() {
    if (cancelEvent == nullptr || !running.exchange(false)) return false;
    SetEvent(cancelEvent);
    return true;
  }

  std::vector<std::wstring> deviceReadNames;
  std::vector<std::wstring> offlineReadNames;
  std::vector<std::wstring> writtenNames;
  int writeBatches = 0;
  bool ended = false;
  bool uploadedSet = false;
  std::vector<std::wstring> uploaded;
  bool notWrittenSet = false;
  std::vector<std::wstring> notWritten;  // the names of notWrittenNotes
  std::vector<DtmLib::TransferItemNote> notWrittenNotes;
  // The items the offline data set holds no value for.
  std::set<std::wstring> noValue;
  // The items whose offline value was never changed (all others were).
  std::set<std::wstring> unchanged;
  std::vector<DtmLib::TransferItemNote> left;
  // The value check's refusal, by item (an item not listed is taken).
  std::map<std::wstring, std::wstring> refusals;
  // What TakeItemsNotKept answers (once).
  std::vector<std::wstring> notKept;

  StatusCode ReadItemWithoutMessageQueue(const DtmLib::Item& item, DtmLib::ItemValueResult& result) override {
    if (beforeDeviceRead) beforeDeviceRead(item.GetName());
    deviceReadNames.push_back(item.GetName());
    const auto fixed = deviceValues.find(item.GetName());
    return Answer(deviceReads, item.GetName(),
                  fixed != deviceValues.end() ? fixed->second : static_cast<LONG>(100 + deviceReadNames.size()),
                  result);
  }
  // Set: the batch ends before this item as when the DTM object is released
  // meanwhile (the items before it are read, the batch fails).
  std::optional<std::size_t> releasedBefore;
  StatusCode ReadItemsInBatch(const DtmLib::ItemCollection& items, DtmLib::ReadBatchObserver& observer) override {
    if (!releasedBefore) return TransferDtm::ReadItemsInBatch(items, observer);
    for (std::size_t i = 0; i < items.size() && i < *releasedBefore; ++i) {
      if (!observer.BeforeItem(i)) return DtmLib::Status::kSuccess;
      DtmLib::ItemValueResult result;
      const StatusCode status = ReadItemWithoutMessageQueue(items.at(i), result);
      if (!observer.AfterItem(i, status, result)) return DtmLib::Status::kSuccess;
    }
    return DtmLib::Status::kDtmReleased;
  }
  StatusCode ReadOffLineItem(const DtmLib::Item& item, DtmLib::ItemValueResult& result) override {
    offlineReadNames.push_back(item.GetName());
    const auto fixed = values.find(item.GetName());
    return Answer(offlineReads, item.GetName(),
                  fixed != values.end() ? fixed->second : static_cast<LONG>(offlineReadNames.size()), result);
  }
  StatusCode WriteItems(const DtmLib::ItemValueCollection& values, DtmLib::ItemResultCollection& results) override {
    if (beforeWrite) beforeWrite();
    ++writeBatches;
    for (const DtmLib::ItemValue& value : values) {
      writtenNames.push_back(value.GetName());
      auto it = writeStatus.find(value.GetName());
      results.Add(DtmLib::ItemResult(value.GetName(), it == writeStatus.end() ? 0 : it->second));
    }
    return 0;
  }
  StatusCode WriteItem(const DtmLib::ItemValue& value, DtmLib::ItemResult& result) override {
    DtmLib::ItemValueCollection values;
    values.Add(value);
    DtmLib::ItemResultCollection results;
    WriteItems(values, results);
    result = results.at(0);
    return result.GetStatus();
  }
  bool OffLineItemHoldsNoValue(const std::wstring& name) override { return noValue.count(name) != 0; }
  bool OffLineItemChanged(const std::wstring& name) override { return unchanged.count(name) == 0; }
  void MarkOffLineItemsAsDeviceValues(const std::vector<std::wstring>& names) override {
    markedAsDeviceValues.insert(markedAsDeviceValues.end(), names.begin(), names.end());
  }
  std::vector<std::wstring> markedAsDeviceValues;
  // How the DTM compares a value (unset: as TransferDtm does).
  std::function<std::wstring(DtmLib::DataItemType, const DtmLib::ItemValue&)> comparedText;
  std::wstring ComparedText(DtmLib::DataItemType type, const DtmLib::ItemValue& value) override {
    return comparedText ? comparedText(type, value) : TransferDtm::ComparedText(type, value);
  }
  // The rules between items: the items bound to each item (both ways as given).
  std::map<std::wstring, std::vector<std::wstring>> related;
  std::vector<std::wstring> RelatedItems(const std::wstring& itemName) override {
    auto it = related.find(itemName);
    return it == related.end() ? std::vector<std::wstring>{} : it->second;
  }
  // The write lock: its item (none when empty) and the value that locks.
  std::wstring lockItem;
  LONG lockedValue = 2;
  std::wstring WriteLockItem() override { return lockItem; }
  bool LocksWrites(const VARIANT& value) override {
    com::Variant number;
    return SUCCEEDED(VariantChangeType(number.get(), const_cast<VARIANT*>(&value), 0, VT_I4)) &&
           number.raw().lVal == lockedValue;
  }
  std::vector<DtmLib::TransferItemNote> notes;
  void SetTransferNotes(std::vector<DtmLib::TransferItemNote> items) override { notes = std::move(items); }
  std::wstring ValueRefusal(const DtmLib::ItemValue& value) override {
    auto it = refusals.find(value.GetName());
    return it == refusals.end() ? std::wstring() : it->second;
  }
  std::wstring XmlSchemaPath() override { return schemaPath; }
  std::vector<std::wstring> DownloadItems() override { return downloadItems; }
  SHORT FrameReleaseVersion() override { return frameRelease; }
  bool IsDtmInspectorFrame() override { return schemaPath.find(L"dtminspector") != std::wstring::npos; }
  std::wstring GetLocalizedString(const std::wstring& key) override { return key; }
  bool TransferEnded() override {
    if (beforeTransferEnded) beforeTransferEnded();
    ended = true;
    return running.exchange(false);
  }
  void SetUploadedItems(std::vector<std::wstring> names) override {
    uploadedSet = true;
    uploaded = std::move(names);
  }
  std::vector<std::wstring> TakeItemsNotKept() override { return std::exchange(notKept, {}); }
  void SetItemsNotWritten(std::vector<DtmLib::TransferItemNote> items) override {
    notWrittenSet = true;
    notWritten.clear();
    for (const DtmLib::TransferItemNote& item : items) notWritten.push_back(item.name);
    notWrittenNotes = std::move(items);
  }
  void SetItemsLeft(std::vector<DtmLib::TransferItemNote> items) override { left = std::move(items); }

 private:
  static StatusCode Answer(const std::map<std::wstring, ReadAnswer>& table, const std::wstring& name, LONG value,
                           DtmLib::ItemValueResult& result) {
    auto it = table.find(name);
    const ReadAnswer answer = it == table.end() ? ReadAnswer{} : it->second;
    if (!answer.noResult) {
      result = DtmLib::ItemValueResult(name, *com::Variant::I4(value).get(), answer.item);
    }
    return answer.call;
  }
};

// The record types of the program folder's GenericDtm.tlb.
class RecordTypes : public test_support::DispatchObject<ITypeInfoProvider> {
 public:
  RecordTypes() {
    const std::wstring file = platform::GetProgramFolder() + L"/GenericDtm.tlb";
    LoadTypeLib(file.c_str(), library_.Out());
  }
  HRESULT GetRecordInfo(BSTR typeName, IRecordInfo** recordInfo) override {
    if (!library_) return TYPE_E_CANTLOADLIBRARY;
    return library_->GetRecordInfoByName(com::BstrToWString(typeName).c_str(), recordInfo);
  }

 private:
  com::ComPtr<ITypeLib> library_;
};

// The DTM object's IGenericDtm as the workers use it.
class TransferGenericDtm : public FakeGenericDtm {
 public:
  explicit TransferGenericDtm(DtmLib::DtmConfigurationPtr configuration)
      : configuration_(std::move(configuration)), types_(com::MakeObject<RecordTypes>()) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object != nullptr && riid == uuidof<ITypeInfoProvider>()) return types_->QueryInterface(riid, object);
    return FakeGenericDtm::QueryInterface(riid, object);
  }
  HRESULT GetConfigurationChildXml(BSTR section, BSTR element, BSTR* xml) override {
    return configuration_->GetSectionElementXml(com::BstrToWString(section).c_str(),
                                                com::BstrToWString(element).c_str(), xml);
  }
  HRESULT GetConfigurationXml(BSTR section, BSTR* xml) override {
    return configuration_->GetSectionXml(com::BstrToWString(section).c_str(), xml);
  }
  HRESULT GetApplicationPath(BSTR* path) override {
    if (failApplicationPath) return E_FAIL;
    std::wstring folder = platform::GetProgramFolder();
    if (folder.empty() || folder.back() != L'/') folder += L'/';
    *path = com::AllocBstr(folder);
    return S_OK;
  }
  HRESULT UploadFinished(BSTR invokeId, ULONG result) override {
    uploadFinished.push_back({com::BstrToWString(invokeId), result});
    return S_OK;
  }
  HRESULT SetAllDataLoaded(LONG, LONG) override {
    ++allDataLoaded;
    return S_OK;
  }
  HRESULT WriteOffLineItems(SAFEARRAY* items, SAFEARRAY** results) override {
    DtmLib::ItemValueCollection values;
    DtmLib::ItemValueCollection::FromSafeArray(items, values);
    offlineWrites.push_back(values);
    if (results == nullptr) return S_OK;
    // One result per value: kept, unless the set refuses it.
    *results = nullptr;
    DtmLib::ItemResultCollection answers;
    for (const DtmLib::ItemValue& value : values)
      answers.Add(DtmLib::ItemResult(value.GetName(), offlineRefused.count(value.GetName()) != 0
                                                          ? DtmLib::Status::kOfflineConversionFailed
                                                          : DtmLib::Status::kSuccess));
    com::ComPtr<IRecordInfo> record;
    if (SUCCEEDED(types_->GetRecordInfo(com::Bstr(L"DataItemResult").get(), record.Out())) && record)
      *results = DtmLib::ItemResultCollection::ToSafeArray(answers, record.get());
    return S_OK;
  }
  HRESULT ShowUserDialog(BSTR messageType, BSTR buttons, BSTR defaultButton, BSTR title, BSTR text,
                         BSTR* pressed) override {
    dialogs.push_back({com::BstrToWString(messageType), com::BstrToWString(buttons),
                       com::BstrToWString(defaultButton), com::BstrToWString(title), com::BstrToWString(text)});
    if (pressed) *pressed = com::AllocBstr(L"buttonOk");
    return S_OK;
  }

  struct Finished {
    std::wstring invokeId;
    ULONG result;
  };
  std::vector<Finished> uploadFinished;
  int allDataLoaded = 0;
  bool failApplicationPath = false;
  std::vector<DtmLib::ItemValueCollection> offlineWrites;
  // The values the offline data set does not keep.
  std::set<std::wstring> offlineRefused;
  std::vector<std::vector<std::wstring>> dialogs;

 private:
  DtmLib::DtmConfigurationPtr configuration_;
  com::ComPtr<RecordTypes> types_;
};

// The frame's container and event sink, recording what the workers tell it.
class RecordingFrame : public test_support::DispatchObject<IFdtContainer, IDtmEvents> {
 public:
  struct Progress {
    std::wstring text;
    int percent;
    bool shown;
  };
  struct Finish {
    std::wstring invokeId;
    bool success;
  };
  std::vector<Progress> progress;
  std::vector<std::wstring> errors;
  // Progress texts and error messages in the order they came, and the
  // threads they came on.
  std::vector<std::wstring> reports;
  std::vector<DWORD> reportThreads;
  std::vector<Finish> uploads;
  std::vector<Finish> downloads;
  // Runs when the frame is told that the transfer finished.
  std::function<void()> onFinished;

  void Report(std::wstring report) {
    reports.push_back(std::move(report));
    reportThreads.push_back(GetCurrentThreadId());
  }

  // The percentages shown (OnProgress with show), in order.
  std::vector<int> ShownPercents() const {
    std::vector<int> out;
    for (const Progress& p : progress)
      if (p.shown) out.push_back(p.percent);
    return out;
  }

  // IFdtContainer
  HRESULT SaveRequest(BSTR, VARIANT_BOOL* result) override { return Grant(result); }
  HRESULT GetXmlSchemaPath(BSTR* path) override {
    *path = com::AllocBstr(L"/frame/schemas/");
    return S_OK;
  }
  HRESULT LockDataSet(BSTR, VARIANT_BOOL* result) override { return Grant(result); }
  HRESULT UnlockDataSet(BSTR, VARIANT_BOOL* result) override { return Grant(result); }
  // IDtmEvents
  HRESULT OnParameterChanged(BSTR, BSTR) override { return S_OK; }
  HRESULT OnErrorMessage(BSTR, BSTR message) override {
    errors.push_back(com::BstrToWString(message));
    Report(L"error " + errors.back());
    return S_OK;
  }
  HRESULT OnProgress(BSTR, BSTR title, SHORT percent, VARIANT_BOOL show) override {
    progress.push_back({com::BstrToWString(title), percent, show != VARIANT_FALSE});
    Report(L"progress " + std::to_wstring(percent) + L" " + progress.back().text);
    return S_OK;
  }
  HRESULT OnUploadFinished(BSTR invokeId, VARIANT_BOOL success) override {
    uploads.push_back({com::BstrToWString(invokeId), success == VARIANT_TRUE});
    if (onFinished) onFinished();
    return S_OK;
  }
  HRESULT OnDownloadFinished(BSTR invokeId, VARIANT_BOOL success) override {
    downloads.push_back({com::BstrToWString(invokeId), success == VARIANT_TRUE});
    if (onFinished) onFinished();
    return S_OK;
  }
  HRESULT OnFunctionChanged(BSTR) override { return S_OK; }
  HRESULT OnOnlineStateChanged(BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnApplicationClosed(BSTR) override { return S_OK; }
  HRESULT OnInvokedFunctionFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnPreparedToRelease(BSTR) override { return S_OK; }
  HRESULT OnPreparedToReleaseCommunication(BSTR) override { return S_OK; }

 private:
  static HRESULT Grant(VARIANT_BOOL* result) {
    if (result) *result = VARIANT_TRUE;
    return S_OK;
  }
};

}  // namespace updownload_test
