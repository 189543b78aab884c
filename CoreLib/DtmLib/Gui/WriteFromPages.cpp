#include "CoreLib/DtmLib/Gui/WriteFromPages.h"

#include <list>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/ChangeOutcome.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Gui/PageControls.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/OffLineDataSource.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/DtmLib/ValueRules.h"
#include "interfaces/XmlObject.h"
#include "xmldocs/generic/AuditTrial.h"

namespace DtmLib {

namespace {

enum class WriteResultClass { kSuccess, kWarning, kFailure, kLeftChanged };

WriteResultClass ClassOfWriteStatus(StatusCode status) {
  // A value the device does not hold as chosen is a failure, whatever its
  // warning bit says: one it holds as found (refused by the device, never
  // sent, put back), or one it holds changed otherwise (written, and not put
  // back when the rest of the change was refused).
  switch (OutcomeOf(status)) {
    case ItemOutcome::kAsFound:
      return WriteResultClass::kFailure;
    case ItemOutcome::kLeftChanged:
      return WriteResultClass::kLeftChanged;
    case ItemOutcome::kAsChosen:
      break;
  }
  if (IsWarningStatus(status)) return WriteResultClass::kWarning;
  return WriteResultClass::kSuccess;
}

// The value as text (decimals with "."), a whole number as the device holds
// it ("7" for "007"); nothing when it does not convert. A device text is
// filled with blanks to its item's size: the fill is no part of the value
// and is left out.
std::optional<std::wstring> WriteValueText(const VARIANT& value, const DataItemDefinition* definition) {
  std::optional<std::wstring> held =
      definition != nullptr ? HeldValueText(definition->GetDataType(), value) : RuleText(value);
  if (!held) return std::nullopt;
  std::wstring result = std::move(*held);
  if (definition != nullptr && definition->GetDataType() == DataItemType_String) {
    result.erase(result.find_last_not_of(L' ') + 1);
  }
  return result;
}

// One blank between two parts of a message, whatever blanks they bring.
std::wstring JoinWords(const std::wstring& first, const std::wstring& second) {
  const std::wstring a = TrimString(first);
  const std::wstring b = TrimString(second);
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + L" " + b;
}

}  // namespace

bool DtmUIWriteBase::TypeNeedsValue(int dataType) {
  switch (dataType) {
    case DataItemType_Bit:
    case DataItemType_Byte:
    case DataItemType_UInt8:
    case DataItemType_Int16:
    case DataItemType_UInt16:
    case DataItemType_Int24:
    case DataItemType_UInt24:
    case DataItemType_Int32:
    case DataItemType_UInt32:
    case DataItemType_Float:
    case DataItemType_Time_Value:
    case DataItemType_Time:
    case DataItemType_Duration:
    case DataItemType_BitString8:
    case DataItemType_BitString16:
    case DataItemType_BitString32:
    case DataItemType_BitString64:
    case DataItemType_Date_Time:
      return true;
    default:
      return false;
  }
}

std::wstring DtmUIWriteBase::ControlName(IDTMDataControl* control) {
  com::Bstr name;
  if (com::ComPtr<IDtmControl> face = QueryControlInterface<IDtmControl>(control)) {
    if (FAILED(face->get_Name(name.Out()))) DTM_LOG_ERROR("DtmUIBase::CollectionHotItems get_Name Failed");
  }
  return name.str();
}

void DtmUIWriteBase::ShowOkBox(const wchar_t* icon, const std::wstring& title, const std::wstring& message) {
  if (_DtmGui == nullptr) return;
  com::Bstr pressed;
  _DtmGui->ShowUserDialog(com::Bstr(icon).get(), com::Bstr(L"buttonsOk").get(), com::Bstr(L"buttonOk").get(),
                          com::Bstr(title).get(), com::Bstr(message).get(), pressed.Out());
}

void DtmUIWriteBase::WriteHotItemsAndProcessResult() {
  BlockEntryLog trace("DtmUIBase::WriteHotItemsAndProcessResult");
  ModuleContextScope context;
  ItemResultCollection results;
  const StatusCode status = WriteHotItems(results);
  if (status != 0) {
    DTM_LOG_ERROR("DtmUIBase::WriteHotItemsAndProcessResult Failed  hr = " << status);
    return;
  }
  if (results.empty()) {
    DTM_LOG_DEBUG("DtmUIBase::WriteHotItemsAndProcessResult No items to write");
    return;
  }
  ProcessWriteResult(results);
}

StatusCode DtmUIWriteBase::WriteHotItems(ItemResultCollection& results) {
  BlockEntryLog trace("DtmUIBase::WriteHotItems");
  ItemValueCollection values;
  CollectionHotItems(values);
  ApplyScreenPreWriteActions(values);
  ApplyPreWriteActions(values);
  if (values.empty()) return 0;
  return WriteItems(values, results);
}

void DtmUIWriteBase::CollectionHotItems(ItemValueCollection& values) {
  BlockEntryLog trace("DtmUIBase::CollectionHotItems");
  ItemValueCollection change;
  if (!CollectHotValues(change)) return;
  if (!change.empty() && !ValidateChangeAndShowWarning(change)) return;
  _JudgedChange.clear();
  for (const ItemValue& value : change) {
    _JudgedChange.insert(value.GetName());
    // What the device held before this write, for the audit trail.
    if (auto held = _DeviceValues.find(value.GetName()); held != _DeviceValues.end())
      _ChangedFrom[value.GetName()] = held->second;
    values.Add(value);
  }
}

bool DtmUIWriteBase::CollectHotValues(ItemValueCollection& values) {
  bool whole = true;
  for (const auto& [itemName, control] : _DataControls) {
    if (control == nullptr) continue;
    VARIANT_BOOL hot = VARIANT_FALSE;
    control->get_Hot(&hot);
    if (hot != VARIANT_TRUE) continue;
    if (ValidateEmptyDataAndShowWarning(control) == 0) {
      // A refused entry put back as the device holds it is no longer part of
      // the change; one that stays edited refuses the change it belongs to.
      VARIANT_BOOL still = VARIANT_FALSE;
      control->get_Hot(&still);
      if (still == VARIANT_TRUE) whole = false;
      continue;
    }
    com::Variant value;
    if (FAILED(control->get_Value(value.Out()))) DTM_LOG_ERROR("DtmUIBase::CollectionHotItems get_Value Failed");
    const std::wstring name = ControlName(control);
    PrepareHotValue(value.get(), name);
    // A whole number typed is sent as the device holds it ("7" for "007"):
    // the data set keeps that, and compare finds the device equal.
    const DataItemDefinition* definition =
        _ConfigurationHelper ? _ConfigurationHelper->GetDataItemDefinition(name) : nullptr;
    if (definition != nullptr && value.vt() == VT_BSTR && WholeNumberRangeOf(definition->GetDataType())) {
      if (const std::optional<std::wstring> held = HeldValueText(definition->GetDataType(), value.raw()))
        value = com::Variant::Str(*held);
    }
    values.Add(ItemValue(name, value.raw()));
  }
  if (!whole) {
    values.Clear();
    return whole;
  }
  // A box ticked that is one of its parameter's choices writes the parameter
  // whole, in place of every box of it: a parameter with two choices ticked
  // is left to its boxes' bits (and the check of the value they make).
  _ChoiceBoxes.clear();
  std::map<std::wstring, std::optional<com::Variant>> chosen;  // by parameter; none: ticked twice
  for (const ItemValue& value : values) {
    if (auto choice = TickedChoice(value.GetName(), value.Value())) {
      auto [at, fresh] = chosen.try_emplace(choice->first, std::move(choice->second));
      if (!fresh) at->second.reset();
    }
  }
  std::erase_if(chosen, [](const auto& entry) { return !entry.second.has_value(); });
  if (chosen.empty()) return whole;
  ItemValueCollection folded;
  for (const ItemValue& value : values) {
    const std::wstring parameter = ParameterOfBit(value.GetName());
    if (!parameter.empty() && chosen.count(parameter) != 0) {
      _ChoiceBoxes[parameter].push_back(value.GetName());
    } else {
      folded.Add(value);
    }
  }
  for (const auto& [parameter, wholeValue] : chosen) folded.Add(ItemValue(parameter, wholeValue->raw()));
  values = std::move(folded);
  return whole;
}

std::list<IDTMDataControl*> DtmUIWriteBase::ControlsShowing(const std::wstring& itemName) {
  std::list<IDTMDataControl*> controls;
  FindDataControlList(itemName, controls);
  if (auto boxes = _ChoiceBoxes.find(itemName); boxes != _ChoiceBoxes.end()) {
    for (const std::wstring& box : boxes->second) {
      std::list<IDTMDataControl*> shown;
      FindDataControlList(box, shown);
      controls.splice(controls.end(), shown);
    }
  }
  controls.remove(nullptr);
  return controls;
}

int DtmUIWriteBase::ValidateEmptyDataAndShowWarning(IDTMDataControl* control) {
  BlockEntryLog trace("DtmUIBase::ValidateEmptyDataAndShowWarning");
  if (control == nullptr) return 1;
  com::Variant value;
  control->get_Value(value.Out());
  const std::wstring name = ControlName(control);
  com::Variant text;
  const HRESULT converted = VariantChangeTypeString(value.get(), text.Out());
  if (FAILED(converted)) {
    DTM_LOG_ERROR("DtmUIBase::CollectionHotItems Variant Change type failed hr = " << converted);
    return 1;
  }
  DataItemDefinition* definition = _ConfigurationHelper ? _ConfigurationHelper->GetDataItemDefinition(name) : nullptr;
  if (definition == nullptr || !TypeNeedsValue(definition->GetDataType())) return 1;
  if (!com::BstrToWString(text.raw().bstrVal).empty()) return 1;

  com::Bstr refusal;
  const HRESULT hr =
      _GenericDtm ? _GenericDtm->GetString(com::Bstr(L"Empty_value_not_allowed").get(), refusal.Out()) : E_POINTER;
  if (FAILED(hr)) DTM_LOG_ERROR("DtmUIBase::ValidateEmptyDataAndShowWarning  GetString Failed hr = " << hr);
  const std::wstring message = JoinWords(refusal.str(), FieldLabel(definition));
  // A refused value like every other: the empty field stays as the user left
  // it, marked with the reason and still edited, so that nothing is written
  // for it and the next Apply checks it again.
  const HRESULT mode = control->SetMode(static_cast<DtmStatusMode>(DtmStatusInvalidValue), com::Bstr(message).get());
  if (FAILED(mode)) DTM_LOG_ERROR("DtmUIBase::ValidateEmptyDataAndShowWarning SetMode failed hr = " << mode);
  if (_DtmGui != nullptr) {
    com::Bstr pressed;
    _DtmGui->ShowUserDialog(com::Bstr(L"messageExclamation").get(), com::Bstr(L"buttonsOk").get(),
                            com::Bstr(L"buttonOk").get(), com::Bstr(L"Warning").get(),
                            com::Bstr(message).get(), pressed.Out());
  }
  return 0;
}

std::wstring DtmUIWriteBase::FieldLabel(const DataItemDefinition* definition) {
  if (definition == nullptr) return L"";
  com::Bstr label;
  if (_GenericDtm) _GenericDtm->GetString(com::Bstr(definition->GetLabel()).get(), label.Out());
  std::wstring text = TrimString(label.str());
  if (definition->GetDataType() != DataItemType_Bit) return text;
  const std::wstring parameter = ParameterOfBit(definition->GetName());
  if (parameter.empty() || parameter == definition->GetName()) return text;
  std::wstring parameterLabel =
      FieldLabel(_ConfigurationHelper ? _ConfigurationHelper->GetDataItemDefinition(parameter) : nullptr);
  if (parameterLabel.empty()) parameterLabel = parameter;
  return text.empty() ? parameterLabel : text + L" (" + parameterLabel + L")";
}

std::wstring DtmUIWriteBase::ParameterOfBit(const std::wstring& itemName) {
  // The DTM object knows where the device keeps a bit; the page only asks.
  com::Variant parameter;
  VARIANT_BOOL found = VARIANT_FALSE;
  const HRESULT hr = _GenericDtm ? _GenericDtm->GetApplicationData(com::Bstr(kBitParameterPrefix + itemName).get(),
                                                                   parameter.Out(), &found)
                                 : E_POINTER;
  if (FAILED(hr)) DTM_LOG_ERROR("DtmUIBase::ParameterOfBit GetApplicationData failed hr = " << hr);
  if (hr != S_OK || found != VARIANT_TRUE || parameter.vt() != VT_BSTR) return std::wstring();
  return com::BstrToWString(parameter.raw().bstrVal);
}

ItemResultCollection DtmUIWriteBase::ChangeRefusals(const ItemValueCollection& change) {
  BlockEntryLog trace("DtmUIBase::ChangeRefusals");
  ItemResultCollection refusals;
  if (change.empty()) return refusals;
  // The check fails closed: a change is taken only where the DTM object's
  // check ran and took it.
  const std::wstring unjudged = L"The values could not be checked; nothing was written.";
  if (!_GenericDtm) {
    refusals.Add(ItemResult(change.at(0).GetName(), Status::kValueRefused, com::Bstr(unjudged).get()));
    return refusals;
  }
  SAFEARRAY* items = ItemValueCollection::ToSafeArray(change, _DataItemValueRecordInfo.get());
  if (items == nullptr) {
    // Without the records' description (a DTM object that offers no type
    // information) the page cannot ask: the change is refused unjudged.
    DTM_LOG_ERROR("DtmUIBase::ChangeRefusals : the change could not be packed");
    refusals.Add(ItemResult(change.at(0).GetName(), Status::kValueRefused, com::Bstr(unjudged).get()));
    return refusals;
  }
  SAFEARRAY* answer = nullptr;
  VARIANT_BOOL ok = VARIANT_FALSE;
  const HRESULT hr = _GenericDtm->ValidateChange(items, &answer, &ok);
  SafeArrayDestroy(items);
  if (answer != nullptr) {
    ItemResultCollection::FromSafeArray(answer, refusals);
    SafeArrayDestroy(answer);
  }
  if (FAILED(hr)) {
    DTM_LOG_ERROR("DtmUIBase::ChangeRefusals ValidateChange failed hr = " << hr);
    if (refusals.empty())
      refusals.Add(ItemResult(change.at(0).GetName(), Status::kValueRefused, com::Bstr(unjudged).get()));
  }
  // A refusal the check gave no record of still refuses the change.
  if (ok != VARIANT_TRUE && refusals.empty()) {
    refusals.Add(ItemResult(change.at(0).GetName(), Status::kValueRefused, com::Bstr(L"The values were refused.").get()));
  }
  // A refusal without words names the field.
  ItemResultCollection told;
  for (const ItemResult& refusal : refusals) {
    std::wstring reason = TrimString(com::BstrToWString(refusal.Message()));
    if (reason.empty()) {
      DataItemDefinition* definition =
          _ConfigurationHelper ? _ConfigurationHelper->GetDataItemDefinition(refusal.GetName()) : nullptr;
      reason = JoinWords(L"The value is not valid for", FieldLabel(definition)) + L".";
    }
    told.Add(ItemResult(refusal.GetName(), Status::kValueRefused, com::Bstr(reason).get()));
  }
  return told;
}

bool DtmUIWriteBase::ValidateChangeAndShowWarning(const ItemValueCollection& change) {
  BlockEntryLog trace("DtmUIBase::ValidateChangeAndShowWarning");
  const ItemResultCollection refusals = ChangeRefusals(change);
  if (refusals.empty()) return true;

  // Each refused value stays in its field as the user set it, marked with
  // why, and hot: nothing of the change is written, and the next Apply
  // judges it again.
  std::wstring listed;
  for (const ItemResult& refusal : refusals) {
    const std::wstring& name = refusal.GetName();
    const std::wstring reason = com::BstrToWString(refusal.Message());
    DTM_LOG_INFO("DtmUIBase::ValidateChangeAndShowWarning " << WStringToString(name) << " refused: "
                                                           << WStringToString(reason));
    for (IDTMDataControl* control : ControlsShowing(name)) {
      const HRESULT mode =
          control->SetMode(static_cast<DtmStatusMode>(DtmStatusInvalidValue), com::Bstr(reason).get());
      if (FAILED(mode)) DTM_LOG_ERROR("DtmUIBase::ValidateChangeAndShowWarning SetMode failed hr = " << mode);
    }
    std::wstring label = FieldLabel(_ConfigurationHelper ? _ConfigurationHelper->GetDataItemDefinition(name) : nullptr);
    if (label.empty()) label = name;
    listed += label + L": " + reason + L"\n";
  }
  // One value or several: each refused field by its label, then its reason
  // as the check gave it. What was not written counts and names the user's own
  // changes: a value the page took into the change (a held choice the list
  // rebuilt for the user's edit no longer offers) is named by its refusal.
  std::vector<std::wstring> own;
  for (const ItemValue& value : change) {
    if (_ChoicesMadeEdited.count(value.GetName()) != 0) continue;
    std::wstring label =
        FieldLabel(_ConfigurationHelper ? _ConfigurationHelper->GetDataItemDefinition(value.GetName()) : nullptr);
    own.push_back(label.empty() ? value.GetName() : label);
  }
  std::wstring message;
  if (change.size() == 1) {
    message = listed + L"The value was not written.";
  } else if (own.size() == 1) {
    message = listed + L"The value changed (" + own.front() + L") was not written.";
  } else {
    std::wstring names;
    for (const std::wstring& label : own) names += (names.empty() ? L"" : L", ") + label;
    const std::size_t count = own.empty() ? change.size() : own.size();
    message = listed + L"None of the " + std::to_wstring(count) + L" values changed" +
              (names.empty() ? L"" : L" (" + names + L")") + L" was written.";
  }
  ShowOkBox(L"messageExclamation", L"Warning", message);
  return false;
}

void DtmUIWriteBase::ValidateHotItems() {
  BlockEntryLog trace("DtmUIBase::ValidateHotItems");
  // Nothing to restore: an empty value stays as the user left it, refused
  // (and said so once) by the Apply that follows, as every refused value is.
}

BOOL DtmUIWriteBase::ValidateAllDataControls() {
  BlockEntryLog trace("DtmUIBase::ValidateAllDataControls");
  for (const auto& [itemName, control] : _DataControls) {
    if (ValidateEmptyDataAndShowWarning(control) == 0) return FALSE;
  }
  // The edited values must also pass the DTM's value check as one change:
  // the page stays, each refused value stays marked.
  ItemValueCollection change;
  if (!CollectHotValues(change)) return FALSE;
  return change.empty() || ValidateChangeAndShowWarning(change) ? TRUE : FALSE;
}

StatusCode DtmUIWriteBase::WriteItems(ItemValueCollection& values, ItemResultCollection& results) {
  BlockEntryLog trace("DtmUIBase::WriteItems");
  if (_DtmGui == nullptr) return Status::kGeneralFailure;
  // Values written together are one change, judged whole before anything is
  // written, a single value as well (an Apply's change was judged, and told,
  // as it was collected): a refused change writes nothing, and every value's
  // result says so.
  std::set<std::wstring> names;
  for (const ItemValue& value : values) names.insert(value.GetName());
  const bool judged = names == _JudgedChange;
  _JudgedChange.clear();
  if (!values.empty() && !judged) {
    const ItemResultCollection refusals = ChangeRefusals(values);
    if (!refusals.empty()) {
      for (const ItemValue& value : values) {
        if (const ItemResult* refused = refusals.Find(value.GetName())) {
          results.Add(*refused);
        } else {
          results.Add(ItemResult(value.GetName(), Status::kValueRefused,
                                 com::Bstr(L"Not written: the change it belongs to was refused.").get()));
        }
      }
      return Status::kSuccess;
    }
  }
  const auto status = static_cast<StatusCode>(_DtmGui->WriteItems(values, results));
  ItemCollection written;
  for (const ItemValue& value : values) written.Add(Item(value.GetName()));
  RefreshRelationItems(written);
  return status;
}

StatusCode DtmUIWriteBase::WriteItem(std::wstring itemName, VARIANT value, ItemResult& result) {
  BlockEntryLog trace("DtmUIBase::WriteItem");
  ItemValueCollection values;
  values.Add(ItemValue(itemName, value));
  ItemResultCollection results;
  const StatusCode status = WriteItems(values, results);
  if (status >= 0) {
    if (const ItemResult* found = results.Find(itemName)) {
      result = *found;
      return found->GetStatus();
    }
  }
  return Status::kGeneralFailure;
}

void DtmUIWriteBase::RefreshRelationItems(ItemCollection& items) {
  BlockEntryLog trace("DtmUIBase::RefreshRelationItems");
  std::vector<std::wstring> related;
  for (const Item& item : items) {
    DataItemDefinition* definition =
        _ConfigurationHelper ? _ConfigurationHelper->GetDataItemDefinition(item.GetName()) : nullptr;
    if (definition == nullptr) continue;
    const ConfigurationElementList* refresh = definition->GetRefreshItems();
    if (refresh == nullptr) continue;
    for (const ConfigurationElementDefinition* element : *refresh) {
      if (element != nullptr) related.push_back(element->GetName());
    }
  }
  if (related.empty() || !_GenericDtm) return;
  // Duplicates stay: every user interface refreshes what it is given.
  ItemCollection ordered;
  for (const std::wstring& name : related) ordered.Add(Item(name));
  SAFEARRAY* array = ItemCollection::ToSafeArray(ordered, _DataItemRecordInfo.get());
  if (array == nullptr) {
    DTM_LOG_ERROR("DtmUIBase::RefreshRelationItems : the related items could not be packed");
    return;
  }
  _GenericDtm->RefreshAllContainers(array);
  SafeArrayDestroy(array);
}

std::wstring DtmUIWriteBase::FailureText(const ItemResult& result) {
  // The device's own words (the additional description of its answer) are
  // neither translated nor explained: the user reads the description of the
  // status in the DTM's language, which names the device's error, and the
  // device's words after it.
  const std::wstring message = com::BstrToWString(result.Message());
  com::Bstr description;
  if (_GenericDtm) _GenericDtm->GetProtocolErrorDescription(result.GetStatus(), description.Out());
  const std::wstring explained = description.str();
  // A value that could not be encoded never reached the device, which
  // therefore gave no words of its own.
  if (explained.empty() && message.empty() && result.GetStatus() == Status::kWriteConversionFailed) {
    return L"The value does not fit the item (too long, or not of its kind); nothing was written.";
  }
  // A status the DTM does not describe (a change's own: not sent, put back,
  // left changed) is told by what the device holds, once, then why.
  if (explained.empty()) return OutcomeText(result.GetStatus(), message);
  if (message.empty() || message == explained) return explained;
  return explained + L"\n" + message;
}

void DtmUIWriteBase::ProcessWriteResult(ItemResultCollection& results) {
  BlockEntryLog trace("DtmUIBase::ProcessWriteResult");
  ModuleContextScope context;

  // A parameter a ticked choice wrote whole: its result is each box's (the
  // boxes of the change last collected, once).
  if (const std::map<std::wstring, std::vector<std::wstring>> choices = std::exchange(_ChoiceBoxes, {});
      !choices.empty()) {
    ItemResultCollection told;
    for (const ItemResult& result : results) {
      auto boxes = choices.find(result.GetName());
      if (boxes == choices.end()) {
        told.Add(result);
        continue;
      }
      for (const std::wstring& box : boxes->second) told.Add(ItemResult(box, result.GetStatus(), result.Message()));
    }
    results = std::move(told);
  }

  // The audit-trail document of this write, when the DTM object offers one.
  com::ComPtr<IGenericAuditTrail> auditTrail;
  com::ComPtr<_AuditTrial> document;
  if (_GenericDtm) {
    _GenericDtm.As(&auditTrail);
    com::Bstr templateText;
    if (auditTrail && SUCCEEDED(_GenericDtm->GetFileContentAsBSTR(com::Bstr(L"AuditTrial.xml").get(),
                                                                   templateText.Out(), VARIANT_TRUE))) {
      com::ComPtr<IXmlObject> object;
      if (SUCCEEDED(_GenericDtm->Parse(com::Bstr(L"GenericVarnP.AuditTrial").get(), templateText.get(),
                                       object.Out())) &&
          object) {
        object.As(&document);
      }
    }
  }

  bool audited = false;
  std::vector<ItemResult> failures;  // in the results' order
  // Failures the device holds changed, with the value it keeps where the
  // result tells it (the value written); empty where nothing tells it.
  std::map<std::wstring, std::wstring> kept;
  bool anyWritten = false;
  for (const ItemResult& result : results) {
    const std::wstring& name = result.GetName();
    const WriteResultClass kind = ClassOfWriteStatus(result.GetStatus());
    std::list<IDTMDataControl*> controls;
    FindDataControlList(name, controls);
    controls.remove(nullptr);
    if (controls.empty()) {
      // A value no control shows (added by a pre-write action): its failure
      // must still reach the user.
      if (kind == WriteResultClass::kFailure || kind == WriteResultClass::kLeftChanged) {
        DTM_LOG_ERROR("DtmUIBase::ProcessWriteResult write failed for an item the page does not show: "
                      << WStringToString(name) << " hr = " << result.GetStatus());
        failures.push_back(result);
        if (kind == WriteResultClass::kLeftChanged) kept[name] = std::wstring();
      } else {
        anyWritten = true;
      }
      continue;
    }
    if (!::IsWindow(_WndHandle)) return;

    // The control the user edited stands for the item.
    IDTMDataControl* edited = nullptr;
    for (IDTMDataControl* control : controls) {
      VARIANT_BOOL hot = VARIANT_FALSE;
      const HRESULT hr = control->get_Hot(&hot);
      if (FAILED(hr)) DTM_LOG_ERROR("DtmUIBase::ProcessWriteResult get_Hot failed hr = " << hr);
      if (hot == VARIANT_TRUE && edited == nullptr) edited = control;
    }
    IDTMDataControl* auditControl = edited != nullptr ? edited : controls.front();

    switch (kind) {
      case WriteResultClass::kSuccess: {
        anyWritten = true;
        if (edited != nullptr) {
          ApplyPostWriteAction(name);
          // The action may pump (a wait, a box) and the page's window go meanwhile.
          if (!::IsWindow(_WndHandle)) return;
        }
        AuditWrittenValue(auditControl, name, document.get());
        audited = true;
        DataItemDefinition* definition =
            _ConfigurationHelper ? _ConfigurationHelper->GetDataItemDefinition(name) : nullptr;
        for (IDTMDataControl* control : controls) {
          if (control != auditControl) control->put_Hot(VARIANT_FALSE);
          if (definition != nullptr && definition->GetStorageType() == DataItemStorageType_Dynamic) {
            const HRESULT hr = control->SetMode(kStatusModeDynamic, com::Bstr(kDynamicValueText).get());
            if (FAILED(hr)) DTM_LOG_ERROR("DtmUIBase::ProcessWriteResult SetMode failed hr = " << hr);
          }
        }
        break;
      }
      case WriteResultClass::kWarning:
        anyWritten = true;
        if (edited != nullptr) {
          ShowWriteWarning(result);
          if (!::IsWindow(_WndHandle)) return;  // the box pumps messages
        }
        AuditWrittenValue(auditControl, name, document.get());
        audited = true;
        for (IDTMDataControl* control : controls) {
          if (control != auditControl) control->put_Hot(VARIANT_FALSE);
        }
        ApplyPostWriteAction(name);
        break;
      case WriteResultClass::kLeftChanged: {
        // The device holds neither the value found nor the change chosen: the
        // field is marked, and the box names what the device keeps. A value
        // the change wrote and could not put back is the value written: the
        // device changed, and the next change starts from it.
        const std::wstring text = FailureText(result);
        if (result.GetStatus() == Status::kNotPutBack) {
          com::Variant value;
          auditControl->get_Value(value.Out());
          const std::optional<std::wstring> shown = WriteValueText(
              value.raw(), _ConfigurationHelper ? _ConfigurationHelper->GetDataItemDefinition(name) : nullptr);
          kept[name] = shown.value_or(std::wstring());
          AuditWrittenValue(auditControl, name, document.get());
          audited = true;
        } else {
          kept[name] = std::wstring();
        }
        for (IDTMDataControl* control : controls) {
          const HRESULT hr = control->SetMode(kStatusModeWriteError, com::Bstr(text).get());
          if (FAILED(hr)) DTM_LOG_ERROR("DtmUIBase::ProcessWriteResult SetMode failed hr = " << hr);
        }
        failures.push_back(result);
        break;
      }
      case WriteResultClass::kFailure: {
        const std::wstring text = FailureText(result);
        for (IDTMDataControl* control : controls) {
          VARIANT_BOOL hot = VARIANT_FALSE;
          if (FAILED(control->get_Hot(&hot)) || hot != VARIANT_TRUE) continue;
          const HRESULT hr = control->SetMode(kStatusModeWriteError, com::Bstr(text).get());
          if (FAILED(hr)) DTM_LOG_ERROR("DtmUIBase::ProcessWriteResult SetMode failed hr = " << hr);
        }
        failures.push_back(result);
        break;
      }
    }
    if (!::IsWindow(_WndHandle)) return;  // a post-write action's wait may have closed the page
  }

  if (document && auditTrail && audited) {
    com::ComPtr<IXmlBuilder> builder;
    com::Bstr xml;
    if (SUCCEEDED(document.As(&builder)) && builder && SUCCEEDED(builder->Build(xml.Out()))) {
      auditTrail->AuditTrailEvent(xml.get());
      DTM_LOG_DEBUG("DtmUIBase::ProcessWriteResult AuditTrailEvent called ");
    }
  }
  ValidatePageSanity();
  // A page that closed meanwhile shows no box; the failure is in the log and
  // in the results the caller holds.
  if (!failures.empty() && ::IsWindow(_WndHandle)) {
    // One value: its failure. Several: each by its field, and where none of
    // the Apply's values was kept, that the device holds none of them. A
    // value the device holds changed is named with what it keeps.
    auto labelOf = [this](const std::wstring& name) {
      std::wstring label = FieldLabel(_ConfigurationHelper ? _ConfigurationHelper->GetDataItemDefinition(name) : nullptr);
      return label.empty() ? name : label;
    };
    std::wstring message = L"Writing data to the device failed!!";
    if (failures.size() == 1) {
      message += L"\nError: " + FailureText(failures.front());
    } else {
      for (const ItemResult& failure : failures) message += L"\n" + labelOf(failure.GetName()) + L": " + FailureText(failure);
      if (!anyWritten && kept.empty())
        message += L"\nNone of the " + std::to_wstring(failures.size()) + L" values of this change was kept.";
    }
    for (const auto& [name, value] : kept) {
      message += value.empty() ? L"\nThe device may hold a value neither as found nor as chosen for " + labelOf(name) + L"."
                               : L"\nThe device keeps the value " + value + L" for " + labelOf(name) + L".";
    }
    ShowOkBox(L"messageStop", L"Write Error", message);
  }
}

void DtmUIWriteBase::ShowWriteWarning(ItemResult result) {
  BlockEntryLog trace("DtmUIBase::ShowWriteWarning");
  com::Bstr title;
  if (!_GenericDtm || FAILED(_GenericDtm->GetString(com::Bstr(L"WARNING").get(), title.Out()))) {
    DTM_LOG_ERROR("DtmUIBase::ShowWriteWarning : ProcessWriteResult Failed to Get messageTitle String");
  }
  com::Bstr description;
  if (!_GenericDtm || FAILED(_GenericDtm->GetProtocolErrorDescription(result.GetStatus(), description.Out()))) {
    DTM_LOG_ERROR("DtmUIBase::ShowWriteWarning : ProcessWriteResult Failed to GetErrorCodeDescription");
  }
  DataItemDefinition* definition =
      _ConfigurationHelper ? _ConfigurationHelper->GetDataItemDefinition(result.GetName()) : nullptr;
  std::wstring message;
  if (definition == nullptr) {
    message = description.str();
  } else {
    com::Bstr label;
    if (_GenericDtm) _GenericDtm->GetString(com::Bstr(definition->GetLabel()).get(), label.Out());
    message = L"Warning writing " + label.str() + L":\n" + description.str();
  }
  ShowOkBox(L"messageInformation", title.str(), message);
}

void DtmUIWriteBase::AuditWrittenValue(IDTMDataControl* control, const std::wstring& itemName, _AuditTrial* document) {
  BlockEntryLog trace("DtmUIBase::AuditWrittenValue");
  _DataWritten = 1;
  if (control == nullptr) return;
  control->put_Hot(VARIANT_FALSE);
  com::Variant written;
  com::Variant previous;
  control->get_Value(written.Out());
  // The device's value before the write, as the page last showed it; the
  // control's previous value only when the page never showed one.
  if (auto before = _ChangedFrom.find(itemName); before != _ChangedFrom.end()) {
    previous = before->second;
    _ChangedFrom.erase(before);
  } else if (auto held = _DeviceValues.find(itemName); held != _DeviceValues.end()) {
    previous = held->second;
  } else {
    control->get_PreviousValue(previous.Out());
  }
  DataItemDefinition* definition =
      _ConfigurationHelper ? _ConfigurationHelper->GetDataItemDefinition(itemName) : nullptr;
  const std::optional<std::wstring> newText = WriteValueText(written.raw(), definition);
  const std::optional<std::wstring> oldText = WriteValueText(previous.raw(), definition);
  // The device now holds the written value: the next change starts from it.
  _DeviceValues[itemName] = written;
  if (document == nullptr || !newText || !oldText) return;
  if (definition == nullptr) return;
  document->VariableEvent(com::Bstr(FieldLabel(definition)).get(), com::Bstr(*oldText).get(),
                          com::Bstr(*newText).get());
}

}  // namespace DtmLib
