/*
 * Duplicates VARIANTs and message strings, so that an item never shares storage with its caller. A
 * VARIANT is copied on the way in, and the typed getters copy it again through CheckedCopy before
 * converting it with VariantChangeType or a float or string helper. A failed conversion leaves a
 * getter as std::runtime_error, a failed copy as a COM error.
 */
#include "CoreLib/DtmLib/Item.h"

#include <stdexcept>

#include "CoreLib/DtmLib/Utilities.h"
#include "platform/com/unknown.h"

namespace DtmLib {

namespace {

// Converts a private copy of the value; a failed conversion raises the getter's text.
com::Variant Convert(com::Variant copy, VARTYPE vt, const char* failure) {
  // Source and destination may be the same VARIANT. A number that does not fit the target type
  // fails too, such as 70000 asked for as VT_I2.
  if (FAILED(VariantChangeType(copy.get(), copy.get(), 0, vt))) throw std::runtime_error(failure);
  return copy;
}

}  // namespace

ItemValue::ItemValue(std::wstring name, const VARIANT& value) : Item(std::move(name)) {
  // Copied straight into the new (empty) value: there is no old value to keep on failure.
  com::ThrowIfFailed(VariantCopy(value_.get(), &value));
}

void ItemValue::SetValue(const VARIANT& value) {
  // The copy is made aside first, so a failing VariantCopy leaves the old value in place.
  com::Variant copy;
  com::ThrowIfFailed(VariantCopy(copy.get(), &value));
  value_ = std::move(copy);
}

com::Variant ItemValue::CheckedCopy() const {
  if (value_.vt() == VT_UNKNOWN) throw std::runtime_error("Not a Valid type");
  com::Variant copy;
  com::ThrowIfFailed(VariantCopy(copy.get(), value_.get()));
  return copy;
}

bool ItemValue::GetBoolValue() const {
  com::Variant v = Convert(CheckedCopy(), VT_BOOL, "Not a boolean value");
  return v.raw().boolVal == VARIANT_TRUE;
}

LONG ItemValue::GetIntValue() const { return Convert(CheckedCopy(), VT_I4, "Not an Integer value").raw().lVal; }

ULONG ItemValue::GetUnsignedIntValue() const {
  return Convert(CheckedCopy(), VT_UI4, "Not an Unsigned Integer value").raw().ulVal;
}

SHORT ItemValue::GetShortValue() const { return Convert(CheckedCopy(), VT_I2, "Not a Short value").raw().iVal; }

BYTE ItemValue::GetByteValue() const { return Convert(CheckedCopy(), VT_UI1, "Not a Byte value").raw().bVal; }

float ItemValue::GetFloatValue() const {
  com::Variant copy = CheckedCopy();
  com::Variant out;
  // The type is tested before the union is read, since fltVal has a meaning only under VT_R4.
  if (FAILED(VariantChangeTypeFloat(copy.get(), out.get())) || out.vt() != VT_R4)
    throw std::runtime_error("Not a Float value");
  return out.raw().fltVal;
}

std::wstring ItemValue::GetStringValue() const {
  com::Variant copy = CheckedCopy();
  com::Variant out;
  if (FAILED(VariantChangeTypeString(copy.get(), out.get())) || out.vt() != VT_BSTR)
    throw std::runtime_error("Not a String value");
  return com::BstrToWString(out.raw().bstrVal);  // a null BSTR gives ""
}

ItemResult::ItemResult(std::wstring name, StatusCode status, BSTR message) : Item(std::move(name)), status_(status) {
  if (message != nullptr) {
    BSTR copy = SysAllocStringByteLen(reinterpret_cast<const char*>(message), SysStringByteLen(message));
    // Without this test a failed allocation would be stored as null, which stands for a result
    // with no message.
    if (copy == nullptr) throw com::ComError(E_OUTOFMEMORY);
    message_ = com::Bstr::Attach(copy);
  }
}

BSTR ItemResult::GetMessage() const {
  BSTR m = message_.get();
  if (m == nullptr) return nullptr;
  BSTR copy = SysAllocStringByteLen(reinterpret_cast<const char*>(m), SysStringByteLen(m));
  if (copy == nullptr) throw com::ComError(E_OUTOFMEMORY);
  return copy;
}

}  // namespace DtmLib
