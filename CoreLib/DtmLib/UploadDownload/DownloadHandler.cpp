#include "CoreLib/DtmLib/UploadDownload/DownloadHandler.h"

#include <string>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "platform/com/variant.h"

namespace DtmLib {

DownloadHandler::DownloadHandler() { BlockEntryLog trace("DownloadHandler::DownloadHandler"); }

DownloadHandler::~DownloadHandler() { BlockEntryLog trace("DownloadHandler::~DownloadHandler"); }

StatusCode DownloadHandler::WriteItem(const ItemValue& value, ItemResult& result) {
  return _Dtm ? _Dtm->WriteItem(value, result) : Status::kGeneralFailure;
}

bool DownloadHandler::WriteItems(const ItemValueCollection& values, ItemResultCollection& results) {
  if (!_Dtm) return false;
  _Dtm->WriteItems(values, results);
  for (const ItemResult& result : results) {
    if (result.GetStatus() < 0) return false;
  }
  return true;
}

bool DownloadHandler::IsFatalWriteStatus(StatusCode status) {
  return status == Status::kNoCommunicationInterface || status == Status::kFrameRefused ||
         status == Status::kNotConnected || status == Status::kCommunicationError || status == Status::kTimeout;
}

bool DownloadHandler::IsDtmReleasing() {
  com::Variant value;
  VARIANT_BOOL found = VARIANT_FALSE;
  const HRESULT hr =
      _GenericDtmPtr->GetApplicationData(com::Bstr(L"PARAM_PREPARE_TO_RELEASE_CALLED").get(), value.get(), &found);
  if (FAILED(hr)) {
    DTM_LOG_ERROR("GenericDtm GetApplicationData Failed");
    return false;
  }
  return value.raw().vt == VT_BOOL && value.raw().boolVal == VARIANT_TRUE;
}

void DownloadHandler::Run() {
  BlockEntryLog trace("DownloadHandler::Run");
  if (!_GenericDtmPtr) {
    DTM_LOG_ERROR("DownloadHandler::Run _GenericDtmPtr variable is null!");
    return;
  }
  if (!_DtmEventsPtr) {
    DTM_LOG_ERROR("DownloadHandler::Run _DtmEventsPtr variable is null!");
    return;
  }

  GetDownloadItemCollection(_ItemList);
  const std::size_t count = _ItemList.size();
  DisplayStatusBar(kProgressText, 0);
  DTM_LOG_INFO("DownloadHandler::Run : Number of items to download " << count);
  const float readStep = count == 0 ? 50.0f : 50.0f / static_cast<float>(count);
  float progress = 0;

  // Read phase: the values to write come from the offline data set.
  std::vector<std::wstring> names;
  ItemValueCollection values;
  for (ConfigurationElementDefinition* definition : _ItemList) {
    if (definition == nullptr) {
      DTM_LOG_ERROR("DownloadHandler::Run  uploadDownloadItemDef Null ");
      continue;
    }
    if (IsCancelled()) {
      DTM_LOG_INFO("DownloadHandler::Run : Download operation cancelled by user");
      break;
    }
    const std::wstring name = definition->GetName();
    if (name.empty()) {
      DTM_LOG_ERROR("DownloadHandler::Run ItemName empty!");
      continue;
    }
    names.push_back(name);
    ItemValueResult result;
    const StatusCode status = _Dtm ? _Dtm->ReadOffLineItem(Item(name), result) : Status::kGeneralFailure;
    if (IsFailedStatus(status)) {
      DTM_LOG_DEBUG("DownloadHandler::Run Reading from offlice configuration failed for item = " << Narrow(name));
    } else {
      values.Add(ItemValue(name, result.Value()));
    }
    progress += readStep;
    DisplayStatusBar(kProgressText, static_cast<int>(progress));
  }

  if (IsCancelled()) {
    // The cancel ended the transfer: nothing is written and the DTM object's
    // cancel has already taken the running flag down.
    DTM_LOG_INFO("DownloadHandler::Run : Download operation cancelled by user");
    return;
  }

  // Write phase: one batch; an empty batch is not sent.
  ItemResultCollection results;
  if (!values.empty()) WriteItems(values, results);
  progress = 60;
  DisplayStatusBar(kProgressText, 60);

  // Each collected name's result; the step is whole percent (0 above 40 names).
  const int writeStep = names.empty() ? 0 : 40 / static_cast<int>(names.size());
  bool failed = false;
  int written = 0;
  std::vector<std::wstring> failures;
  for (const std::wstring& name : names) {
    const ItemResult* result = results.Find(name);
    if (result == nullptr) continue;  // its offline read failed: nothing was written
    const StatusCode status = result->GetStatus();
    if (status >= 0) {
      DTM_LOG_DEBUG("DownloadHandler::Run : Write succeeded for item " << Narrow(name));
    } else {
      if (IsDtmReleasing()) {
        // The DTM is being released: the download ends here, and it did not
        // succeed (an item has just failed).
        CloseStatusBar();
        if (_Dtm) _Dtm->TransferEnded();
        DTM_LOG_ERROR("DownloadHandler::Run download ended by the release of the DTM after a failed item");
        DownloadFinished(VARIANT_FALSE);
        return;
      }
      failures.push_back(L"Write Item Failed for : " + GetDisplayText(GetDataItemLabel(name)));
      DTM_LOG_ERROR("DownloadHandler::Run : Write failed for item " << Narrow(name) << ", Item Status Code = "
                                                                     << status << ", Operation status code = "
                                                                     << status);
      if (IsFatalWriteStatus(status)) failed = true;
    }
    ++written;
    progress += static_cast<float>(writeStep);
    DisplayStatusBar(kProgressText, static_cast<int>(progress));
  }
  DisplayStatusBar(kProgressText, 100);

  if (!failures.empty()) {
    std::wstring message;
    for (const std::wstring& line : failures) message += line + L"\n";
    _DtmEventsPtr->OnErrorMessage(_SystemTag.get(), com::Bstr(message).get());
  }
  bool success = false;
  if (written == 0) {
    _DtmEventsPtr->OnErrorMessage(_SystemTag.get(),
                                  com::Bstr(L"No items to download, data exchange impossible!!!").get());
    DTM_LOG_ERROR("DownloadHandler::Run No items to download, data exchange impossible!!!");
  } else {
    success = !failed;
    if (failed) DTM_LOG_ERROR("DownloadHandler::Run download operation failed");
  }
  DownloadFinished(success ? VARIANT_TRUE : VARIANT_FALSE);
  CloseStatusBar();
  if (_Dtm) _Dtm->TransferEnded();
}

void DownloadHandler::DownloadFinished(VARIANT_BOOL success) {
  if (!_GenericDtmPtr || !_DtmEventsPtr) throw com::ComError(E_POINTER);
  _GenericDtmPtr->SetAllDataLoaded(0, 0);
  const HRESULT hr = _DtmEventsPtr->OnDownloadFinished(_InvokeId.get(), success);
  if (FAILED(hr)) DTM_LOG_ERROR("DownloadHandler::Run IDtmEvent OnDownloadFinished call failed hr = " << hr);
}

}  // namespace DtmLib
