#include "controls/common/Validators.h"

#include <cwctype>
#include <optional>

namespace controls {
namespace {

// Interim type conversion by data-type name until the data type controller
// is merged in: "int16", "int32", "float", "bool"/"boolean" and "byte" (any
// letter case) convert to their variant type, every other name to text.
com::Variant ValidatorMatchType(const com::Variant& value, const std::wstring& typeName) {
  std::wstring name = typeName;
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  VARTYPE target = VT_BSTR;
  if (name == L"int16") target = VT_I2;
  else if (name == L"int32") target = VT_I4;
  else if (name == L"float") target = VT_R8;
  else if (name == L"bool" || name == L"boolean") target = VT_BOOL;
  else if (name == L"byte") target = VT_UI1;
  if (value.vt() == VT_NULL) RaiseRuntimeError(kErrorInvalidUseOfNull, L"Invalid use of Null");
  com::Variant converted;
  const HRESULT hr = VariantChangeType(converted.get(), value.get(), target == VT_BSTR ? VARIANT_ALPHABOOL : 0, target);
  if (hr == DISP_E_OVERFLOW) RaiseRuntimeError(kErrorOverflow, L"Overflow");
  if (FAILED(hr)) RaiseRuntimeError(kErrorTypeMismatch, L"Type mismatch");
  return converted;
}

// A converted value or bound read as a number, for the comparisons.
double ValidatorNumber(const com::Variant& value) {
  com::Variant number;
  const HRESULT hr = VariantChangeType(number.get(), value.get(), 0, VT_R8);
  if (hr == DISP_E_OVERFLOW) RaiseRuntimeError(kErrorOverflow, L"Overflow");
  if (FAILED(hr)) RaiseRuntimeError(kErrorTypeMismatch, L"Type mismatch");
  return number.raw().dblVal;
}

// A bound's text as a number, converted to the data type first when one is
// given; none for an absent (open) bound.
std::optional<double> ValidatorBoundNumber(const std::optional<std::wstring>& text, const std::wstring* dataType) {
  if (!text) return std::nullopt;
  const com::Variant bound = com::Variant::Str(*text);
  return ValidatorNumber(dataType != nullptr ? ValidatorMatchType(bound, *dataType) : bound);
}

// An absent bound is open.
bool WithinValidatorBounds(double n, const std::optional<double>& lo, const std::optional<double>& hi) {
  return (!lo || n >= *lo) && (!hi || n <= *hi);
}

bool IsValidatorsElement(const xml::Node& node) { return !node.isNull() && node.nodeName() == L"validators"; }

// The bounds and error text of one length or range definition; bounds that
// the definition lacks (or leaves empty) keep what an earlier one set.
struct ValidatorBounds {
  std::optional<std::wstring> min;
  std::optional<std::wstring> max;

  void Read(const xml::Node& definition, std::wstring& errorString) {
    if (auto text = definition.getAttribute(L"min"); text && !text->empty()) min = *text;
    if (auto text = definition.getAttribute(L"max"); text && !text->empty()) max = *text;
    if (auto text = definition.getAttribute(L"errorString")) errorString = *text;
  }
};

}  // namespace

bool DiscreteValidator::Validate(const xml::Node& validatorNode, const std::wstring& dataType,
                                 const com::Variant& value) {
  bool result = true;
  if (!IsValidatorsElement(validatorNode)) return result;
  for (const xml::Node& definition : validatorNode.childNodes()) {
    if (definition.nodeName() != L"discreteValidation") continue;
    if (auto text = definition.getAttribute(L"errorString")) errorString_ = *text;
    for (const xml::Node& attribute : definition.attributes()) {
      std::wstring prefix = attribute.nodeName().substr(0, 5);
      for (wchar_t& c : prefix) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
      if (prefix != L"MATCH") continue;
      const com::Variant allowed =
          ValidatorMatchType(com::Variant::Str(attribute.nodeValue().value_or(L"")), dataType);
      const com::Variant given = ValidatorMatchType(value, dataType);
      result = VarCmp(allowed.get(), given.get(), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ;
    }
  }
  return result;
}

bool LengthValidator::Validate(const xml::Node& validatorNode, const com::Variant& value) {
  bool result = true;
  if (!IsValidatorsElement(validatorNode)) return result;
  ValidatorBounds bounds;
  for (const xml::Node& definition : validatorNode.childNodes()) {
    if (definition.nodeName() != L"lengthValidation") continue;
    bounds.Read(definition, errorString_);
    const com::Variant text = ValidatorMatchType(value, std::wstring());
    const double length = static_cast<double>(SysStringLen(text.raw().bstrVal));
    const std::optional<double> lo = ValidatorBoundNumber(bounds.min, nullptr);
    const std::optional<double> hi = ValidatorBoundNumber(bounds.max, nullptr);
    result = WithinValidatorBounds(length, lo, hi);
  }
  return result;
}

bool RangeValidator::Validate(const xml::Node& validatorNode, const std::wstring& dataType,
                              const com::Variant& value) {
  bool result = true;
  if (!IsValidatorsElement(validatorNode)) return result;
  ValidatorBounds bounds;
  for (const xml::Node& definition : validatorNode.childNodes()) {
    if (definition.nodeName() != L"rangeValidation") continue;
    bounds.Read(definition, errorString_);
    // Converted to the item's type first (so a value the type cannot hold is
    // an error), then compared as numbers: a type whose values are texts
    // would otherwise compare "50" above "100".
    const double v = ValidatorNumber(ValidatorMatchType(value, dataType));
    const std::optional<double> lo = ValidatorBoundNumber(bounds.min, &dataType);
    const std::optional<double> hi = ValidatorBoundNumber(bounds.max, &dataType);
    result = WithinValidatorBounds(v, lo, hi);
  }
  return result;
}

}  // namespace controls
