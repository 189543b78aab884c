#include "CoreLib/DtmLib/UploadDownload/DownloadHandler.h"

#include <cwchar>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/ItemListDefinitions.h"
#include "CoreLib/DtmLib/ItemValueCompare.h"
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
  // A download's groups are taken or left each whole: a refusal puts back
  // the refused group and what needed it, not the other groups.
  _Dtm->WriteChange(values, results, ChangeUndo::kGroup);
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
  std::vector<std::wstring> kept;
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
    if (const auto* entry = dynamic_cast<const UploadDownloadItemDefinition*>(definition);
        entry != nullptr && entry->KeepsDeviceValue() && _Dtm && !_Dtm->OffLineItemChanged(name)) {
      // The device's own (a sensor's trim and its record) that the project
      // never changed: the device keeps it, and where it differs from the
      // project's once the download is done the user learns that it was left.
      kept.push_back(name);
      progress += readStep;
      DisplayStatusBar(kProgressText, static_cast<int>(progress));
      continue;
    }
    names.push_back(name);
    ItemValueResult result;
    StatusCode status = _Dtm ? _Dtm->ReadOffLineItem(Item(name), result) : Status::kGeneralFailure;
    // The item's own status says why (not in the data set); the call's only
    // that something was not found.
    if (IsFailedStatus(result.GetStatus()) && (result.GetName() == name || !IsFailedStatus(status)))
      status = result.GetStatus();
    if (IsFailedStatus(status)) {
      DTM_LOG_DEBUG("DownloadHandler::Run Reading from offlice configuration failed for item = " << Narrow(name));
      unread[name] = status;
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

  // The data set is one change, judged against the device it is written
  // into, as every other path that sends values has it: a value the device
  // would refuse in the state the download leaves is not sent, and what is
  // left is judged again without it. A value the device already holds is
  // never refused: it is left as it is (a just-uploaded project downloads as
  // it was uploaded, even a pair a rule of the DTM refuses).
  // The values refused first; the device's own values left once nothing
  // else is refused (a value refused only for another one refused is judged
  // again without it).
  std::set<std::wstring> unchanged;
  std::map<std::wstring, bool> held;  // whether the device holds the value, asked once
  auto deviceHolds = [&](const ItemValue& value) {
    auto known = held.find(value.GetName());
    if (known == held.end()) known = held.emplace(value.GetName(), DeviceHoldsValue(value)).first;
    return known->second;
  };
  while (_Dtm && !values.empty()) {
    const std::vector<TransferItemNote> refused = _Dtm->ChangeRefusals(values);
    if (refused.empty()) break;
    std::set<std::wstring> dropped;
    for (const TransferItemNote& refusal : refused) {
      const ItemValue* value = values.Find(refusal.name);
      if (value == nullptr || deviceHolds(*value) || !dropped.insert(refusal.name).second) continue;
      DTM_LOG_ERROR("DownloadHandler::Run value refused before it was sent for item = " << Narrow(refusal.name)
                                                                                      << " : " << Narrow(refusal.reason));
      unread[refusal.name] = Status::kValueRefused;
      refusals[refusal.name] = refusal.reason;
    }
    if (dropped.empty()) {
      // Only values the device holds are refused: they stay as they are.
      for (const TransferItemNote& refusal : refused) {
        DTM_LOG_INFO("DownloadHandler::Run the device holds the value a rule refuses, left as it is: "
                     << Narrow(refusal.name) << " : " << Narrow(refusal.reason));
        dropped.insert(refusal.name);
        unchanged.insert(refusal.name);
      }
    }
    ItemValueCollection kept;
    for (const ItemValue& value : values)
      if (dropped.count(value.GetName()) == 0) kept.Add(value);
    values = std::move(kept);
  }

  // Write phase (an empty batch is not sent). A block takes many of its
  // parameters only while it is out of service, so the blocks whose target
  // mode is downloaded are taken out of service first, the other items are
  // written in their order, and the target modes come last; a block whose
  // target mode the device did not take goes back to the mode it was found in.
  ItemResultCollection results;
  std::map<std::wstring, std::wstring> putBack;
  std::map<std::wstring, std::wstring> modeNotes;
  std::vector<TransferItemNote> blockNotes;
  if (!values.empty()) WriteInModeOrder(values, results, putBack, modeNotes, blockNotes);
  if (IsCancelled()) {
    // Cancelled while the values went out: the write itself runs as one
    // batch, but the transfer ends here as cancelled, without results.
    DTM_LOG_INFO("DownloadHandler::Run : Download operation cancelled by user");
    return;
  }
  // What the download left as the device holds it, where the device's value
  // (after the writes: a trim method written may have changed its points)
  // differs from the project's.
  std::vector<TransferItemNote> left;
  for (const std::wstring& name : kept)
    if (std::optional<TransferItemNote> note = LeftAsTheDeviceHoldsIt(name)) left.push_back(std::move(*note));
  progress = 60;
  DisplayStatusBar(kProgressText, 60);

  // Each item's outcome, in the list's order: the status of its write, or
  // why it was never sent. Written is what IsWrittenStatus says, unless the
  // item was put back as the device held it.
  struct Outcome {
    std::wstring name;
    StatusCode status;
    bool written;
  };
  std::vector<Outcome> outcomes;
  std::vector<TransferItemNote> notWritten;
  for (const std::wstring& name : names) {
    StatusCode status = Status::kGeneralFailure;  // sent, but the DTM gave no result for it
    std::wstring message;
    if (unchanged.count(name) != 0) {
      // The device holds the value already: nothing to send.
      outcomes.push_back({name, Status::kNoTransactionNeeded, true});
      continue;
    }
    if (const ItemResult* result = results.Find(name)) {
      status = result->GetStatus();
      if (result->Message() != nullptr) message = com::BstrToWString(result->Message());
    } else if (auto missing = unread.find(name); missing != unread.end()) {
      status = missing->second;
    }
    const auto back = putBack.find(name);
    const bool written = IsWrittenStatus(status) && back == putBack.end();
    outcomes.push_back({name, status, written});
    if (written) continue;
    std::wstring reason = back != putBack.end() ? back->second : NotWrittenReason(status, message);
    if (auto refused = refusals.find(name); refused != refusals.end()) reason = L"not sent: " + refused->second;
    if (auto note = modeNotes.find(name); note != modeNotes.end()) reason += L"; " + note->second;
    notWritten.push_back({name, std::move(reason)});
  }

  // The step is whole percent (0 above 40 names).
  const int writeStep = names.empty() ? 0 : 40 / static_cast<int>(names.size());
  bool failed = false;
  int written = 0;
  std::vector<std::wstring> failures;
  for (const Outcome& outcome : outcomes) {
    const std::wstring& name = outcome.name;
    const StatusCode status = outcome.status;
    if (outcome.written) {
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
  // Which items were not written, and which were left, by name, before the
  // frame learns the end.
  for (const TransferItemNote& item : left)
    DTM_LOG_INFO("DownloadHandler::Run : left as the device holds it: " << Narrow(item.name));
  if (_Dtm) {
    _Dtm->SetItemsLeft(std::move(left));
    _Dtm->SetItemsNotWritten(std::move(notWritten));
    _Dtm->SetTransferNotes(std::move(blockNotes));
  }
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
constexpr wchar_t kPermittedModeSuffix[] = L"_mode_blk_permitted";
constexpr BYTE kOutOfService = static_cast<BYTE>(ModeBits::kOutOfService);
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

std::wstring StatusHex(StatusCode status) {
  wchar_t text[16];
  std::swprintf(text, std::size(text), L"0x%08X", static_cast<unsigned>(status));
  return text;
}

}  // namespace

std::wstring DownloadHandler::NotWrittenReason(StatusCode status, const std::wstring& message) {
  std::wstring reason;
  if (status == Status::kNotInOfflineDataSet) {
    reason = L"not in the project's data set";
  } else if (Status::IsDeviceError(status)) {
    reason = L"refused by the device";
  } else if (status == Status::kWriteConversionFailed) {
    reason = L"not sent: the value does not convert to the item's device type";
  } else if (status == Status::kNotConnected || status == Status::kCommunicationError ||
             status == Status::kTimeout || status == Status::kFrameRefused ||
             status == Status::kNoCommunicationInterface) {
    reason = L"not received by the device: the communication failed";
  } else if (status == Status::kNoWriteCommand) {
    reason = L"not sent: the DTM has no write command for it";
  } else {
    reason = L"not written";
  }
  if (!message.empty()) reason += L": " + message;
  return reason + L" (status " + StatusHex(status) + L")";
}

std::optional<TransferItemNote> DownloadHandler::LeftAsTheDeviceHoldsIt(const std::wstring& name) {
  const DataItemDefinition* definition =
      _DtmConfigurationHelper != nullptr ? _DtmConfigurationHelper->GetDataItemDefinition(name) : nullptr;
  ItemValueResult project;
  const StatusCode stored = _Dtm->ReadOffLineItem(Item(name), project);
  if (project.GetStatus() == Status::kNotInOfflineDataSet)
    return TransferItemNote{name, L"not in the project's data set, left as the device holds it"};
  ItemValueResult device;
  const StatusCode read = _Dtm->ReadDeviceItem(Item(name), device);
  if (IsFailedStatus(read) || IsFailedStatus(device.GetStatus())) {
    return TransferItemNote{name, L"not changed in the project, left as the device holds it (its value could not "
                                  L"be read: status " + StatusHex(IsFailedStatus(read) ? read : device.GetStatus()) +
                                      L")"};
  }
  const DataItemType type = definition != nullptr ? definition->GetDataType() : DataItemType_String;
  if (!IsFailedStatus(stored) && HoldsValue(project, type) &&
      _Dtm->ComparedText(type, project) == _Dtm->ComparedText(type, device))
    return std::nullopt;
  return TransferItemNote{name, L"not changed in the project, left as the device holds it"};
}

bool DownloadHandler::DeviceHoldsValue(const ItemValue& value) {
  if (!_Dtm) return false;
  const DataItemDefinition* definition = _DtmConfigurationHelper != nullptr
                                             ? _DtmConfigurationHelper->GetDataItemDefinition(value.GetName())
                                             : nullptr;
  ItemValueResult device;
  const StatusCode read = _Dtm->ReadDeviceItem(Item(value.GetName()), device);
  if (IsFailedStatus(read) || IsFailedStatus(device.GetStatus())) return false;
  const DataItemType type = definition != nullptr ? definition->GetDataType() : DataItemType_String;
  return _Dtm->ComparedText(type, value) == _Dtm->ComparedText(type, device);
}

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
    if (GetTickCount64() >= until || IsCancelled()) {
      DTM_LOG_ERROR("DownloadHandler::Run : block " << Narrow(block) << " did not go out of service");
      return true;  // its target is out of service: the block was changed
    }
    Sleep(kModePollMs);
  }
}

