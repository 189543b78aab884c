#include "controls/common/UserControlPropertyBag.h"

#include <string>

#include "controls/common/RuntimeError.h"

namespace DtmControls {
namespace {

bool IsNumberType(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_I8: case VT_UI8:
    case VT_INT: case VT_UINT: case VT_R4: case VT_R8: case VT_CY: case VT_DECIMAL: case VT_BOOL:
      return true;
    default:
      return false;
  }
}

}  // namespace

PropertyBag::PropertyBag() : memory_(com::MakeObject<com::MemoryPropertyBag>()) { bag_ = memory_.get(); }

PropertyBag::PropertyBag(IPropertyBag* bag) : bag_(bag) {}

Variant PropertyBag::ReadProperty(std::wstring_view name, const Variant& defaultValue) const {
  if (!bag_) return defaultValue;
  const std::wstring key(name);
  com::Variant stored;
  if (FAILED(bag_->Read(key.c_str(), stored.get(), nullptr))) return defaultValue;
  return Variant(std::move(stored));
}

void PropertyBag::WriteProperty(std::wstring_view name, const Variant& value, const std::optional<Variant>& defaultValue) {
  if (!bag_) throw RuntimeError(kErrObjectNotSet);
  if (defaultValue && EqualsDefault(value.raw(), defaultValue->raw())) return;
  const std::wstring key(name);
  RaiseIfFailed(bag_->Write(key.c_str(), &value.raw()));
}

bool PropertyBag::EqualsDefault(const VARIANT& value, const VARIANT& defaultValue) {
  // An empty value equals an empty default, the empty text, zero and false
  // (as the runtime compares them); no object (a picture or font not set)
  // equals a default of none. Neither is stored.
  if (value.vt == VT_EMPTY) {
    if (defaultValue.vt == VT_EMPTY) return true;
    if (defaultValue.vt == VT_BSTR) return SysStringLen(defaultValue.bstrVal) == 0;
    if (IsNumberType(defaultValue.vt)) {
      com::Variant b(defaultValue);
      return SUCCEEDED(b.ChangeType(VT_R8)) && b.raw().dblVal == 0.0;
    }
    return false;
  }
  if ((value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH) && value.punkVal == nullptr)
    return defaultValue.vt == VT_EMPTY;
  if (IsNumberType(value.vt) && IsNumberType(defaultValue.vt)) {
    com::Variant a(value), b(defaultValue);
    if (FAILED(a.ChangeType(VT_R8)) || FAILED(b.ChangeType(VT_R8))) return false;
    return a.raw().dblVal == b.raw().dblVal;
  }
  if (value.vt == VT_BSTR && defaultValue.vt == VT_BSTR) {
    // The whole texts: one that goes on after a NUL is not the default.
    return com::BstrToWString(value.bstrVal) == com::BstrToWString(defaultValue.bstrVal);
  }
  return false;
}

}  // namespace DtmControls
