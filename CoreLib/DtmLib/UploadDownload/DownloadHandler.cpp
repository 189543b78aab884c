#include "CoreLib/DtmLib/UploadDownload/DownloadHandler.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "platform/com/variant.h"
#include "platform/win/clock.h"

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
    if (!IsWrittenStatus(result.GetStatus())) return false;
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

  // Read phase: the values to write come from the offline data set. An item
  // the set does not hold (an older or damaged project) keeps the status of
  // its read: it is not written, and it is reported as such.
  std::vector<std::wstring> names;
  std::map<std::wstring, StatusCode> unread;
  std::map<std::wstring, std::wstring> refusals;  // why the value check refused an item's value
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
    if (_Dtm && _Dtm->OffLineItemHoldsNoValue(name)) {
      // The project never held a value of it (a new project's sensor serial
      // number): the device keeps its own.
      DTM_LOG_DEBUG("DownloadHandler::Run no value in the offline data set, left as the device holds it: "
                    << Narrow(name));
      progress += readStep;
      DisplayStatusBar(kProgressText, static_cast<int>(progress));
      continue;
    }
    names.push_back(name);
    ItemValueResult result;
    StatusCode status = _Dtm ? _Dtm->ReadOffLineItem(Item(name), result) : Status::kGeneralFailure;
    if (!IsFailedStatus(status) && IsFailedStatus(result.GetStatus())) status = result.GetStatus();
    if (IsFailedStatus(status)) {
      DTM_LOG_DEBUG("DownloadHandler::Run Reading from offlice configuration failed for item = " << Narrow(name));
      unread[name] = status;
    } else if (std::wstring refusal = _Dtm ? _Dtm->ValueRefusal(ItemValue(name, result.Value())) : std::wstring();
               !refusal.empty()) {
      // The device's verdict, as every other path that sends a value has it:
      // a value it would refuse is not sent.
      DTM_LOG_ERROR("DownloadHandler::Run value refused before it was sent for item = " << Narrow(name) << " : "
                                                                                      << Narrow(refusal));
      unread[name] = Status::kValueRefused;
      refusals[name] = std::move(refusal);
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

  // Write phase (an empty batch is not sent). A block takes many of its
  // parameters only while it is out of service, so the blocks whose target
  // mode is downloaded are taken out of service first, the other items are
  // written in their order, and the target modes come last.
  ItemResultCollection results;
  if (!values.empty()) WriteInModeOrder(values, results);
  if (IsCancelled()) {
    // Cancelled while the values went out: the write itself runs as one
    // batch, but the transfer ends here as cancelled, without results.
    DTM_LOG_INFO("DownloadHandler::Run : Download operation cancelled by user");
    return;
  }
  progress = 60;
  DisplayStatusBar(kProgressText, 60);

  // Each item's outcome, in the list's order: the status of its write, or
  // why it was never sent. Written is what IsWrittenStatus says, nothing else.
  std::vector<std::pair<std::wstring, StatusCode>> outcomes;
  std::vector<std::wstring> notWritten;
  for (const std::wstring& name : names) {
    StatusCode status = Status::kGeneralFailure;  // sent, but the DTM gave no result for it
    if (const ItemResult* result = results.Find(name)) {
      status = result->GetStatus();
    } else if (auto missing = unread.find(name); missing != unread.end()) {
      status = missing->second;
    }
    outcomes.emplace_back(name, status);
    if (!IsWrittenStatus(status)) notWritten.push_back(name);
  }

  // The step is whole percent (0 above 40 names).
  const int writeStep = names.empty() ? 0 : 40 / static_cast<int>(names.size());
  bool failed = false;
  int written = 0;
  std::vector<std::wstring> failures;
  for (const auto& [name, status] : outcomes) {
    if (IsWrittenStatus(status)) {
      DTM_LOG_DEBUG("DownloadHandler::Run : Write succeeded for item " << Narrow(name));
      ++written;
    } else {
      if (IsDtmReleasing()) {
        // The DTM is being released: the download ends here, and it did not
        // succeed (an item has just failed) - unless a cancel ended it first.
        if (!EndTransfer()) return;
        if (_Dtm) _Dtm->SetItemsNotWritten(notWritten);
        CloseStatusBar();
        DTM_LOG_ERROR("DownloadHandler::Run download ended by the release of the DTM after a failed item");
        DownloadFinished(VARIANT_FALSE);
        return;
      }
      std::wstring failure = L"Write Item Failed for : " + GetDisplayText(GetDataItemLabel(name));
      if (auto refused = refusals.find(name); refused != refusals.end()) failure += L" (" + refused->second + L")";
      failures.push_back(std::move(failure));
      DTM_LOG_ERROR("DownloadHandler::Run : Write failed for item " << Narrow(name) << ", Item Status Code = "
                                                                     << status << ", Operation status code = "
                                                                     << status);
      if (IsFatalWriteStatus(status)) failed = true;
    }
    progress += static_cast<float>(writeStep);
    DisplayStatusBar(kProgressText, static_cast<int>(progress));
  }
  // The end is handed over to the DTM object before anything is reported: a
  // cancel it accepted meanwhile ended the transfer first.
  if (!EndTransfer()) return;
  // Which items were not written, by name, before the frame learns the end.
  if (_Dtm) _Dtm->SetItemsNotWritten(notWritten);
  DisplayStatusBar(kProgressText, 100);

  if (!failures.empty()) {
    std::wstring message;
    for (const std::wstring& line : failures) message += line + L"\n";
    _DtmEventsPtr->OnErrorMessage(_SystemTag.get(), com::Bstr(message).get());
  }
  bool success = false;
  if (values.empty()) {
    // Nothing went to the device: no list, or no value in the data set.
    _DtmEventsPtr->OnErrorMessage(_SystemTag.get(),
                                  com::Bstr(L"No items to download, data exchange impossible!!!").get());
    DTM_LOG_ERROR("DownloadHandler::Run No items to download, data exchange impossible!!!");
  } else if (written == 0) {
    DTM_LOG_ERROR("DownloadHandler::Run no item was written, download operation failed");
  } else {
    success = !failed;
    if (failed) DTM_LOG_ERROR("DownloadHandler::Run download operation failed");
  }
  DownloadFinished(success ? VARIANT_TRUE : VARIANT_FALSE);
  CloseStatusBar();
}