bool DownloadHandler::ReturnBlock(const BlockModes& modes, const ItemResultCollection& written,
                                  const ItemValueCollection& downloaded,
                                  std::map<std::wstring, std::wstring>& putBack) {
  if (!modes.foundTarget) return false;
  const std::wstring targetName = modes.block + kTargetModeSuffix;
  const std::wstring permittedName = modes.block + kPermittedModeSuffix;
  auto writeTarget = [&] {
    ItemResult result;
    return IsWrittenStatus(WriteItem(ItemValue(targetName, modes.foundTarget->raw()), result)) &&
           IsWrittenStatus(result.GetStatus());
  };
  if (writeTarget()) return true;
  // The permitted modes the download wrote may not allow the mode the block
  // was found in: they go back as found, and the target mode after them.
  const ItemResult* permitted = written.Find(permittedName);
  if (!modes.foundPermitted || permitted == nullptr || !IsWrittenStatus(permitted->GetStatus())) return false;
  // Permitted modes the download wrote as the device held them changed
  // nothing: putting them back would not help, and they were written.
  if (const ItemValue* value = downloaded.Find(permittedName);
      value != nullptr && _Dtm->ComparedText(DataItemType_UInt8, *value) ==
                              _Dtm->ComparedText(DataItemType_UInt8, ItemValue(permittedName, modes.foundPermitted->raw())))
    return false;
  ItemResult result;
  if (!IsWrittenStatus(WriteItem(ItemValue(permittedName, modes.foundPermitted->raw()), result)) ||
      !IsWrittenStatus(result.GetStatus()))
    return false;
  putBack[permittedName] =
      L"put back as the device held it, so that the block could return to the mode it was found in";
  return writeTarget();
}

