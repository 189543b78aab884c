// CDeviceDtmBase: the value check - the device's verdict on a value, asked by
// every path that sends one (a page's Apply online and offline through
// Validate, `write` through Validate, the download directly), so that what
// one path takes no other refuses, and a refusal says why in the same words;
// and what a download writes, asked by the download, the offline rule and
// the online compare.
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <iterator>
#include <mutex>
#include <shared_mutex>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/OffLineDataSource.h"
#include "CoreLib/DtmLib/UploadDownload/DownloadItems.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/DtmLib/ValueRules.h"

namespace DtmLib {
namespace {

// The exported validators' signature (see Configuration/Validators.h).
using ValidatorFunction = VARIANT_BOOL (*)(const wchar_t* itemName, IGenericDtm* genericDtm, VARIANT value,
                                           BSTR* errorText, DtmConfigurationHelper* helper);

// A value as a number for the limits between items; nothing when it is none
// (a NaN neither sets nor breaks a limit).
std::optional<double> NumberOf(const VARIANT& value) {
  com::Variant copy;
  if (FAILED(VariantChangeTypeFloat(&value, copy.get())) || std::isnan(copy.raw().fltVal)) return std::nullopt;
  return static_cast<double>(copy.raw().fltVal);
}

}  // namespace

std::vector<std::wstring> CDeviceDtmBase::DownloadItemNames() {
  const auto holds = [this](const std::wstring& feature) {
    VARIANT_BOOL present = VARIANT_FALSE;
    return SUCCEEDED(EvaluateExpression(com::Bstr(feature).get(), &present)) && present == VARIANT_TRUE;
  };
  std::vector<std::wstring> names;
  for (const auto& entry : DownloadItemList(_ConfigurationHelper, _DownloadItems, _XmlSchemaPath, holds))
    names.push_back(entry.first);
  return names;
}

bool CDeviceDtmBase::WillDownload(const std::wstring& itemName) {
  std::wstring stored = itemName;
  {
    std::shared_lock lock(_DataSourceLock);
    if (const auto* offline = dynamic_cast<const OffLineDataSource*>(_OffLineDataStore.get()))
      stored = offline->StorageItemOf(itemName);
  }
  const std::vector<std::wstring> names = DownloadItemNames();
  return std::find(names.begin(), names.end(), stored) != names.end();
}

bool CDeviceDtmBase::IsOffLineSettable(const std::wstring& itemName) {
  bool held = false;
  {
    std::shared_lock lock(_DataSourceLock);
    const auto* offline = dynamic_cast<const OffLineDataSource*>(_OffLineDataStore.get());
    held = offline != nullptr && offline->HoldsItem(offline->StorageItemOf(itemName));
  }
  return held && TakesValueOutsideMethods(itemName) && WillDownload(itemName);
}

bool CDeviceDtmBase::TakesValueOutsideMethods(const std::wstring&) { return true; }

std::wstring CDeviceDtmBase::ValueRefusal(const std::wstring& itemName, const VARIANT& value, ValueContext context) {
  bool unchecked = false;
  return ValueRefusal(itemName, value, context, unchecked);
}

std::wstring CDeviceDtmBase::ValueRefusal(const std::wstring& itemName, const VARIANT& value, ValueContext context,
                                          bool& unchecked) {
  BlockEntryLog trace("CDeviceDtmBase::ValueRefusal");
  // The change of one value.
  ItemValueCollection change;
  change.Add(ItemValue(itemName, value));
  const std::vector<ChangeRefusal> refusals = ChangeRefusals(change, context, &unchecked);
  return refusals.empty() ? std::wstring() : refusals.front().reason;
}

std::wstring CDeviceDtmBase::OwnValueRefusal(const DataItemDefinition& item, const std::wstring& itemName,
                                             const VARIANT& value, bool& unchecked) {
  if (std::wstring refusal = TypeRefusal(item.GetDataType(), value); !refusal.empty()) return refusal;
  if (std::wstring refusal = ProtocolValueRefusal(item, itemName, value); !refusal.empty()) return refusal;

  // The item's own validators, in their order; the first that refuses says why.
  if (const ConfigurationElementList* validators = item.GetValidatorList()) {
    for (ConfigurationElementDefinition* entry : *validators) {
      if (entry == nullptr) continue;
      ValidatorDefinition* validator = _ConfigurationHelper.GetValidatorDefinition(entry->GetName());
      if (validator == nullptr) continue;
      auto check = reinterpret_cast<ValidatorFunction>(GetCallbackFunction(_AppPath.str(), validator->GetModule()));
      if (check == nullptr) {
        // A check that cannot run must not pass the value.
        DTM_LOG_ERROR("CDeviceDtmBase::Validate Validator Function not found " << Narrow(validator->GetModule()));
        unchecked = true;
        return L"The value cannot be checked: validator function " + validator->GetModule() + L" not found.";
      }
      com::Variant copy(value);
      com::Bstr reason;
      if (check(itemName.c_str(), _GenericDtm.get(), copy.Detach(), reason.Out(), &_ConfigurationHelper) !=
          VARIANT_FALSE) {
        continue;
      }
      // The validator names its message by a language key; a check without a
      // message of its own names the field.
      std::wstring text = reason.str().empty() ? std::wstring() : GetString(reason.str());
      if (text.empty()) text = L"The value is not valid for " + TrimString(GetString(item.GetLabel())) + L".";
      return text;
    }
  }
  return {};
}

CDeviceDtmBase::HeldState CDeviceDtmBase::HeldValues(ValueContext) {
  return [this](const std::wstring& name) -> HeldValue {
    ItemCollection items;
    items.Add(Item(name));
    ItemValueResultCollection results;
    const bool online = _DataSourceKind.load() == kDataSourceOnline;
    if (!online) {
      std::shared_lock lock(_DataSourceLock);
      if (_OffLineDataStore) _OffLineDataStore->Read(items, results);
    } else {
      // What the page last read from the device while it is fresh; the
      // device itself when the value is not at hand or a write made it stale
      // (never on the transaction worker, which alone could answer that read).
      //
      // Within a change's check the held state is the change's own reading,
      // which the plan then writes against: a value it holds already, else
      // the fresh value or the device's answer, entered into it.
      std::optional<com::Variant> fresh;
      {
        std::shared_lock lock(_DataSourceLock);
        const bool reading = _OnlineDataSource && _OnlineDataSource->ChangeReadingOpen();
        if (reading) fresh = _OnlineDataSource->ChangeReadValue(name);
        if (!fresh && _OnlineDataSource && _OnlineDataSource->IsInCache(name) &&
            !_OnlineDataSource->IsItemCacheExpired(name)) {
          fresh = _OnlineDataSource->GetCachedValue(name);
          if (reading && fresh) _OnlineDataSource->NoteChangeRead(name, fresh->raw());
        }
      }
      if (fresh && fresh->vt() != VT_EMPTY) {
        results.Add(ItemValueResult(name, fresh->raw(), Status::kSuccess));
      } else if (!IsTransactionWorkerThread()) {
        // A read the device failed is told apart from an item that holds
        // no value: the check does not pass what it could not judge.
        const StatusCode read = ReadItems(items, results);
        const StatusCode itemStatus = results.empty() ? read : results.at(0).GetStatus();
        if (IsFailedStatus(itemStatus) && itemStatus != Status::kNotInCache) return HeldValue{std::nullopt, itemStatus};
      } else {
        ItemValueResult cached = ReadCachedItem(name);
        if (IsGoodStatus(cached.GetStatus())) results.Add(cached);
      }
    }
    if (results.empty() || !IsGoodStatus(results.at(0).GetStatus())) return {};
    const VARTYPE type = results.at(0).Value().vt;
    if (type == VT_EMPTY || type == VT_NULL) return {};
    return {results.at(0).GetValue()};
  };
}

std::wstring CDeviceDtmBase::ProtocolValueRefusal(const DataItemDefinition&, const std::wstring&, const VARIANT&) {
  return {};
}

std::wstring CDeviceDtmBase::CrossParameterRefusal(const DataItemDefinition& item, const std::wstring& itemName,
                                                   const VARIANT& value, const OtherItemValue& other) {
  // A limit the device takes from another of its parameters ("maxItem": the
  // value may not be above it, "minItem": not below it), checked against that
  // item's value; no value to check against leaves the verdict to the device.
  ConfigurationElementDefinition* range = item.GetValidator(L"rangeValidation");
  const std::optional<double> number = NumberOf(value);
  if (!number) return {};
  for (const bool upper : {true, false}) {
    const std::wstring limitItem = range != nullptr ? range->GetAttribute(upper ? L"maxItem" : L"minItem") : L"";
    if (limitItem.empty() || limitItem == itemName) continue;
    const std::optional<com::Variant> held = other(limitItem);
    const std::optional<double> limit = held ? NumberOf(held->raw()) : std::nullopt;
    if (!limit) continue;
    if (upper ? *number > *limit : *number < *limit) {
      std::wstring text = GetString(range->GetAttribute(L"errorString"));
      if (text.empty()) text = L"The value is not valid for " + TrimString(GetString(item.GetLabel())) + L".";
      return text;
    }
  }
  // The other way: an item that takes its limit from this one must stay
  // within it, or the data set (and the device, which checks that item when
  // it is written) would hold a value its own check refuses.
  for (const std::wstring& limited : ItemsLimitedBy(itemName)) {
    DataItemDefinition* definition = _ConfigurationHelper.GetDataItemDefinition(limited);
    ConfigurationElementDefinition* itsRange = definition ? definition->GetValidator(L"rangeValidation") : nullptr;
    const std::optional<com::Variant> held = itsRange ? other(limited) : std::nullopt;
    const std::optional<double> heldNumber = held ? NumberOf(held->raw()) : std::nullopt;
    if (!heldNumber) continue;
    const bool upper = itsRange->GetAttribute(L"maxItem") == itemName;
    if (upper ? *heldNumber <= *number : *heldNumber >= *number) continue;
    wchar_t heldText[64];
    std::swprintf(heldText, std::size(heldText), L"%g", *heldNumber);
    return TrimString(GetString(definition->GetLabel())) + L" (" + heldText + L") would be outside its limit: " +
           GetString(itsRange->GetAttribute(L"errorString"));
  }
  return {};
}

std::wstring CDeviceDtmBase::WriteRefusal(const std::wstring&, const VARIANT&, const OtherItemValue&) { return {}; }

const std::vector<std::wstring>& CDeviceDtmBase::ItemsLimitedBy(const std::wstring& itemName) {
  std::call_once(_LimitedItemsOnce, [this] {
    const XmlNode section = _ConfigurationHelper.GetSectionXmlNode(L"dataItemSection");
    if (!section) return;
    for (const XmlNode& item : section.selectNodes(L"dataItem[validators/validator[@maxItem or @minItem]]")) {
      const std::wstring name = item.getAttribute(L"name").value_or(L"");
      const XmlNode range = item.selectSingleNode(L"validators/validator[@name='rangeValidation']");
      if (!range) continue;
      for (const wchar_t* attribute : {L"maxItem", L"minItem"}) {
        const std::wstring limit = range.getAttribute(attribute).value_or(L"");
        if (!limit.empty() && limit != name) _LimitedItems[limit].push_back(name);
      }
    }
  });
  static const std::vector<std::wstring> kNone;
  auto found = _LimitedItems.find(itemName);
  return found != _LimitedItems.end() ? found->second : kNone;
}

std::optional<std::pair<std::wstring, std::uint64_t>> CDeviceDtmBase::ParameterAfterBit(
    const std::wstring& itemName, const VARIANT& value, const OtherItemValue& other) const {
  std::optional<OffLineBitPlace> place;
  {
    std::shared_lock lock(_DataSourceLock);
    if (const auto* offline = dynamic_cast<const OffLineDataSource*>(_OffLineDataStore.get()))
      place = offline->BitPlaceOf(itemName);
  }
  if (!place) return std::nullopt;
  const std::optional<com::Variant> held = other(place->processItem);
  const std::optional<std::uint64_t> before = held ? BitsOf(held->raw()) : std::nullopt;
  if (!before) return std::nullopt;
  return std::pair{place->processItem, SetsBit(value) ? (*before | place->mask) : (*before & ~place->mask)};
}

HRESULT CDeviceDtmBase::Validate(BSTR itemName, VARIANT value, BSTR* errorText, VARIANT_BOOL* ok) {
  BlockEntryLog trace("CDeviceDtmBase::Validate");
  if (ok == nullptr) return E_POINTER;
  bool unchecked = false;
  const std::wstring refusal = ValueRefusal(com::BstrToWString(itemName), value, ValueContext::kCurrent, unchecked);
  *ok = refusal.empty() ? VARIANT_TRUE : VARIANT_FALSE;
  if (!refusal.empty() && errorText != nullptr) *errorText = com::AllocBstr(refusal);
  // A value no check could judge is refused, and the caller told so.
  return unchecked ? S_FALSE : S_OK;
}

}  // namespace DtmLib
