#include "CoreLib/DtmLib/UploadDownload/DownloadHandler.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/ChangeOutcome.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/ItemListDefinitions.h"
#include "CoreLib/DtmLib/ItemValueCompare.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ValueRules.h"
#include "platform/com/variant.h"

namespace DtmLib {

DownloadHandler::DownloadHandler() { BlockEntryLog trace("DownloadHandler::DownloadHandler"); }

DownloadHandler::~DownloadHandler() { BlockEntryLog trace("DownloadHandler::~DownloadHandler"); }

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
    ItemValueResult result;
    StatusCode status = _Dtm ? _Dtm->ReadOffLineItem(Item(name), result) : Status::kGeneralFailure;
    // The item's own status says why (not in the data set); the call's only
    // that something was not found.
    if (IsFailedStatus(result.GetStatus()) && (result.GetName() == name || !IsFailedStatus(status)))
      status = result.GetStatus();
    if (const auto* entry = dynamic_cast<const UploadDownloadItemDefinition*>(definition);
        entry != nullptr && entry->KeepsDeviceValue() && _Dtm && !IsFailedStatus(status) &&
        !_Dtm->OffLineItemChanged(name)) {
      // The device's own (a sensor's trim and its record) that the project
      // holds and never changed: the device keeps it, and where it differs
      // from the project's once the download is done the user learns that it
      // was left. One the data set lacks is missing from the project: it is
      // named as not written, as every other missing item is.
      kept.push_back(name);
      progress += readStep;
      DisplayStatusBar(kProgressText, static_cast<int>(progress));
      continue;
    }
    names.push_back(name);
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

  // The device is read once for the change: the check's reads and the
  // write's plan take the same values.
  if (_Dtm) _Dtm->OpenChangeReading(values);

