// The control runtime's Variant: a value of any automation type with the
// runtime's coercions. Conversions follow the platform's VariantChangeType
// (whole numbers round half to even, texts read with the injectable decimal
// separator of platform/com, Booleans as -1/0 and "True"/"False", doubles
// written with 15 significant digits) and fail with the runtime's errors:
// 6 overflow, 13 type mismatch, 94 invalid use of null (a null value has no
// form of any other type).
#pragma once

#include <string>
#include <string_view>

#include "controls/common/RuntimeError.h"
#include "platform/com/variant.h"

namespace DtmControls {

class Variant {
 public:
  Variant() = default;  // empty
  // A copy of an automation value; a by-reference value is copied as the value it refers to.
  explicit Variant(const VARIANT& value);
  explicit Variant(com::Variant value);

  static Variant Null();
  static Variant Text(std::wstring_view text);
  static Variant Integer(SHORT value);  // 16-bit
  static Variant Long(LONG value);      // 32-bit
  static Variant Byte(BYTE value);
  static Variant Single(float value);
  static Variant Double(double value);
  static Variant Boolean(bool value);
  static Variant Date(DATE value);

  VARTYPE Type() const { return value_.vt(); }
  bool IsEmpty() const { return Type() == VT_EMPTY; }
  bool IsNull() const { return Type() == VT_NULL; }

  // The coercions; each raises RuntimeError 6, 13 or 94 when the value has no such form.
  SHORT ToInteger() const;
  LONG ToLong() const;
  BYTE ToByte() const;
  float ToSingle() const;
  double ToDouble() const;
  bool ToBool() const;
  DATE ToDate() const;
  // The text form: "True"/"False" for Booleans, "" for empty.
  std::wstring ToText() const;
  // The value converted to another automation type (VT_EMPTY and VT_NULL included).
  Variant ConvertTo(VARTYPE type) const;

  const VARIANT& raw() const { return value_.raw(); }
  const com::Variant& value() const { return value_; }
  // Copies the value into an out-argument (cleared first).
  HRESULT CopyTo(VARIANT* out) const;

 private:
  com::Variant value_;
};

// The named number format "General Number": a number (or a text that reads as
// one, or a date's serial number, or a Boolean's -1/0) written without digit
// grouping in its text form; any other text stays as it is, empty gives "" and
// null stays null. Values that are not a number (not-a-number, infinities)
// come out with a "#" in them.
Variant FormatGeneralNumber(const Variant& value);

}  // namespace DtmControls
