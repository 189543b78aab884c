#include "controls/common/Validators.h"

#include <optional>

#include "controls/common/TextCase.h"

namespace DtmControls {
namespace {

bool IsValidatorsElement(const xml::Node& node) { return !node.isNull() && node.nodeName() == L"validators"; }

// The bounds and error text of the length or range definitions read so far;
// a bound a definition lacks (or leaves empty) keeps what an earlier one set.
struct ValidatorBounds {
  std::optional<std::wstring> min;
  std::optional<std::wstring> max;

  void Read(const xml::Node& definition, std::wstring& errorString) {
    if (auto text = definition.getAttribute(L"min"); text && !text->empty()) min = *text;
    if (auto text = definition.getAttribute(L"max"); text && !text->empty()) max = *text;
    if (auto text = definition.getAttribute(L"errorString")) errorString = *text;
  }
};

// A bound's text as a number, converted to the data type first when a
// controller is given; none for an absent (open) bound.
std::optional<double> ValidatorBoundNumber(const std::optional<std::wstring>& text,
                                           const DataTypeController* controller, const std::wstring& dataType) {
  if (!text) return std::nullopt;
  const Variant bound = Variant::Text(*text);
  return (controller != nullptr ? controller->MatchType(bound, dataType) : bound).ToDouble();
}

// An absent bound is open.
bool WithinValidatorBounds(double n, const std::optional<double>& lo, const std::optional<double>& hi) {
  return (!lo || n >= *lo) && (!hi || n <= *hi);
}

}  // namespace

bool DiscreteValidator::Validate(const xml::Node& validatorNode, const std::wstring& dataType,
                                 const Variant& value) {
  bool result = true;
  if (!IsValidatorsElement(validatorNode)) return result;
  for (const xml::Node& definition : validatorNode.childNodes()) {
    if (definition.nodeName() != L"discreteValidation") continue;
    if (auto text = definition.getAttribute(L"errorString")) errorString_ = *text;
    for (const xml::Node& attribute : definition.attributes()) {
      if (UpperCaseText(attribute.nodeName().substr(0, 5)) != L"MATCH") continue;
      const Variant allowed = controller_.MatchType(Variant::Text(attribute.nodeValue().value_or(L"")), dataType);
      const Variant given = controller_.MatchType(value, dataType);
      // Both of the data type's variant type: texts compare exactly, numbers by value.
      result = VarCmp(&allowed.raw(), &given.raw(), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ;
    }
  }
  return result;
}

bool LengthValidator::Validate(const xml::Node& validatorNode, const Variant& value) {
  bool result = true;
  if (!IsValidatorsElement(validatorNode)) return result;
  ValidatorBounds bounds;
  for (const xml::Node& definition : validatorNode.childNodes()) {
    if (definition.nodeName() != L"lengthValidation") continue;
    bounds.Read(definition, errorString_);
    const auto length = static_cast<double>(value.ToText().size());
    const std::optional<double> lo = ValidatorBoundNumber(bounds.min, nullptr, {});
    const std::optional<double> hi = ValidatorBoundNumber(bounds.max, nullptr, {});
    result = WithinValidatorBounds(length, lo, hi);
  }
  return result;
}

bool RangeValidator::Validate(const xml::Node& validatorNode, const std::wstring& dataType, const Variant& value) {
  bool result = true;
  if (!IsValidatorsElement(validatorNode)) return result;
  ValidatorBounds bounds;
  for (const xml::Node& definition : validatorNode.childNodes()) {
    if (definition.nodeName() != L"rangeValidation") continue;
    bounds.Read(definition, errorString_);
    // Converted to the item's type first (so a value the type cannot hold is
    // an error), then compared as numbers: a type whose values are texts
    // would otherwise put "50" above "100".
    const double v = controller_.MatchType(value, dataType).ToDouble();
    const std::optional<double> lo = ValidatorBoundNumber(bounds.min, &controller_, dataType);
    const std::optional<double> hi = ValidatorBoundNumber(bounds.max, &controller_, dataType);
    result = WithinValidatorBounds(v, lo, hi);
  }
  return result;
}

}  // namespace DtmControls
