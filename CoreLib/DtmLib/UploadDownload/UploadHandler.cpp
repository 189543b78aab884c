#include "CoreLib/DtmLib/UploadDownload/UploadHandler.h"

#include <cstdio>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Shell/CDTMUserMessage.h"
#include "platform/com/safearray.h"

namespace DtmLib {

// The upload's per-item steps, run by the thread that reads the items (one
// call at a time); the upload worker reads the outcome once the batch is over.
class UploadHandler::Batch final : public ReadBatchObserver {
 public:
  Batch(UploadHandler& upload, std::size_t listed, bool showProgress)
      : upload_(upload), count_(static_cast<float>(listed)), showProgress_(showProgress) {}

  void Add(const std::wstring& name, std::wstring label) {
    items_.Add(Item(name));
    labels_.push_back(std::move(label));
  }
  const ItemCollection& Items() const { return items_; }

  bool BeforeItem(std::size_t index) override {
    next_ = index;
    if (upload_.IsCancelled()) {
      cancelled_ = true;
      DTM_LOG_DEBUG("UploadHandler::Run : Upload operation cancelled by user");
      return false;
    }
    if (showProgress_) {
      const int percentage = static_cast<int>(done_ / count_ * 100.0f);
      upload_._Reports->Progress(L"Uploading " + labels_[index], percentage);
    }
    return true;
  }

  bool AfterItem(std::size_t index, StatusCode status, const ItemValueResult& result) override {
    next_ = index + 1;
    const std::wstring& name = items_.at(index).GetName();
    if (status >= 0 && result.GetStatus() >= 0) {
      upload_._DaItemValueResults.Add(result);
      upload_._DaItemValues.Add(ItemValue(name, result.Value()));
    } else {
      const std::wstring& label = labels_[index];
      if (result.GetName().empty() || result.GetStatus() < 0) {
        upload_._Reports->ErrorMessage(L"Read failed for " + label + L"(" + name + L")");
        DTM_LOG_ERROR("UploadHandler::Run Read Failed for item " << Narrow(label) << "StatusCode =  "
                                                                 << static_cast<std::uint32_t>(status));
        readFailed_ = true;
      }
      lastFailedStatus_ = status;
      // A read refused as a whole leaves the result untouched: the call's
      // own status then tells that the connection is gone.
      if (result.GetStatus() == Status::kNotConnected || status == Status::kNotConnected) {
        ++connectionLost_;
        if (connectionLost_ > kConnectionLostLimit) {
          DTM_LOG_DEBUG("UploadHandler::Run : Upload connectionAborted count reached to 10 breaking loop");
          stopped_ = true;
          return false;
        }
      }
    }
    done_ += 1;
    return true;
  }

  // The batch as a whole failed before its end (the DTM object released, the
  // wait given up): the first item not read fails with that status, and the
  // upload ends there.
  void Ended(StatusCode status) {
    if (status >= 0 || cancelled_ || stopped_ || next_ >= items_.size()) return;
    AfterItem(next_, status, ItemValueResult());
  }

  bool Cancelled() const { return cancelled_; }
  bool ReadFailed() const { return readFailed_; }
  StatusCode LastFailedStatus() const { return lastFailedStatus_; }
  float Done() const { return done_; }

