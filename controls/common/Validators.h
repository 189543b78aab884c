// The control library's validators: each checks one value against the
// validator definitions of an item, given as a "validators" element whose
// children are the definitions, and keeps the error text of the definition it
// used. Element and attribute names are compared exactly.
//
//   <validators>
//     <discreteValidation match1="A" matchOther="B" errorString="..."/>
//     <lengthValidation min="2" max="4" errorString="..."/>
//     <rangeValidation min="0" max="100" errorString="..."/>
//   </validators>
//
// Validate answers true when no "validators" element is given. Otherwise the
// last definition of the validator's kind decides; the bounds of a length or
// range definition carry over to later definitions of the same kind that lack
// them, and a bound no definition sets is open. ErrorString is the
// "errorString" of the last definition that carried one; Validate never
// clears it.
//
// Values and texts from the definitions are converted to the item's data type
// first (its name, as a data-type controller knows them). A value or bound
// that does not convert ends Validate with the run-time error of the
// conversion (6 overflow, 13 type mismatch, 94 invalid use of null), as does
// a bound that does not read as a number.
//
// Used on the user-interface thread of their owner only.
#pragma once

#include <string>

#include "controls/common/PendingRuntimeError.h"
#include "platform/com/variant.h"
#include "platform/xml/dom.h"

namespace controls {

// "discreteValidation": every attribute whose name begins with "match", in
// any letter case, is one allowed value; the value is compared with each in
// document order and the last comparison decides (texts exactly,
// case-sensitively; numbers by value).
class DiscreteValidator {
 public:
  bool Validate(const xml::Node& validatorNode, const std::wstring& dataType, const com::Variant& value);
  const std::wstring& ErrorString() const { return errorString_; }

 private:
  std::wstring errorString_;
};

// "lengthValidation": the number of characters of the value's text form
// within "min" and "max".
class LengthValidator {
 public:
  bool Validate(const xml::Node& validatorNode, const com::Variant& value);
  const std::wstring& ErrorString() const { return errorString_; }

 private:
  std::wstring errorString_;
};

// "rangeValidation": the value within "min" and "max", compared as numbers
// whatever variant type the data type converts to (a text type included).
class RangeValidator {
 public:
  bool Validate(const xml::Node& validatorNode, const std::wstring& dataType, const com::Variant& value);
  const std::wstring& ErrorString() const { return errorString_; }

 private:
  std::wstring errorString_;
};

}  // namespace controls
