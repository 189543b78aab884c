#include "CoreLib/DtmLib/UploadDownload/UploadHandler.h"

#include <cstdio>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Shell/CDTMUserMessage.h"
#include "platform/com/safearray.h"

namespace DtmLib {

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
  const float count = static_cast<float>(list.size());
  float done = 0;
  bool cancelled = false;
  bool readFailed = false;
  StatusCode lastFailedStatus = 0;
  int connectionLost = 0;

  for (std::size_t i = 0; i < list.size(); ++i) {
    ConfigurationElementDefinition* definition = list[i];
    if (definition == nullptr) {
      DTM_LOG_ERROR("UploadHandler::Run uploadDownloadItemDef Null");
      continue;
    }
    const std::wstring name = definition->GetName();
    const std::wstring label = GetDisplayText(GetDataItemLabel(name));
    if (IsCancelled()) {
      cancelled = true;
      DTM_LOG_DEBUG("UploadHandler::Run : Upload operation cancelled by user");
      break;
    }
    const bool inspector = _Dtm && _Dtm->FrameReleaseVersion() == 0 && _Dtm->IsDtmInspectorFrame();
    if (!inspector) {
      const int percentage = static_cast<int>(done / count * 100.0f);
      DisplayStatusBar(L"Uploading " + label, percentage);
    }

    ItemValueResult result;
    const StatusCode status = _Dtm ? _Dtm->ReadItemWithoutMessageQueue(Item(name), result) : Status::kGeneralFailure;
    if (status >= 0 && result.GetStatus() >= 0) {
      _DaItemValueResults.Add(result);
      _DaItemValues.Add(ItemValue(name, result.Value()));
    } else {
      if (result.GetName().empty() || result.GetStatus() < 0) {
        const std::wstring message = L"Read failed for " + label + L"(" + name + L")";
        _DtmEventsPtr->OnErrorMessage(_SystemTag.get(), com::Bstr(message).get());
        DTM_LOG_ERROR("UploadHandler::Run Read Failed for item " << Narrow(label) << "StatusCode =  "
                                                                 << static_cast<std::uint32_t>(status));
        readFailed = true;
      }
      lastFailedStatus = status;
      // A read refused as a whole leaves the result untouched: the call's
      // own status then tells that the connection is gone.
      if (result.GetStatus() == Status::kNotConnected || status == Status::kNotConnected) {
        ++connectionLost;
        if (connectionLost > kConnectionLostLimit) {
          DTM_LOG_DEBUG("UploadHandler::Run : Upload connectionAborted count reached to 10 breaking loop");
          break;
        }
      }
    }
    done += 1;
  }

  CloseStatusBar();
  if (_Dtm) _Dtm->TransferEnded();

  if (!cancelled) {
    bool success = false;
    if (done == 0) {
      _DtmEventsPtr->OnErrorMessage(_SystemTag.get(),
                                    com::Bstr(L"No items to upload, data exchange impossible!!!").get());
    } else {
      success = !readFailed;
    }
    // The DTM object copies into the offline data set only what this upload read.
    if (_Dtm) {
      std::vector<std::wstring> names;
      for (const ItemValue& value : _DaItemValues) names.push_back(value.GetName());
      _Dtm->SetUploadedItems(std::move(names));
    }
    _GenericDtmPtr->UploadFinished(_InvokeId.get(), static_cast<ULONG>(lastFailedStatus));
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
    com::SafeArray dropped(results);
    if (FAILED(hr)) DTM_LOG_ERROR(" UploadHandler::Run WriteOffLineItems failed");
  }
}

}  // namespace DtmLib