 private:
  UploadHandler& upload_;
  const float count_;
  const bool showProgress_;
  ItemCollection items_;
  std::vector<std::wstring> labels_;
  std::size_t next_ = 0;  // the first item not yet through AfterItem
  float done_ = 0;
  bool cancelled_ = false;
  bool stopped_ = false;
  bool readFailed_ = false;
  StatusCode lastFailedStatus_ = 0;
  int connectionLost_ = 0;
};

UploadHandler::UploadHandler() { BlockEntryLog trace("UploadHandler::UploadHandler"); }

UploadHandler::~UploadHandler() { BlockEntryLog trace("UploadHandler::~UploadHandler"); }

void UploadHandler::Run() {
  BlockEntryLog trace("UploadHandler::Run");
  if (!_GenericDtmPtr) {
    DTM_LOG_ERROR("UploadHandler::Run _GenericDtmPtr variable is null!");
    return;
  }
  if (!_DtmEventsPtr) {
    DTM_LOG_ERROR("UploadHandler::Run _DtmEventsPtr variable is null!");
    return;
  }

  ClearDaItemResults();
  TransferItemList list;
  GetUploadItemCollection(list);
  const bool inspector = _Dtm && _Dtm->FrameReleaseVersion() == 0 && _Dtm->IsDtmInspectorFrame();
  Batch batch(*this, list.size(), !inspector);
  for (std::size_t i = 0; i < list.size(); ++i) {
    ConfigurationElementDefinition* definition = list[i];
    if (definition == nullptr) {
      DTM_LOG_ERROR("UploadHandler::Run uploadDownloadItemDef Null");
      continue;
    }
    const std::wstring name = definition->GetName();
    batch.Add(name, GetDisplayText(GetDataItemLabel(name)));
  }
  if (!batch.Items().empty()) {
    batch.Ended(_Dtm ? _Dtm->ReadItemsInBatch(batch.Items(), batch) : Status::kGeneralFailure);
  }
  bool cancelled = batch.Cancelled();
  const float done = batch.Done();

  CloseStatusBar();
  // The end is handed over to the DTM object. A cancel it accepted while the
  // last items were read (after the loop's last look at the cancel event)
  // ended the transfer first: the upload ends as cancelled, as if the loop
  // had seen the event, and reports no finish.
  const bool endedByWorker = _Dtm ? _Dtm->TransferEnded() : true;
  if (!endedByWorker && !cancelled) {
    cancelled = true;
    DTM_LOG_DEBUG("UploadHandler::Run : Upload operation cancelled by user");
  }

  if (!cancelled) {
    bool success = false;
    if (done == 0) {
      _DtmEventsPtr->OnErrorMessage(_SystemTag.get(),
                                    com::Bstr(L"No items to upload, data exchange impossible!!!").get());
    } else {
      success = !batch.ReadFailed();
    }
    // The DTM object copies into the offline data set only what this upload read.
    if (_Dtm) {
      std::vector<std::wstring> names;
      for (const ItemValue& value : _DaItemValues) names.push_back(value.GetName());
      _Dtm->SetUploadedItems(std::move(names));
    }
    // The project keeps what the device holds, even a value a rule of the
    // DTM refuses (a pair the device took from elsewhere, a Float the device
    // holds as NaN): the user learns each such value now, not at a download.
    if (_Dtm && !_DaItemValues.empty()) {
      std::vector<TransferItemNote> kept;
      for (TransferItemNote& refusal : _Dtm->HeldStateRefusals(_DaItemValues)) {
        const DataItemDefinition* item = _DtmConfigurationHelper != nullptr
                                             ? _DtmConfigurationHelper->GetDataItemDefinition(refusal.name)
                                             : nullptr;
        if (item == nullptr || item->GetAccess() == DataItemAccess_Read) continue;  // no value a user sets
        DTM_LOG_INFO("UploadHandler::Run kept a value a rule refuses: " << Narrow(refusal.name) << " : "
                                                                         << Narrow(refusal.reason));
        kept.push_back({refusal.name, L"kept as the device holds it, though this DTM refuses it: " + refusal.reason});
      }
      _Dtm->SetTransferNotes(std::move(kept));
    }
    _GenericDtmPtr->UploadFinished(_InvokeId.get(), static_cast<ULONG>(batch.LastFailedStatus()));
    // A value read that the offline data set could not keep fails the
    // upload, named as a failed read is: the project does not hold it.
    if (_Dtm) {
      for (const std::wstring& name : _Dtm->TakeItemsNotKept()) {
        const std::wstring label = GetDisplayText(GetDataItemLabel(name));
        _DtmEventsPtr->OnErrorMessage(_SystemTag.get(),
                                      com::Bstr(L"Value not kept for " + label + L"(" + name + L")").get());
        DTM_LOG_ERROR("UploadHandler::Run value not kept in the offline data set for item " << Narrow(name));
        success = false;
      }
    }
    const HRESULT hr = _DtmEventsPtr->OnUploadFinished(_InvokeId.get(), success ? VARIANT_TRUE : VARIANT_FALSE);
    if (FAILED(hr)) DTM_LOG_ERROR("UploadHandler::Run IDtmEvent OnUploadFinished call failed hr = " << hr);
    _UserMessage->SetMessage(L"messageInformation", L"buttonsOk", L"buttonOk", L"Information",
                             L"Please save the FDT project if you would like to save the information that was "
                             L"uploaded from the device.");
  }

  // Also after a cancel: what was read so far reaches the offline data set.
  com::ComPtr<IRecordInfo> record = GetRecordInfo(L"DataItemValue");
  if (record) {
    com::SafeArray values(ItemValueCollection::ToSafeArray(_DaItemValues, record.get()));
    SAFEARRAY* results = nullptr;
    const HRESULT hr = _GenericDtmPtr->WriteOffLineItems(values.get(), &results);
    com::SafeArray written(results);
    if (FAILED(hr)) DTM_LOG_ERROR(" UploadHandler::Run WriteOffLineItems failed");
    // What the data set kept is the device's value, not a change made offline.
    ItemResultCollection kept;
    if (SUCCEEDED(hr) && written) ItemResultCollection::FromSafeArray(written.get(), kept);
    std::vector<std::wstring> names;
    for (const ItemResult& result : kept)
      if (IsGoodStatus(result.GetStatus())) names.push_back(result.GetName());
    if (_Dtm && !names.empty()) _Dtm->MarkOffLineItemsAsDeviceValues(names);
  }
}

}  // namespace DtmLib
