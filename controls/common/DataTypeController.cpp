#include "controls/common/DataTypeController.h"

#include <cwctype>
#include <string>

namespace DtmControls {

namespace {

// The comparison `value = 1` of the runtime between a variant and a number:
// null compares as unknown (not equal), empty as 0, a text as the number it
// reads as (type mismatch when it reads as none).
bool DataTypeEqualsOne(const Variant& value) {
  if (value.IsNull()) return false;
  return value.ToDouble() == 1.0;
}

}  // namespace

Variant DataTypeController::DataType() const {
  if (DataTypeEqualsOne(dataType_)) return Variant::Text(L"String");
  return dataType_;
}

Variant DataTypeController::MatchType(const Variant& newValue, std::wstring_view strType) const {
  std::wstring name(strType);
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  VARTYPE type = VT_BSTR;
  if (name == L"int16") {
    type = VT_I2;
  } else if (name == L"int32") {
    type = VT_I4;
  } else if (name == L"float") {
    type = VT_R8;
  } else if (name == L"bool" || name == L"boolean") {
    type = VT_BOOL;
  } else if (name == L"byte") {
    type = VT_UI1;
  }
  return newValue.ConvertTo(type);
}

AccessType DataTypeController::GetAccessType(std::wstring_view strAccessType) const {
  if (strAccessType == L"Read") return AccessType::ReadOnly;
  if (strAccessType == L"Write") return AccessType::WriteOnly;
  if (strAccessType == L"ReadWrite") return AccessType::ReadWrite;
  return AccessType::ReadOnly;
}

}  // namespace DtmControls
