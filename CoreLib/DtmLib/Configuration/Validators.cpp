#include "CoreLib/DtmLib/Configuration/Validators.h"

#include <cwchar>
#include <optional>
#include <utility>

#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/com/safearray.h"

namespace DtmLib {
namespace {

VARTYPE ComparisonType(DataItemType type) {
  switch (type) {
    case DataItemType_Bit:
      return VT_UI1;
    case DataItemType_Bool:
      return VT_BOOL;
    case DataItemType_UInt8:
      return VT_I2;
    case DataItemType_Int16:
    case DataItemType_UInt16:
      return VT_I4;
    case DataItemType_Int32:
    case DataItemType_UInt32:
      return VT_I8;
    default:
      return VT_R4;
  }
}

bool ConvertInPlace(com::Variant& v, VARTYPE type) {
  if (v.vt() == VT_UNKNOWN) return false;
  return SUCCEEDED(v.ChangeType(type));
}

ConfigurationElementDefinition* FindValidator(const wchar_t* itemName, DtmConfigurationHelper* helper,
                                              const wchar_t* validatorName, DataItemDefinition** definition) {
  if (itemName == nullptr || helper == nullptr) return nullptr;
  DataItemDefinition* item = helper->GetDataItemDefinition(std::wstring(itemName));
  if (item == nullptr) return nullptr;
  *definition = item;
  return item->GetValidator(validatorName);
}

void SetErrorText(BSTR* errorText, const std::wstring& text) {
  if (errorText != nullptr) *errorText = com::AllocBstr(text);
}

// A "rangeValidation" may name, beside its fixed limits, another item whose
// value is a further limit: "maxItem" (the value may not be above it) or
// "minItem" (not below it); no check when the DTM holds no value for it.
// The value of another item as the user's value is checked against it: the
// data set's offline, the value cache's online (what the page last read from
// the device). Nothing when the DTM has none.
std::optional<com::Variant> LimitItemValue(IGenericDtm* genericDtm, const std::wstring& limitItem) {
  com::Variant dataMode;
  VARIANT_BOOL found = VARIANT_FALSE;
  if (FAILED(genericDtm->GetApplicationData(com::Bstr(L"DATA_MODE").get(), dataMode.Out(), &found)) ||
      found != VARIANT_TRUE || FAILED(dataMode.ChangeType(VT_BOOL)))
    return std::nullopt;
  const bool online = dataMode.get()->boolVal != VARIANT_FALSE;
  com::ComPtr<ITypeInfoProvider> provider;
  if (FAILED(genericDtm->QueryInterface(uuidof<ITypeInfoProvider>(), provider.OutVoid())) || !provider)
    return std::nullopt;
  com::ComPtr<IRecordInfo> record;
  provider->GetRecordInfo(com::Bstr(L"DataItem").get(), record.Out());
  if (!record) return std::nullopt;
  ItemCollection items;
  items.Add(Item(limitItem));
  com::SafeArray request(ItemCollection::ToSafeArray(items, record.get()));
  com::SafeArray answer;
  HRESULT hr = E_FAIL;
  ULONG status = 0;
  if (online) {
    com::ComPtr<IGenericDtm1> cache;
    if (SUCCEEDED(genericDtm->QueryInterface(uuidof<IGenericDtm1>(), cache.OutVoid())) && cache)
      hr = cache->ReadDataFromCache(request.get(), answer.Out(), &status);
  } else {
    hr = genericDtm->ReadOffLineItems(request.get(), answer.Out());
  }
  if (hr != S_OK || !answer.get()) return std::nullopt;
  ItemValueResultCollection results;
  ItemValueResultCollection::FromSafeArray(answer.get(), results);
  if (results.empty() || !IsGoodStatus(results.at(0).GetStatus()) || results.at(0).Value().vt == VT_EMPTY)
    return std::nullopt;
  return results.at(0).GetValue();
}

bool CheckRange(const wchar_t* itemName, IGenericDtm* genericDtm, com::Variant& value, BSTR* errorText,
                DtmConfigurationHelper* helper) {
  DataItemDefinition* item = nullptr;
  ConfigurationElementDefinition* validator = FindValidator(itemName, helper, L"rangeValidation", &item);
  if (validator == nullptr) return false;
  com::Variant min = validator->GetVariantAttribute(L"min");
  com::Variant max = validator->GetVariantAttribute(L"max");
  const std::wstring message = validator->GetAttribute(L"errorString");
  if (genericDtm == nullptr) return false;
  const VARTYPE type = ComparisonType(item->GetDataType());
  if (!ConvertInPlace(min, type) || !ConvertInPlace(max, type) || !ConvertInPlace(value, type)) return false;
  bool valid = VarCmp(value.get(), max.get(), LOCALE_USER_DEFAULT, 0) != VARCMP_GT &&
               VarCmp(value.get(), min.get(), LOCALE_USER_DEFAULT, 0) != VARCMP_LT;
  // A limit the device takes from another of its parameters ("maxItem",
  // "minItem"): checked against that item's value, as the device checks it.
  for (const auto& [attribute, refused] : {std::pair{L"maxItem", VARCMP_GT}, std::pair{L"minItem", VARCMP_LT}}) {
    const std::wstring limitItem = validator->GetAttribute(attribute);
    if (!valid || limitItem.empty()) continue;
    std::optional<com::Variant> limit = LimitItemValue(genericDtm, limitItem);
    if (!limit || !ConvertInPlace(*limit, type)) continue;  // no value to check against: the device decides
    valid = VarCmp(value.get(), limit->get(), LOCALE_USER_DEFAULT, 0) != refused;
  }
  if (!valid) SetErrorText(errorText, message);
  return valid;
}

bool CheckLength(const wchar_t* itemName, com::Variant& value, BSTR* errorText, DtmConfigurationHelper* helper) {
  DataItemDefinition* item = nullptr;
  ConfigurationElementDefinition* validator = FindValidator(itemName, helper, L"lengthValidation", &item);
  if (validator == nullptr) return true;
  const auto min = static_cast<std::uint32_t>(validator->GetIntAttribute(L"min"));
  const auto max = static_cast<std::uint32_t>(validator->GetIntAttribute(L"max"));
  const std::wstring message = validator->GetAttribute(L"errorString");
  if (value.vt() == VT_UNKNOWN) return false;
  if (FAILED(VariantChangeTypeString(value.get(), value.get()))) return true;
  const BSTR text = value.raw().bstrVal;
  const auto length = static_cast<std::uint32_t>(text ? std::wcslen(text) : 0);
  const bool valid = min <= length && length <= max;
  if (!valid) SetErrorText(errorText, message);
  return valid;
}

}  // namespace
}  // namespace DtmLib

extern "C" VARIANT_BOOL RangeValidator(const wchar_t* itemName, IGenericDtm* genericDtm, VARIANT value,
                                       BSTR* errorText, DtmLib::DtmConfigurationHelper* helper) {
  DtmLib::ModuleContextScope context;
  com::Variant owned = com::Variant::Attach(&value);  // cleared on return
  try {
    return DtmLib::CheckRange(itemName, genericDtm, owned, errorText, helper) ? VARIANT_TRUE : VARIANT_FALSE;
  } catch (...) {
    return VARIANT_FALSE;  // nothing crosses the exported boundary
  }
}

extern "C" VARIANT_BOOL LengthValidator(const wchar_t* itemName, IGenericDtm* genericDtm, VARIANT value,
                                        BSTR* errorText, DtmLib::DtmConfigurationHelper* helper) {
  DtmLib::ModuleContextScope context;
  com::Variant owned = com::Variant::Attach(&value);
  try {
    return DtmLib::CheckLength(itemName, owned, errorText, helper) ? VARIANT_TRUE : VARIANT_FALSE;
  } catch (...) {
    return VARIANT_FALSE;
  }
}