  // The data set is one change, judged against the device it is written
  // into, as every other path that sends values has it: a value the device
  // would refuse in the state the download leaves is not sent, nor is any
  // value a rule binds to it (a range's other end, a limit and what it
  // limits): a group goes to the device whole or not at all. What is left is
  // judged again without them. A value the device already holds is never
  // refused: it is left as it is (a just-uploaded project downloads as it was
  // uploaded, even a pair a rule of the DTM refuses).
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
  // A value refused for its text ("+5", " 5", 1e-50) is refused wherever
  // its number is, as `write` refuses it: only the text the data set keeps
  // of the device's own value (a Float the device holds as NaN, just
  // uploaded) is left as the device holds it.
  auto leftAsHeld = [&](const ItemValue& value, bool ofValue) {
    if (!deviceHolds(value)) return false;
    return !ofValue || KeptTextOfDevice(value);
  };
  auto labelOf = [this](const std::wstring& name) {
    std::wstring label = GetDisplayText(GetDataItemLabel(name));
    return label.empty() ? name : label;
  };
  while (_Dtm && !values.empty()) {
    const std::vector<TransferItemNote> refused = _Dtm->ChangeRefusals(values);
    if (refused.empty()) break;
    std::set<std::wstring> dropped;
    for (const TransferItemNote& refusal : refused) {
      const ItemValue* value = values.Find(refusal.name);
      if (value == nullptr || leftAsHeld(*value, refusal.ofValue)) continue;
      DTM_LOG_ERROR("DownloadHandler::Run value refused before it was sent for item = " << Narrow(refusal.name)
                                                                                      << " : " << Narrow(refusal.reason));
      // Its own refusal says why, also where a refusal of its group took it out first.
      unread[refusal.name] = Status::kValueRefused;
      refusals[refusal.name] = refusal.reason;
      if (!dropped.insert(refusal.name).second) continue;
      // Its group stays as the device holds it: a member the device holds
      // already is as chosen, every other one is not sent.
      const std::vector<std::wstring> group = GroupOf(refusal.name, values);
      std::wstring groupLabels;
      for (std::size_t i = 0; i < group.size(); ++i)
        groupLabels += (i == 0 ? L"" : (i + 1 == group.size() ? L" and " : L", ")) + labelOf(group[i]);
      for (const std::wstring& member : group) {
        if (member == refusal.name || dropped.count(member) != 0) continue;
        const ItemValue* other = values.Find(member);
        if (other == nullptr) continue;
        dropped.insert(member);
        if (deviceHolds(*other)) {
          unchanged.insert(member);
          continue;
        }
        DTM_LOG_ERROR("DownloadHandler::Run value not sent with the refused value of its group for item = "
                      << Narrow(member) << " : " << Narrow(refusal.name));
        unread[member] = Status::kGroupNotSent;
        refusals[member] = L"the DTM refused " + labelOf(refusal.name) + L" of the same group (" + groupLabels +
                           L"): " + refusal.reason;
      }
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

  // A device that is write locked takes none of the values: nothing is sent,
  // and the lock is named once instead of every item's refusal.
  std::optional<std::wstring> locked;
  if (!values.empty()) locked = WriteLockedReason();

  // From the first write on, the download runs to its end: a cancel that
  // comes later is refused (a write half done is no cancel).
  if (!values.empty() && !locked && !EndTransfer()) {
    if (_Dtm) _Dtm->CloseChangeReading();
    return;
  }

  // Write phase (an empty batch is not sent): the values as one change,
  // planned and undone group by group by the ordered write.
  ItemResultCollection results;
  if (!values.empty() && !locked && _Dtm) _Dtm->WriteChange(values, results, ChangeUndo::kGroup);
  if (_Dtm) _Dtm->CloseChangeReading();
  // What the download left as the device holds it, where the device's value
  // (after the writes: a trim method written may have changed its points)
  // differs from the project's.
  std::vector<TransferItemNote> left;
  for (const std::wstring& name : kept)
    if (std::optional<TransferItemNote> note = LeftAsTheDeviceHoldsIt(name)) left.push_back(std::move(*note));
  progress = 60;
  DisplayStatusBar(kProgressText, 60);

  // Each item's outcome, in the list's order: the status of its write, or
  // why it was never sent. Written is what IsWrittenStatus says (an item put
  // back as the device held it, or not sent, is not). An item not sent into
  // a write-locked device is named by the lock, once, not one by one.
  struct Outcome {
    std::wstring name;
    StatusCode status;
    bool written;
    bool byTheLock = false;
  };
  std::vector<Outcome> outcomes;
  std::vector<TransferItemNote> notWritten;
  for (const std::wstring& name : names) {
    StatusCode status = Status::kGeneralFailure;  // sent, but the DTM gave no result for it
    std::wstring message;
    if (unchanged.count(name) != 0 && results.Find(name) == nullptr) {
      // The device holds the value already: nothing to send (unless the
      // change left it otherwise: a block's target it could not return).
      outcomes.push_back({name, Status::kNoTransactionNeeded, true});
      continue;
    }
    if (const ItemResult* result = results.Find(name)) {
      // Every result of the item: its write's, and what became of it after
      // (a block's mode the change could not return): the worst one counts.
      status = result->GetStatus();
      for (const ItemResult& other : results) {
        if (other.GetName() != name) continue;
        const std::wstring words = other.Message() != nullptr ? com::BstrToWString(other.Message()) : std::wstring();
        if (!words.empty() && message.find(words) == std::wstring::npos)
          message += (message.empty() ? L"" : L"; ") + words;
        if (IsWrittenStatus(status) && !IsWrittenStatus(other.GetStatus())) status = other.GetStatus();
        if (other.GetStatus() == Status::kNotPutBack) status = other.GetStatus();
      }
    } else if (auto missing = unread.find(name); missing != unread.end()) {
      status = missing->second;
    } else if (locked) {
      outcomes.push_back({name, Status::kGroupNotSent, false, true});
      continue;
    }
    const bool written = IsWrittenStatus(status);
    outcomes.push_back({name, status, written});
    if (written) continue;
    std::wstring reason = NotWrittenReason(status, message);
    if (auto refused = refusals.find(name); refused != refusals.end()) reason = L"not sent: " + refused->second;
    notWritten.push_back({name, std::move(reason)});
  }
  std::vector<TransferItemNote> notes;
  if (locked) {
    DTM_LOG_ERROR("DownloadHandler::Run nothing written: " << Narrow(*locked));
    notes.push_back({_Dtm->WriteLockItem(), *locked});
  }
  // What the change did to items the download does not hold (a block's mode
  // it could not return): the device is not as chosen there either.
  for (const ItemResult& result : results) {
    const std::wstring& name = result.GetName();
    if (IsWrittenStatus(result.GetStatus()) || std::find(names.begin(), names.end(), name) != names.end()) continue;
    const std::wstring words = result.Message() != nullptr ? com::BstrToWString(result.Message()) : std::wstring();
    DTM_LOG_ERROR("DownloadHandler::Run left changed: " << Narrow(name) << " : " << Narrow(words));
    notes.push_back({name, NotWrittenReason(result.GetStatus(), words)});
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
      if (outcome.byTheLock) {
        progress += static_cast<float>(writeStep);
        DisplayStatusBar(kProgressText, static_cast<int>(progress));
        continue;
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
    _Dtm->SetTransferNotes(notes);
  }
  DisplayStatusBar(kProgressText, 100);
  for (const TransferItemNote& note : notes) failures.push_back(GetDisplayText(GetDataItemLabel(note.name)) + L": " + note.reason);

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
  } else if (!notes.empty()) {
    DTM_LOG_ERROR("DownloadHandler::Run the device is not left as chosen, download operation failed");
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
  if (_TransferTaken) return true;
  _TransferTaken = true;
  if (!_Dtm || _Dtm->TransferEnded()) return true;
  // As a cancel seen in the loop: no finish, the progress display left to the frame.
  DTM_LOG_INFO("DownloadHandler::Run : Download operation cancelled by user");
  return false;
}

namespace {

std::wstring StatusHex(StatusCode status) {
  wchar_t text[16];
  std::swprintf(text, std::size(text), L"0x%08X", static_cast<unsigned>(status));
  return text;
}

}  // namespace

std::wstring DownloadHandler::NotWrittenReason(StatusCode status, const std::wstring& message) {
  // What the device holds, said once (OutcomeText), then why.
  std::wstring reason;
  if (status == Status::kNotInOfflineDataSet) {
    reason = L"not in the project's data set";
    if (!message.empty()) reason += L": " + message;
  } else if (status == Status::kNotConnected || status == Status::kCommunicationError ||
             status == Status::kTimeout || status == Status::kFrameRefused ||
             status == Status::kNoCommunicationInterface) {
    reason = L"not received by the device: the communication failed";
    if (!message.empty()) reason += L": " + message;
  } else if (message.empty() && status == Status::kWriteConversionFailed) {
    reason = OutcomeText(status, L"the value does not convert to the item's device type");
  } else if (message.empty() && status == Status::kNoWriteCommand) {
    reason = OutcomeText(status, L"the DTM has no write command for it");
  } else {
    reason = OutcomeText(status, message);
  }
  return reason + L" (status " + StatusHex(status) + L")";
}

std::optional<TransferItemNote> DownloadHandler::LeftAsTheDeviceHoldsIt(const std::wstring& name) {
  const DataItemDefinition* definition =
      _DtmConfigurationHelper != nullptr ? _DtmConfigurationHelper->GetDataItemDefinition(name) : nullptr;
  ItemValueResult project;
  const StatusCode stored = _Dtm->ReadOffLineItem(Item(name), project);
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

std::optional<ItemValueResult> DownloadHandler::DeviceValueOf(const std::wstring& name,
                                                             const DataItemDefinition** definition) {
  *definition = _DtmConfigurationHelper != nullptr ? _DtmConfigurationHelper->GetDataItemDefinition(name) : nullptr;
  if (!_Dtm) return std::nullopt;
  ItemValueResult device;
  const StatusCode read = _Dtm->ReadDeviceItem(Item(name), device);
  if (IsFailedStatus(read) || IsFailedStatus(device.GetStatus())) return std::nullopt;
  return device;
}

bool DownloadHandler::KeptTextOfDevice(const ItemValue& value) {
  const DataItemDefinition* definition = nullptr;
  const std::optional<ItemValueResult> device = DeviceValueOf(value.GetName(), &definition);
  if (!device) return false;
  // The text the offline data set keeps of a value (OffLineDataSource): a
  // Float as the shortest text of its float, every other value as its text.
  try {
    const std::wstring kept = definition != nullptr && definition->GetDataType() == DataItemType_Float
                                  ? FloatValueText(device->GetFloatValue())
                                  : device->GetStringValue();
    return ItemValueText(value) == kept;
  } catch (const std::exception&) {
    return false;
  }
}

bool DownloadHandler::DeviceHoldsValue(const ItemValue& value) {
  const DataItemDefinition* definition = nullptr;
  const std::optional<ItemValueResult> device = DeviceValueOf(value.GetName(), &definition);
  if (!device) return false;
  const DataItemType type = definition != nullptr ? definition->GetDataType() : DataItemType_String;
  return _Dtm->ComparedText(type, value) == _Dtm->ComparedText(type, *device);
}

std::vector<std::wstring> DownloadHandler::GroupOf(const std::wstring& name, const ItemValueCollection& values) {
  std::vector<std::wstring> group{name};
  for (std::size_t i = 0; i < group.size() && _Dtm; ++i) {
    for (const std::wstring& other : _Dtm->RelatedItems(group[i])) {
      if (values.Contains(other) && std::find(group.begin(), group.end(), other) == group.end())
        group.push_back(other);
    }
  }
  return group;
}

std::optional<std::wstring> DownloadHandler::WriteLockedReason() {
  if (!_Dtm) return std::nullopt;
  const std::wstring lockItem = _Dtm->WriteLockItem();
  if (lockItem.empty()) return std::nullopt;
  ItemValueResult lock;
  const StatusCode read = _Dtm->ReadDeviceItem(Item(lockItem), lock);
  if (IsFailedStatus(read) || !IsGoodStatus(lock.GetStatus()) || lock.Value().vt == VT_EMPTY ||
      !_Dtm->LocksWrites(lock.Value()))
    return std::nullopt;
  std::wstring label = GetDisplayText(GetDataItemLabel(lockItem));
  if (label.empty()) label = lockItem;
  return L"the device is write locked (" + label + L"): nothing was downloaded. Open the write lock (" + label +
         L" not locked) and download again";
}

void DownloadHandler::DownloadFinished(VARIANT_BOOL success) {
  if (!_GenericDtmPtr || !_DtmEventsPtr) throw com::ComError(E_POINTER);
  _GenericDtmPtr->SetAllDataLoaded(0, 0);
  const HRESULT hr = _DtmEventsPtr->OnDownloadFinished(_InvokeId.get(), success);
  if (FAILED(hr)) DTM_LOG_ERROR("DownloadHandler::Run IDtmEvent OnDownloadFinished call failed hr = " << hr);
}

}  // namespace DtmLib
