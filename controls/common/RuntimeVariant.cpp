/*
 * Gives the controls a variant value whose constructors resolve by-reference input, so that it
 * does not depend on the caller's storage. The coercions share one helper, which refuses null,
 * converts into a fresh variant and raises a failure as a RuntimeError; the held value stays
 * unchanged, and each caller reads the union member of the type it asked for. FormatGeneralNumber
 * chooses among these coercions by the value's type.
 */
#include "controls/common/RuntimeVariant.h"

#include <cstring>

namespace DtmControls {

namespace {

// A plain (not by-reference) copy of an automation value.
com::Variant RuntimeVariantCopyDereferenced(const VARIANT& source) {
  if (!(source.vt & VT_BYREF)) return com::Variant(source);
  const auto base = static_cast<VARTYPE>(source.vt & ~VT_BYREF);
  if (base == VT_VARIANT) {
    if (source.pvarVal == nullptr) throw RuntimeError(kErrInvalidProcedureCall);
    // The variant referred to may be a reference itself, so the copy recurses until it reaches a
    // plain value.
    return RuntimeVariantCopyDereferenced(*source.pvarVal);
  }
  com::Variant copy;
  // Converting to the same type without the by-reference flag makes the platform fetch the value
  // and copy it in one step.
  HRESULT hr = VariantChangeType(copy.get(), &source, 0, base);
  if (FAILED(hr)) throw RuntimeError::FromHresult(hr);
  return copy;
}

com::Variant RuntimeVariantConvertOrRaise(const com::Variant& source, VARTYPE type) {
  // Tested before the conversion so that null raises 94 instead of the conversion's own failure;
  // null to null is allowed.
  if (source.vt() == VT_NULL && type != VT_NULL) throw RuntimeError(kErrInvalidUseOfNull);
  com::Variant result;
  // VARIANT_ALPHABOOL: a Boolean's text form is "True"/"False", not "-1"/"0".
  HRESULT hr = VariantChangeType(result.get(), source.get(), VARIANT_ALPHABOOL, type);
  if (FAILED(hr)) throw RuntimeError::FromHresult(hr);
  return result;
}

}  // namespace

Variant::Variant(const VARIANT& value) : value_(RuntimeVariantCopyDereferenced(value)) {}

// A plain value is moved in without a copy; only a by-reference one needs resolving.
Variant::Variant(com::Variant value)
    : value_((value.vt() & VT_BYREF) ? RuntimeVariantCopyDereferenced(value.raw()) : std::move(value)) {}

Variant Variant::Null() { return Variant(com::Variant::Null()); }
Variant Variant::Text(std::wstring_view text) { return Variant(com::Variant::Str(text)); }
Variant Variant::Integer(SHORT value) { return Variant(com::Variant::I2(value)); }
Variant Variant::Long(LONG value) { return Variant(com::Variant::I4(value)); }
Variant Variant::Byte(BYTE value) { return Variant(com::Variant::UI1(value)); }
Variant Variant::Single(float value) { return Variant(com::Variant::R4(value)); }
Variant Variant::Double(double value) { return Variant(com::Variant::R8(value)); }
Variant Variant::Boolean(bool value) { return Variant(com::Variant::Bool(value)); }
Variant Variant::Date(DATE value) { return Variant(com::Variant::Date(value)); }

SHORT Variant::ToInteger() const { return RuntimeVariantConvertOrRaise(value_, VT_I2).raw().iVal; }
LONG Variant::ToLong() const { return RuntimeVariantConvertOrRaise(value_, VT_I4).raw().lVal; }
BYTE Variant::ToByte() const { return RuntimeVariantConvertOrRaise(value_, VT_UI1).raw().bVal; }
float Variant::ToSingle() const { return RuntimeVariantConvertOrRaise(value_, VT_R4).raw().fltVal; }
double Variant::ToDouble() const { return RuntimeVariantConvertOrRaise(value_, VT_R8).raw().dblVal; }
bool Variant::ToBool() const { return RuntimeVariantConvertOrRaise(value_, VT_BOOL).raw().boolVal != VARIANT_FALSE; }
DATE Variant::ToDate() const { return RuntimeVariantConvertOrRaise(value_, VT_DATE).raw().date; }

// The converted temporary owns the BSTR and lives to the end of the expression, so the text is
// copied before the BSTR is freed.
std::wstring Variant::ToText() const { return com::BstrToWString(RuntimeVariantConvertOrRaise(value_, VT_BSTR).raw().bstrVal); }

Variant Variant::ConvertTo(VARTYPE type) const { return Variant(RuntimeVariantConvertOrRaise(value_, type)); }

HRESULT Variant::CopyTo(VARIANT* out) const {
  if (out == nullptr) return E_POINTER;
  return VariantCopy(out, value_.get());
}

Variant FormatGeneralNumber(const Variant& value) {
  switch (value.Type()) {
    case VT_EMPTY:
      return Variant::Text(L"");
    case VT_NULL:
      return Variant::Null();
    case VT_BSTR: {
      com::Variant number;
      // A text that does not read as a number is no error here and comes back as it was; "007"
      // passes through the double 7 and becomes "7".
      if (FAILED(VariantChangeType(number.get(), value.value().get(), 0, VT_R8))) return value;
      return Variant::Text(Variant(std::move(number)).ToText());
    }
    case VT_BOOL:
      // Goes through a 16-bit integer because the direct text form would be "True" or "False";
      // true gives "-1".
      return Variant::Text(value.ConvertTo(VT_I2).ToText());
    case VT_DATE:
      // Goes through the double so that the serial number is written and not a calendar date.
      return Variant::Text(value.ConvertTo(VT_R8).ToText());
    default:
      return Variant::Text(value.ToText());
  }
}

}  // namespace DtmControls