void DownloadHandler::WriteInModeOrder(const ItemValueCollection& values, ItemResultCollection& results,
                                       std::map<std::wstring, std::wstring>& putBack,
                                       std::map<std::wstring, std::wstring>& notes,
                                       std::vector<TransferItemNote>& blockNotes) {
  ItemValueCollection targets;
  ItemValueCollection others;
  ItemValueCollection unlock;  // the write lock opened: before anything else
  ItemValueCollection lock;    // the write lock closed: after everything
  const std::wstring lockItem = _Dtm ? _Dtm->WriteLockItem() : std::wstring();
  for (const ItemValue& value : values) {
    if (!lockItem.empty() && value.GetName() == lockItem)
      (_Dtm->LocksWrites(value.Value()) ? lock : unlock).Add(value);
    else if (BlockOfTargetMode(value.GetName()).empty())
      others.Add(value);
    else
      targets.Add(value);
  }
  ItemResultCollection lockResults;
  if (!unlock.empty()) WriteItems(unlock, lockResults);
  // Each block's modes as the device holds them (read from the device: the
  // DTM object's cache holds the project's values now), then out of service.
  std::vector<BlockModes> blocks;
  for (const ItemValue& target : targets) {
    BlockModes modes;
    modes.block = BlockOfTargetMode(target.GetName());
    for (auto [suffix, found] : {std::pair{kTargetModeSuffix, &modes.foundTarget},
                                 std::pair{kPermittedModeSuffix, &modes.foundPermitted}}) {
      // Not every block's permitted modes are an item of the configuration:
      // such a block's are neither read nor put back.
      if (_DtmConfigurationHelper != nullptr &&
          _DtmConfigurationHelper->FindDataItemDefinition(modes.block + suffix) == nullptr)
        continue;
      ItemValueResult read;
      if (_Dtm && _Dtm->ReadDeviceItem(Item(modes.block + suffix), read) >= 0 && IsGoodStatus(read.GetStatus()) &&
          read.Value().vt != VT_EMPTY)
        found->emplace(read.Value());
    }
    modes.takenOutOfService = TakeOutOfService(modes.block);
    if (!modes.takenOutOfService) {
      DTM_LOG_ERROR("DownloadHandler::Run : the device refused to take block " << Narrow(modes.block)
                                                                               << " out of service");
      blockNotes.push_back({modes.block + kTargetModeSuffix,
                            L"the device refused to take the block Out of Service for the download: its values were "
                            L"written in the mode it was in, and those it takes only Out of Service were not"});
    }
    blocks.push_back(std::move(modes));
  }
  ItemResultCollection written;
  if (!others.empty()) WriteItems(others, written);
  ItemResultCollection modes;
  if (!targets.empty()) WriteItems(targets, modes);

  // A block the download took out of service whose target mode the device
  // did not take would stay out of service (and with the resource block,
  // every block with it): it returns to the mode it was found in.
  for (const BlockModes& block : blocks) {
    const std::wstring targetName = block.block + kTargetModeSuffix;
    const ItemResult* target = modes.Find(targetName);
    if (!block.takenOutOfService || (target != nullptr && IsWrittenStatus(target->GetStatus()))) continue;
    if (ReturnBlock(block, written, others, putBack)) {
      notes[targetName] = L"the block was returned to the mode it was found in";
    } else {
      DTM_LOG_ERROR("DownloadHandler::Run : block " << Narrow(block.block)
                                                    << " could not be returned to the mode it was found in");
      notes[targetName] =
          L"the block is left Out of Service: the device refused its return to the mode it was found in";
    }
  }
  if (!lock.empty()) WriteItems(lock, lockResults);
  for (const ItemResult& result : lockResults) results.Add(result);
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
