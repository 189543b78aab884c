// Shared pieces of the converter tests: the converter objects by FF type name,
// taken from the tables the data source registers, and value comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CoreLib/FieldbusLib/Converters/FieldbusDeviceToHostConverter.h"
#include "CoreLib/FieldbusLib/Converters/FieldbusHostToDeviceConverter.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/log.h"

namespace converter_test {

using Bytes = std::vector<BYTE>;

// The converters of both directions, looked up by name as the commands do.
class Converters {
 public:
  Converters()
      : read_(FieldbusLib::CreateDeviceToHostConverters()), write_(FieldbusLib::CreateHostToDeviceConverters()) {}

  // The match is exact and case-sensitive, and a name that is not in the table gives null. The
  // pointer belongs to the table, so keep the Converters object alive while using it.
  DtmLib::DeviceToHostConverter* Read(const std::wstring& type) const {
    for (const auto& [name, converter] : read_)
      if (name == type) return converter.get();
    return nullptr;
  }
  // Hands out the table's own object, not a copy, so a length set on it with SetLength is still
  // set when the same name is looked up again.
  DtmLib::HostToDeviceConverter* Write(const std::wstring& type) const {
    for (const auto& [name, converter] : write_)
      if (name == type) return converter.get();
    return nullptr;
  }
  const FieldbusLib::DeviceToHostConverterTable& ReadTable() const { return read_; }
  const FieldbusLib::HostToDeviceConverterTable& WriteTable() const { return write_; }

 private:
  FieldbusLib::DeviceToHostConverterTable read_;
  FieldbusLib::HostToDeviceConverterTable write_;
};

inline std::string Describe(const VARIANT& v) {
  com::Variant text;
  if (v.vt == VT_R4) return "R4 " + std::to_string(v.fltVal);
  // The conversion goes into a separate variant and leaves the value untouched; if it fails, only
  // the type number is shown.
  if (SUCCEEDED(VariantChangeType(text.get(), &v, 0, VT_BSTR)))
    return "vt " + std::to_string(v.vt) + " " + platform::Narrow(com::BstrToWString(text.raw().bstrVal));
  return "vt " + std::to_string(v.vt);
}

// Same type and same value; floats compare bit for bit (infinities, NaN, -0).
inline ::testing::AssertionResult SameValue(const VARIANT& expected, const VARIANT& actual) {
  // The type decides which union member may be read, so values of different types are unequal even
  // when their numbers agree.
  bool same = expected.vt == actual.vt;
  if (same) {
    switch (expected.vt) {
      case VT_BSTR: same = com::BstrToWString(expected.bstrVal) == com::BstrToWString(actual.bstrVal); break;
      // With == a NaN would differ from itself and -0 would equal 0.
      case VT_R4: same = std::memcmp(&expected.fltVal, &actual.fltVal, sizeof(float)) == 0; break;
      case VT_BOOL: same = expected.boolVal == actual.boolVal; break;
      case VT_UI1: same = expected.bVal == actual.bVal; break;
      // Signed and unsigned share one bit comparison: -200 and 65336 are both 0xFF38, and only the
      // type check above tells them apart.
      case VT_I2:
      case VT_UI2: same = expected.uiVal == actual.uiVal; break;
      case VT_I4:
      case VT_UI4: same = expected.ulVal == actual.ulVal; break;
      // Fits VT_I8 and VT_UI8, which fill all eight bytes. A narrower type needs its own case, or
      // unrelated bytes of the union would be compared.
      default: same = expected.ullVal == actual.ullVal; break;
    }
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << Describe(expected) << ", got " << Describe(actual);
}

// Takes the raw number because the converters' true is 1, while VARIANT_TRUE is -1, and SameValue
// tells the two apart.
inline com::Variant BoolValue(VARIANT_BOOL b) {
  com::Variant v;
  v.get()->vt = VT_BOOL;
  v.get()->boolVal = b;
  return v;
}

}  // namespace converter_test
