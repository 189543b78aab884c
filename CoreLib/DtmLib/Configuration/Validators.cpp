/*
 * Checks an entered value against the limits in its data item's validator element. The two
 * exported functions take ownership of the value, call CheckRange or CheckLength, and turn the
 * result or an exception into a VARIANT_BOOL. Both checks find their element through FindValidator
 * and write the configured error text only after a comparison has failed. They differ when no
 * validator exists: the range check rejects the value, the length check accepts it.
 */
#include "CoreLib/DtmLib/Configuration/Validators.h"

#include <cwchar>

#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Utilities.h"

namespace DtmLib {
namespace {

// Unsigned types map to a wider signed type, so their whole range fits: 255 fits I2, 65535 fits I4
// and 4294967295 fits I8.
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
      // Single precision holds about seven decimal digits, so limits and values that differ only
      // beyond that compare as equal.
      return VT_R4;
  }
}

// Rejects an interface pointer before any conversion is tried. On success v itself has the new
// type, so the caller's original form is gone.
bool ConvertInPlace(com::Variant& v, VARTYPE type) {
  if (v.vt() == VT_UNKNOWN) return false;
  return SUCCEEDED(v.ChangeType(type));
}

// A non-null result guarantees that *definition is set. The reverse does not hold: the item is
// stored before its validator is looked up.
ConfigurationElementDefinition* FindValidator(const wchar_t* itemName, DtmConfigurationHelper* helper,
                                              const wchar_t* validatorName, DataItemDefinition** definition) {
  if (itemName == nullptr || helper == nullptr) return nullptr;
  DataItemDefinition* item = helper->GetDataItemDefinition(std::wstring(itemName));
  if (item == nullptr) return nullptr;
  *definition = item;
  return item->GetValidator(validatorName);
}

// Overwrites the pointer without freeing an earlier string, so the caller should pass one that
// owns nothing.
void SetErrorText(BSTR* errorText, const std::wstring& text) {
  if (errorText != nullptr) *errorText = com::AllocBstr(text);
}

bool CheckRange(const wchar_t* itemName, IGenericDtm* genericDtm, com::Variant& value, BSTR* errorText,
                DtmConfigurationHelper* helper) {
  DataItemDefinition* item = nullptr;
  ConfigurationElementDefinition* validator = FindValidator(itemName, helper, L"rangeValidation", &item);
  if (validator == nullptr) return false;
  com::Variant min = validator->GetVariantAttribute(L"min");
  com::Variant max = validator->GetVariantAttribute(L"max");
  const std::wstring message = validator->GetAttribute(L"errorString");
  // Only tested for null; the comparison itself does not use the object.
  if (genericDtm == nullptr) return false;
  // For a UInt8 item with limits 0 and 100, the value 150 and both limits become I2. 150 compares
  // greater than 100, so the check fails and errorString is handed out.
  const VARTYPE type = ComparisonType(item->GetDataType());
  if (!ConvertInPlace(min, type) || !ConvertInPlace(max, type) || !ConvertInPlace(value, type)) return false;
  // The limits "maxItem" and "minItem" take from other items are rules
  // between parameters, which the DTM object's value check applies.
  const bool valid = VarCmp(value.get(), max.get(), LOCALE_USER_DEFAULT, 0) != VARCMP_GT &&
                     VarCmp(value.get(), min.get(), LOCALE_USER_DEFAULT, 0) != VARCMP_LT;
  if (!valid) SetErrorText(errorText, message);
  return valid;
}

bool CheckLength(const wchar_t* itemName, com::Variant& value, BSTR* errorText, DtmConfigurationHelper* helper) {
  DataItemDefinition* item = nullptr;
  ConfigurationElementDefinition* validator = FindValidator(itemName, helper, L"lengthValidation", &item);
  if (validator == nullptr) return true;
  // The casts make negative limits very large: a max of -1 becomes 4294967295 and admits every
  // length, while a min of -1 rejects practically every text.
  const auto min = static_cast<std::uint32_t>(validator->GetIntAttribute(L"min"));
  const auto max = static_cast<std::uint32_t>(validator->GetIntAttribute(L"max"));
  const std::wstring message = validator->GetAttribute(L"errorString");
  if (value.vt() == VT_UNKNOWN) return false;
  // Converts the value to a string in place, which is why bstrVal may be read next. A failed
  // conversion counts as valid.
  if (FAILED(VariantChangeTypeString(value.get(), value.get()))) return true;
  const BSTR text = value.raw().bstrVal;
  // Counts up to the first null character; a null BSTR is an empty text of length 0.
  const auto length = static_cast<std::uint32_t>(text ? std::wcslen(text) : 0);
  // With min 2 and max 8, a text of 3 characters passes and one of 9 fails.
  const bool valid = min <= length && length <= max;
  if (!valid) SetErrorText(errorText, message);
  return valid;
}

}  // namespace
}  // namespace DtmLib

extern "C" VARIANT_BOOL RangeValidator(const wchar_t* itemName, IGenericDtm* genericDtm, VARIANT value,
                                       BSTR* errorText, DtmLib::DtmConfigurationHelper* helper) {
  // Declared before the variant, so it is destroyed after it and still in place while the value is
  // cleared.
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
  // Attached outside the try block, so the value is released on every path, including the catch.
  com::Variant owned = com::Variant::Attach(&value);
  try {
    // genericDtm is not passed on: the length check needs only the helper and the value.
    return DtmLib::CheckLength(itemName, owned, errorText, helper) ? VARIANT_TRUE : VARIANT_FALSE;
  } catch (...) {
    return VARIANT_FALSE;
  }
}