bool DownloadHandler::EndTransfer() {
  if (!_Dtm || _Dtm->TransferEnded()) return true;
  // As a cancel seen in the loop: no finish, the progress display left to the frame.
  DTM_LOG_INFO("DownloadHandler::Run : Download operation cancelled by user");
  return false;
}

namespace {

constexpr wchar_t kTargetModeSuffix[] = L"_mode_blk_target";
constexpr wchar_t kActualModeSuffix[] = L"_mode_blk_actual";
constexpr BYTE kOutOfService = 0x80;
// How long a block may take to reach out of service, and how often it is asked.
constexpr DWORD kModeWaitMs = 10000;
constexpr DWORD kModePollMs = 50;

// The block of a target-mode item ("tb1" of "tb1_mode_blk_target"); empty for other items.
std::wstring BlockOfTargetMode(const std::wstring& name) {
  const std::size_t suffix = std::char_traits<wchar_t>::length(kTargetModeSuffix);
  if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kTargetModeSuffix) != 0) return {};
  return name.substr(0, name.size() - suffix);
}

bool HoldsOutOfService(const VARIANT& value) {
  com::Variant copy;
  if (FAILED(VariantChangeType(copy.get(), &value, 0, VT_UI1))) return false;
  return (copy.raw().bVal & kOutOfService) != 0;
}

}  // namespace

bool DownloadHandler::TakeOutOfService(const std::wstring& block) {
  if (!_Dtm) return false;
  ItemValue target(block + kTargetModeSuffix, com::Variant::UI1(kOutOfService).raw());
  ItemResult result;
  if (!IsWrittenStatus(WriteItem(target, result)) || !IsWrittenStatus(result.GetStatus())) return false;
  // The actual mode follows the target after the device's own delay.
  const ULONGLONG until = GetTickCount64() + kModeWaitMs;
  for (;;) {
    ItemValueResult actual;
    const StatusCode status = _Dtm->ReadItemWithoutMessageQueue(Item(block + kActualModeSuffix), actual);
    if (status >= 0 && actual.GetStatus() >= 0 && HoldsOutOfService(actual.Value())) return true;
    if (GetTickCount64() >= until || IsCancelled()) return false;
    Sleep(kModePollMs);
  }
}

void DownloadHandler::WriteInModeOrder(const ItemValueCollection& values, ItemResultCollection& results) {
  ItemValueCollection targets;
  ItemValueCollection others;
  for (const ItemValue& value : values) {
    if (BlockOfTargetMode(value.GetName()).empty())
      others.Add(value);
    else
      targets.Add(value);
  }
  for (const ItemValue& target : targets) {
    const std::wstring block = BlockOfTargetMode(target.GetName());
    if (!TakeOutOfService(block))
      DTM_LOG_ERROR("DownloadHandler::Run : block " << Narrow(block) << " did not go out of service");
  }
  ItemResultCollection written;
  if (!others.empty()) WriteItems(others, written);
  ItemResultCollection modes;
  if (!targets.empty()) WriteItems(targets, modes);
  for (const ItemResult& result : written) results.Add(result);
  for (const ItemResult& result : modes) results.Add(result);
}

void DownloadHandler::DownloadFinished(VARIANT_BOOL success) {
  if (!_GenericDtmPtr || !_DtmEventsPtr) throw com::ComError(E_POINTER);
  _GenericDtmPtr->SetAllDataLoaded(0, 0);
  const HRESULT hr = _DtmEventsPtr->OnDownloadFinished(_InvokeId.get(), success);
  if (FAILED(hr)) DTM_LOG_ERROR("DownloadHandler::Run IDtmEvent OnDownloadFinished call failed hr = " << hr);
}

}  // namespace DtmLib
