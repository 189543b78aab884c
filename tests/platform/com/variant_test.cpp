// VariantChangeType and VarCmp: tables of conversions and comparisons, run
// under the default decimal separator "." and under ",".
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/com/locale.h"
#include "platform/log.h"

#include <unistd.h>

namespace {

using com::Variant;

// Restores the process-wide decimal separator after a test changed it.
class SeparatorScope {
 public:
  // The old separator is saved in the initialiser list, before the body replaces it. The separator
  // is shared by the whole process, so without the restore one test would change how later tests
  // read numbers.
  explicit SeparatorScope(wchar_t separator) : saved_(com::GetDecimalSeparator()) {
    com::SetDecimalSeparator(separator);
  }
  // Runs also when a failed ASSERT leaves the test early.
  ~SeparatorScope() { com::SetDecimalSeparator(saved_); }

 private:
  wchar_t saved_;
};

// Result codes are compared as these texts, so a failure message shows 0x80020005 instead of a
// negative decimal number. The text takes 10 characters and a terminator, which fits the buffer.
std::string Hex(HRESULT hr) {
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), "0x%08X", static_cast<unsigned>(hr));
  return buffer;
}

// Readable form of a VARIANT for failure messages.
std::string Describe(const VARIANT& v) {
  std::string value;
  switch (v.vt) {
    case VT_EMPTY: value = "empty"; break;
    case VT_NULL: value = "null"; break;
    // Prints the stored number, so a true held as 1 can be told from the usual -1.
    case VT_BOOL: value = std::to_string(v.boolVal); break;
    // Without the cast the sign would depend on whether plain char is signed on the platform.
    case VT_I1: value = std::to_string(static_cast<signed char>(v.cVal)); break;
    case VT_I2: value = std::to_string(v.iVal); break;
    case VT_I4: value = std::to_string(v.lVal); break;
    case VT_INT: value = std::to_string(v.intVal); break;
    case VT_I8: value = std::to_string(v.llVal); break;
    case VT_UI1: value = std::to_string(v.bVal); break;
    case VT_UI2: value = std::to_string(v.uiVal); break;
    case VT_UI4: value = std::to_string(v.ulVal); break;
    case VT_UINT: value = std::to_string(v.uintVal); break;
    case VT_UI8: value = std::to_string(v.ullVal); break;
    case VT_R4: value = std::to_string(v.fltVal); break;
    case VT_R8:
    case VT_DATE: {
      char buffer[64];
      // 17 significant digits tell any two different doubles apart, while std::to_string stops at
      // six decimals and would show 2.5000001 as 2.500000.
      std::snprintf(buffer, sizeof(buffer), "%.17g", v.dblVal);
      value = buffer;
      break;
    }
    // Quotes around real texts keep an empty text, shown as "", apart from a null one, shown as
    // (null).
    case VT_BSTR: value = v.bstrVal ? "\"" + platform::Narrow(com::BstrToWString(v.bstrVal)) + "\"" : "(null)"; break;
    // References, arrays and interfaces end here; their pointers are not followed, so describing
    // one cannot read through a bad address.
    default: value = "?"; break;
  }
  return "vt " + std::to_string(v.vt) + " " + value;
}

// Same type and same value (floating values bit for bit, texts exactly).
bool SameValue(const VARIANT& a, const VARIANT& b) {
  // The type is compared first because it decides which union member may be read; an I4 of 1 and
  // an I2 of 1 are therefore different.
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_BOOL: return a.boolVal == b.boolVal;
    case VT_I1: return a.cVal == b.cVal;
    case VT_UI1: return a.bVal == b.bVal;
    case VT_I2: return a.iVal == b.iVal;
    case VT_UI2: return a.uiVal == b.uiVal;
    case VT_I4:
    // Both types are 32-bit signed members of the same union, so one of them can be read through
    // the other's field.
    case VT_INT: return a.lVal == b.lVal;
    case VT_UI4:
    case VT_UINT: return a.ulVal == b.ulVal;
    case VT_I8: return a.llVal == b.llVal;
    case VT_UI8: return a.ullVal == b.ullVal;
    // Comparing bytes makes a NaN equal to itself, which == would deny, and tells 0.0 from -0.0,
    // which == would call equal.
    case VT_R4: return std::memcmp(&a.fltVal, &b.fltVal, sizeof(float)) == 0;
    case VT_R8:
    case VT_DATE: return std::memcmp(&a.dblVal, &b.dblVal, sizeof(double)) == 0;
    case VT_BSTR:
      // The null test comes first because null and empty texts must count as different, while
      // their characters alone would not show it.
      return (a.bstrVal == nullptr) == (b.bstrVal == nullptr) &&
             com::BstrToWString(a.bstrVal) == com::BstrToWString(b.bstrVal);
    case VT_UNKNOWN: return a.punkVal == b.punkVal;
    // Types without a comparison of their own are never the same, so a test on one fails visibly
    // instead of passing by accident.
    default: return false;
  }
}

// Texts of the table are written with "." as decimal separator; under another
// separator every "." of a source or expected text becomes that separator.
Variant Localized(const Variant& v, wchar_t separator) {
  // Null texts leave here too: rebuilding one from characters would turn it into a real, empty
  // text and change what the row tests.
  if (v.vt() != VT_BSTR || v.raw().bstrVal == nullptr) return v;
  std::wstring text = com::BstrToWString(v.raw().bstrVal);
  for (auto& c : text)
    if (c == L'.') c = separator;
  return Variant::Str(text);
}

// One row of the conversion table: a source, a wanted type, the result code and the value on
// success. The variants own their texts, so a row can be copied freely.
struct ChangeCase {
  Variant source;
  VARTYPE target;
  HRESULT hr;
  Variant expected;  // ignored when hr fails
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds the rows anew on each call, so no test can disturb another's data. Rows are numbered from
// 1 in failure messages, so inserting one shifts the numbers after it. For hexadecimal and octal
// texts the digits written matter as well as the value: &HFFFF fills 16 bits and reads as -1,
// while &H0FFFF has a fifth digit, is taken as 32 bits and reads as 65535.
std::vector<ChangeCase> ChangeTable() {
  const HRESULT OK = S_OK, OVF = DISP_E_OVERFLOW, MIS = DISP_E_TYPEMISMATCH;
  // An empty variant with two uses: as a source it is the VT_EMPTY being converted, and as an
  // expected value it fills the column where the conversion fails. In the row from null to
  // VT_EMPTY it is the real expected result.
  const Variant none;
  // Rounding comes before the range check. 32766.5 rounds to the even 32766 and fits an I2, while
  // 32767.5 rounds to 32768 and overflows; in the same way -0.5 becomes 0 and is accepted by an
  // unsigned type. Too large a number is an overflow, but a text that is no number is a type
  // mismatch, and the rows keep the two codes apart.
  return {
      // Floats to integers: halves round to even.
      {Variant::R8(2.5), VT_I4, OK, Variant::I4(2)},
      {Variant::R8(3.5), VT_I4, OK, Variant::I4(4)},
      {Variant::R8(-2.5), VT_I4, OK, Variant::I4(-2)},
      {Variant::R8(-3.5), VT_I2, OK, Variant::I2(-4)},
      {Variant::R8(2.4999), VT_I4, OK, Variant::I4(2)},
      {Variant::R8(2.5001), VT_I4, OK, Variant::I4(3)},
      {Variant::R4(0.5f), VT_UI1, OK, Variant::UI1(0)},
      {Variant::R4(1.5f), VT_UI1, OK, Variant::UI1(2)},
      {Variant::R8(-0.5), VT_UI4, OK, Variant::UI4(0)},
      {Variant::Date(2.5), VT_I4, OK, Variant::I4(2)},
      {Variant::Str(L"2.5"), VT_I4, OK, Variant::I4(2)},
      {Variant::Str(L"3.5"), VT_I4, OK, Variant::I4(4)},
      {Variant::Str(L"-2.5"), VT_I8, OK, Variant::I8(-2)},
      {Variant::Str(L"2.5000001"), VT_I4, OK, Variant::I4(3)},
      {Variant::Str(L"0.5"), VT_UINT, OK, Variant::Uint(0)},
      // Ranges.
      {Variant::Str(L"-1"), VT_UI2, OVF, none},
      {Variant::R8(1e10), VT_I4, OVF, none},
      {Variant::R8(kNaN), VT_I4, OVF, none},
      {Variant::I4(128), VT_I1, OVF, none},
      {Variant::I4(-129), VT_I1, OVF, none},
      {Variant::I4(-128), VT_I1, OK, Variant::I1(-128)},
      {Variant::I4(256), VT_UI1, OVF, none},
      {Variant::I4(255), VT_UI1, OK, Variant::UI1(255)},
      {Variant::I4(-1), VT_UI4, OVF, none},
      {Variant::R8(32767.5), VT_I2, OVF, none},
      {Variant::R8(32766.5), VT_I2, OK, Variant::I2(32766)},
      {Variant::R8(2147483647.4), VT_INT, OK, Variant::Int(2147483647)},
      {Variant::R8(2147483647.5), VT_INT, OVF, none},
      {Variant::Str(L"4294967295"), VT_UI4, OK, Variant::UI4(4294967295u)},
      {Variant::Str(L"4294967296"), VT_UI4, OVF, none},
      {Variant::Str(L"9223372036854775807"), VT_I8, OK, Variant::I8(std::numeric_limits<LONGLONG>::max())},
      {Variant::Str(L"9223372036854775808"), VT_I8, OVF, none},
      {Variant::Str(L"-9223372036854775808"), VT_I8, OK, Variant::I8(std::numeric_limits<LONGLONG>::min())},
      {Variant::Str(L"18446744073709551615"), VT_UI8, OK, Variant::UI8(std::numeric_limits<ULONGLONG>::max())},
      {Variant::Str(L"1e40"), VT_UI8, OVF, none},
      {Variant::UI8(std::numeric_limits<ULONGLONG>::max()), VT_I8, OVF, none},
      {Variant::I8(-1), VT_UI8, OVF, none},
      {Variant::UI4(4000000000u), VT_I8, OK, Variant::I8(4000000000)},
      {Variant::R8(1e300), VT_R4, OVF, none},
      {Variant::R8(std::numeric_limits<double>::infinity()), VT_R4, OVF, none},
      {Variant::R8(-std::numeric_limits<double>::infinity()), VT_R4, OVF, none},
      {Variant::Str(L"1e400"), VT_R8, OVF, none},
      {Variant::Str(L"1e-400"), VT_R8, OK, Variant::R8(0.0)},
      {Variant::R8(3e6), VT_DATE, OVF, none},
      // Empty gives zero, false and the empty text.
      {none, VT_I4, OK, Variant::I4(0)},
      {none, VT_UI1, OK, Variant::UI1(0)},
      {none, VT_R8, OK, Variant::R8(0.0)},
      {none, VT_BOOL, OK, Variant::Bool(false)},
      {none, VT_BSTR, OK, Variant::Str(L"")},
      {none, VT_DATE, OK, Variant::Date(0.0)},
      // Null converts to nothing but null and empty.
      {Variant::Null(), VT_I4, MIS, none},
      {Variant::Null(), VT_BSTR, MIS, none},
      {Variant::Null(), VT_BOOL, MIS, none},
      {Variant::Null(), VT_R8, MIS, none},
      {Variant::Null(), VT_NULL, OK, Variant::Null()},
      {Variant::Null(), VT_EMPTY, OK, none},
      {Variant::I4(1), VT_NULL, MIS, none},
      // Text that is no number.
      {Variant::Str(L"abc"), VT_I4, MIS, none},
      {Variant::Str(L"abc"), VT_R8, MIS, none},
      {Variant::Str(L"abc"), VT_BOOL, MIS, none},
      {Variant::Str(L"abc"), VT_DATE, MIS, none},
      {Variant::Str(L""), VT_I4, MIS, none},
      {Variant::NullBstr(), VT_R8, MIS, none},
      {Variant::Str(L"12abc"), VT_I4, MIS, none},
      {Variant::Str(L"0x10"), VT_I4, MIS, none},
      {Variant::Str(L"1e"), VT_R8, MIS, none},
      {Variant::Str(L"--1"), VT_I4, MIS, none},
      {Variant::Str(L"1.#INF"), VT_R4, MIS, none},
      {Variant::Str(L"True"), VT_I4, MIS, none},
      // Text that is a number.
      {Variant::Str(L" 42 "), VT_I4, OK, Variant::I4(42)},
      {Variant::Str(L"+7"), VT_I2, OK, Variant::I2(7)},
      {Variant::Str(L"1e3"), VT_I4, OK, Variant::I4(1000)},
      {Variant::Str(L"1.5E2"), VT_R8, OK, Variant::R8(150.0)},
      {Variant::Str(L".5"), VT_R8, OK, Variant::R8(0.5)},
      {Variant::Str(L"5."), VT_R8, OK, Variant::R8(5.0)},
      {Variant::Str(L"12.5"), VT_R8, OK, Variant::R8(12.5)},
      {Variant::Str(L"12.5"), VT_R4, OK, Variant::R4(12.5f)},
      {Variant::Str(L"0.1"), VT_R4, OK, Variant::R4(0.1f)},
      {Variant::Str(L"-0.000"), VT_I4, OK, Variant::I4(0)},
      // "&H" hexadecimal and "&O" octal text: up to 16 bits a signed 16-bit
      // number, up to 32 bits a signed 32-bit one (system colours have the high bit set).
      {Variant::Str(L"&HFF0000"), VT_I4, OK, Variant::I4(16711680)},
      {Variant::Str(L" &hff "), VT_I4, OK, Variant::I4(255)},
      {Variant::Str(L"&HFFFF"), VT_I4, OK, Variant::I4(-1)},
      {Variant::Str(L"&H0FFFF"), VT_I4, OK, Variant::I4(65535)},
      {Variant::Str(L"&H8000"), VT_I2, OK, Variant::I2(-32768)},
      {Variant::Str(L"&H80000005"), VT_I4, OK, Variant::I4(-2147483643)},
      {Variant::Str(L"&H80000005"), VT_R8, OK, Variant::R8(-2147483643.0)},
      {Variant::Str(L"&H8000000F"), VT_UI4, OVF, none},
      {Variant::Str(L"&H100000000"), VT_I8, OK, Variant::I8(4294967296)},
      {Variant::Str(L"&H100000000"), VT_I4, OVF, none},
      {Variant::Str(L"&HFFFFFFFFFFFFFFFF"), VT_I8, OK, Variant::I8(-1)},
      {Variant::Str(L"&H10000000000000000"), VT_I8, OVF, none},
      {Variant::Str(L"&HFF"), VT_UI1, OK, Variant::UI1(255)},
      {Variant::Str(L"&O17"), VT_I4, OK, Variant::I4(15)},
      {Variant::Str(L"&o177777"), VT_I4, OK, Variant::I4(-1)},
      {Variant::Str(L"&H0"), VT_BOOL, OK, Variant::Bool(false)},
      {Variant::Str(L"&H1"), VT_BOOL, OK, Variant::Bool(true)},
      {Variant::Str(L"&H"), VT_I4, MIS, none},
      {Variant::Str(L"&HFG"), VT_I4, MIS, none},
      {Variant::Str(L"&O8"), VT_I4, MIS, none},
      {Variant::Str(L"&HFF&"), VT_I4, MIS, none},
      {Variant::Str(L"-&H1"), VT_I4, MIS, none},
      {Variant::Str(L"&X1"), VT_I4, MIS, none},
      // Booleans: true is -1, bit for bit in unsigned types; any nonzero is true.
      {Variant::Bool(true), VT_I4, OK, Variant::I4(-1)},
      {Variant::Bool(false), VT_I4, OK, Variant::I4(0)},
      {Variant::Bool(true), VT_I2, OK, Variant::I2(-1)},
      {Variant::Bool(true), VT_R8, OK, Variant::R8(-1.0)},
      {Variant::Bool(true), VT_UI1, OK, Variant::UI1(255)},
      {Variant::Bool(true), VT_UI2, OK, Variant::UI2(65535)},
      // Without flags a boolean becomes the text of its number (see BoolText for the flags).
      {Variant::Bool(true), VT_BSTR, OK, Variant::Str(L"-1")},
      {Variant::Bool(false), VT_BSTR, OK, Variant::Str(L"0")},
      {Variant::I4(5), VT_BOOL, OK, Variant::Bool(true)},
      {Variant::I4(0), VT_BOOL, OK, Variant::Bool(false)},
      {Variant::R8(0.1), VT_BOOL, OK, Variant::Bool(true)},
      {Variant::UI8(1ull << 40), VT_BOOL, OK, Variant::Bool(true)},
      {Variant::Date(0.0), VT_BOOL, OK, Variant::Bool(false)},
      {Variant::Str(L"True"), VT_BOOL, OK, Variant::Bool(true)},
      {Variant::Str(L"false"), VT_BOOL, OK, Variant::Bool(false)},
      {Variant::Str(L"TRUE"), VT_BOOL, OK, Variant::Bool(true)},
      {Variant::Str(L"fAlSe"), VT_BOOL, OK, Variant::Bool(false)},
      {Variant::Str(L"1"), VT_BOOL, OK, Variant::Bool(true)},
      {Variant::Str(L"0"), VT_BOOL, OK, Variant::Bool(false)},
      {Variant::Str(L"2.5"), VT_BOOL, OK, Variant::Bool(true)},
      {Variant::Str(L"yes"), VT_BOOL, MIS, none},
      // Numbers to text: no trailing ".0"; 15 significant digits for R8, 7 for R4.
      {Variant::R8(12.5), VT_BSTR, OK, Variant::Str(L"12.5")},
      {Variant::R8(3.0), VT_BSTR, OK, Variant::Str(L"3")},
      {Variant::R8(0.1), VT_BSTR, OK, Variant::Str(L"0.1")},
      {Variant::R8(1.0 / 3), VT_BSTR, OK, Variant::Str(L"0.333333333333333")},
      {Variant::R8(123456789012345678.0), VT_BSTR, OK, Variant::Str(L"1.23456789012346E+17")},
      {Variant::R8(1e-5), VT_BSTR, OK, Variant::Str(L"1E-05")},
      {Variant::R8(-0.0), VT_BSTR, OK, Variant::Str(L"0")},
      {Variant::R8(-1234.5), VT_BSTR, OK, Variant::Str(L"-1234.5")},
      {Variant::R4(0.1f), VT_BSTR, OK, Variant::Str(L"0.1")},
      {Variant::R4(1.0f / 3), VT_BSTR, OK, Variant::Str(L"0.3333333")},
      {Variant::R4(16777216.0f), VT_BSTR, OK, Variant::Str(L"1.677722E+07")},
      {Variant::R8(kNaN), VT_BSTR, OK, Variant::Str(L"NaN")},
      {Variant::R4(std::numeric_limits<float>::quiet_NaN()), VT_BSTR, OK, Variant::Str(L"NaN")},
      {Variant::I4(-42), VT_BSTR, OK, Variant::Str(L"-42")},
      {Variant::I1(-5), VT_BSTR, OK, Variant::Str(L"-5")},
      {Variant::UI8(std::numeric_limits<ULONGLONG>::max()), VT_BSTR, OK, Variant::Str(L"18446744073709551615")},
      // Numbers between types.
      {Variant::I4(7), VT_R8, OK, Variant::R8(7.0)},
      {Variant::R4(0.5f), VT_R8, OK, Variant::R8(0.5)},
      {Variant::R8(0.1), VT_R4, OK, Variant::R4(0.1f)},
      {Variant::I4(7), VT_I4, OK, Variant::I4(7)},
      // Dates: days since 1899-12-30.
      {Variant::I4(45000), VT_DATE, OK, Variant::Date(45000.0)},
      {Variant::Date(45000.5), VT_R8, OK, Variant::R8(45000.5)},
      {Variant::Date(45000.0), VT_BSTR, OK, Variant::Str(L"3/15/2023")},
      {Variant::Date(45000.75), VT_BSTR, OK, Variant::Str(L"3/15/2023 6:00:00 PM")},
      {Variant::Date(0.5), VT_BSTR, OK, Variant::Str(L"12:00:00 PM")},
      {Variant::Date(0.0), VT_BSTR, OK, Variant::Str(L"12:00:00 AM")},
      {Variant::Date(1.0), VT_BSTR, OK, Variant::Str(L"12/31/1899")},
      {Variant::Date(-1.25), VT_BSTR, OK, Variant::Str(L"12/29/1899 6:00:00 AM")},
      {Variant::Date(2.0 + 3723.0 / 86400), VT_BSTR, OK, Variant::Str(L"1/1/1900 1:02:03 AM")},
      {Variant::Str(L"3/15/2023"), VT_DATE, OK, Variant::Date(45000.0)},
      {Variant::Str(L"3/15/2023 6:00:00 PM"), VT_DATE, OK, Variant::Date(45000.75)},
      {Variant::Str(L"2023-03-15"), VT_DATE, OK, Variant::Date(45000.0)},
      {Variant::Str(L"18:00"), VT_DATE, OK, Variant::Date(0.75)},
      {Variant::Str(L"6:00 pm"), VT_DATE, OK, Variant::Date(0.75)},
      {Variant::Str(L"12:00:00 AM"), VT_DATE, OK, Variant::Date(0.0)},
      {Variant::Str(L"12/29/1899 6:00:00 AM"), VT_DATE, OK, Variant::Date(-1.25)},
      {Variant::Str(L"2/30/2023"), VT_DATE, MIS, none},
      {Variant::Str(L"13:00 PM"), VT_DATE, MIS, none},
      {Variant::Str(L"3/15/2023 noon"), VT_DATE, MIS, none},
      // Interfaces convert to no scalar.
      {Variant::Unknown(nullptr), VT_I4, MIS, none},
  };
}

// The parameter is the decimal separator under which the whole table is run.
class ChangeTypeTable : public ::testing::TestWithParam<wchar_t> {};

TEST_P(ChangeTypeTable, ConvertsAsAutomation) {
  // Must be in place before any conversion, and lasts for all rows.
  SeparatorScope scope(GetParam());
  int row = 0;
  for (const ChangeCase& c : ChangeTable()) {
    ++row;
    // Source and expected value are both rewritten, so under "," the row for 12.5 reads "12,5" and
    // must write "12,5" as well.
    const Variant source = Localized(c.source, GetParam());
    const Variant expected = Localized(c.expected, GetParam());
    // Starts empty for each row, which is what makes the check for VT_EMPTY after a failure
    // meaningful.
    Variant dest;
    HRESULT hr = VariantChangeType(dest.get(), source.get(), 0, c.target);
    SCOPED_TRACE("row " + std::to_string(row) + ": " + Describe(source.raw()) + " -> vt " + std::to_string(c.target));
    EXPECT_EQ(Hex(hr), Hex(c.hr));
    // The branch follows the expected code, not the one returned, so a wrong outcome is also
    // checked against the value the row asked for.
    if (SUCCEEDED(c.hr)) {
      EXPECT_TRUE(SameValue(dest.raw(), expected.raw())) << "got " << Describe(dest.raw()) << ", expected "
                                                         << Describe(expected.raw());
    } else {
      EXPECT_EQ(dest.vt(), VT_EMPTY) << "a failed conversion leaves the destination as it was";
    }
    // The same conversion in place: the value on success, untouched on failure.
    Variant inPlace = source;
    // Source and destination are now the same variant, so the old value may be released only after
    // the conversion has succeeded.
    hr = inPlace.ChangeType(c.target);
    EXPECT_EQ(Hex(hr), Hex(c.hr));
    // On failure the value is compared with the source. The NaN row relies on the bitwise
    // comparison here: NaN to I4 overflows, and the untouched NaN would not equal itself under ==.
    EXPECT_TRUE(SameValue(inPlace.raw(), SUCCEEDED(c.hr) ? expected.raw() : source.raw())) << Describe(inPlace.raw());
  }
}

// Registers the table twice; each separator shows up as a test of its own.
INSTANTIATE_TEST_SUITE_P(Separators, ChangeTypeTable, ::testing::Values(L'.', L','));

TEST(ChangeType, DecimalSeparatorDecidesWhatTextIsANumber) {
  struct Case {
    wchar_t separator;
    const wchar_t* text;
    VARTYPE target;
    HRESULT hr;
    // Left empty for the failing rows, which matches the destination that a failed conversion
    // leaves empty.
    Variant expected;
  } cases[] = {
      {L',', L"12,5", VT_R8, S_OK, Variant::R8(12.5)},
      {L',', L"2,5", VT_I4, S_OK, Variant::I4(2)},
      {L',', L"12.5", VT_R8, DISP_E_TYPEMISMATCH, {}},  // never read as 125
      {L'.', L"12,5", VT_R8, DISP_E_TYPEMISMATCH, {}},
      {L'.', L"1,000", VT_I4, DISP_E_TYPEMISMATCH, {}},
  };
  for (const Case& c : cases) {
    // Declared inside the loop, so the old separator is back before the next case saves and sets
    // its own.
    SeparatorScope scope(c.separator);
    SCOPED_TRACE(platform::Narrow(c.text));
    Variant dest;
    // The temporary source lives until the end of the full expression, long enough for the call to
    // read it.
    EXPECT_EQ(Hex(VariantChangeType(dest.get(), Variant::Str(c.text).get(), 0, c.target)), Hex(c.hr));
    EXPECT_TRUE(SameValue(dest.raw(), c.expected.raw())) << Describe(dest.raw());
  }
  // The other direction: numbers written as text use the same separator that reading expects, for
  // double and for float.
  SeparatorScope scope(L',');
  Variant text = Variant::R8(12.5);
  ASSERT_EQ(text.ChangeType(VT_BSTR), S_OK);
  EXPECT_EQ(com::BstrToWString(text.raw().bstrVal), L"12,5");
  Variant single = Variant::R4(0.25f);
  ASSERT_EQ(single.ChangeType(VT_BSTR), S_OK);
  EXPECT_EQ(com::BstrToWString(single.raw().bstrVal), L"0,25");
}

// A boolean becomes "True"/"False" only with VARIANT_ALPHABOOL or
// VARIANT_LOCALBOOL; without them, the text of the number it holds.
TEST(ChangeType, BoolTextFollowsTheFlags) {
  // Built by hand because a variant made from a C++ bool holds -1 for true. This one shows that
  // without flags the text follows the stored number, "1", while with flags any nonzero value is
  // "True".
  VARIANT one;
  VariantInit(&one);
  one.vt = VT_BOOL;
  one.boolVal = 1;  // a true that is not VARIANT_TRUE
  struct Case {
    Variant source;
    USHORT flags;
    const wchar_t* text;
  } cases[] = {
      {Variant::Bool(true), 0, L"-1"},
      {Variant::Bool(false), 0, L"0"},
      {Variant(one), 0, L"1"},
      {Variant::Bool(true), VARIANT_ALPHABOOL, L"True"},
      {Variant::Bool(false), VARIANT_ALPHABOOL, L"False"},
      {Variant(one), VARIANT_ALPHABOOL, L"True"},
      {Variant::Bool(true), VARIANT_LOCALBOOL, L"True"},
      {Variant::Bool(false), VARIANT_LOCALBOOL | VARIANT_ALPHABOOL, L"False"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.source.raw()) + " flags " + std::to_string(c.flags));
    Variant dest;
    ASSERT_EQ(VariantChangeType(dest.get(), c.source.get(), c.flags, VT_BSTR), S_OK);
    EXPECT_EQ(com::BstrToWString(dest.raw().bstrVal), c.text);
    // The text reads back as the same truth value.
    Variant back;
    // Reading needs no flag: "-1", "1" and "True" all give true. The value 1 comes back as
    // VARIANT_TRUE, so the truth survives but not the exact number.
    ASSERT_EQ(VariantChangeType(back.get(), dest.get(), 0, VT_BOOL), S_OK);
    EXPECT_EQ(back.raw().boolVal, c.source.raw().boolVal != 0 ? VARIANT_TRUE : VARIANT_FALSE);
  }
  // The flags change nothing else.
  Variant number;
  // A -1 held as an I4 stays "-1" although the same number in a boolean would become "True": the
  // flag looks at the type, not the value.
  ASSERT_EQ(VariantChangeType(number.get(), Variant::I4(-1).get(), VARIANT_ALPHABOOL, VT_BSTR), S_OK);
  EXPECT_EQ(com::BstrToWString(number.raw().bstrVal), L"-1");
}

TEST(ChangeType, FailureKeepsTheDestination) {
  Variant dest = Variant::Str(L"kept");
  // A destination that already holds a text shows more than an empty one: clearing it before the
  // conversion is known to succeed would lose "kept".
  EXPECT_EQ(VariantChangeType(dest.get(), Variant::Str(L"abc").get(), 0, VT_I4), DISP_E_TYPEMISMATCH);
  ASSERT_EQ(dest.vt(), VT_BSTR);
  EXPECT_EQ(com::BstrToWString(dest.raw().bstrVal), L"kept");
  // Success replaces (and frees) what the destination held.
  EXPECT_EQ(VariantChangeType(dest.get(), Variant::Str(L"17").get(), 0, VT_UI1), S_OK);
  // The new type differs from both the old text and the source, so the destination takes the
  // wanted type and not the one it had.
  ASSERT_EQ(dest.vt(), VT_UI1);
  EXPECT_EQ(dest.raw().bVal, 17);
}

// A by-reference variant holds a pointer, and the conversion works on what it points to. The same
// destination is used throughout, so each success also replaces the result before it.
TEST(ChangeType, DereferencesByReferenceSources) {
  LONG number = 41;
  VARIANT byNumber;
  VariantInit(&byNumber);
  byNumber.vt = VT_BYREF | VT_I4;
  byNumber.byref = &number;
  Variant dest;
  ASSERT_EQ(VariantChangeType(dest.get(), &byNumber, 0, VT_BSTR), S_OK);
  EXPECT_EQ(com::BstrToWString(dest.raw().bstrVal), L"41");

  com::Bstr text(L"3.5");
  // The reference has to point at a BSTR variable, not at the characters, so the pointer is kept
  // in a local of its own that outlives the variant.
  BSTR raw = text.get();
  VARIANT byText;
  VariantInit(&byText);
  byText.vt = VT_BYREF | VT_BSTR;
  byText.byref = &raw;
  ASSERT_EQ(VariantChangeType(dest.get(), &byText, 0, VT_I2), S_OK);
  // 3.5 lies halfway and rounds to the even 4, so text reached by reference follows the same
  // rounding as a direct one.
  EXPECT_EQ(dest.raw().iVal, 4);
  ASSERT_EQ(VariantChangeType(dest.get(), &byText, 0, VT_BSTR), S_OK);
  EXPECT_NE(dest.raw().bstrVal, raw) << "the text is copied, not shared";
  EXPECT_EQ(com::BstrToWString(dest.raw().bstrVal), L"3.5");

  Variant inner = Variant::Bool(true);
  VARIANT byVariant;
  VariantInit(&byVariant);
  byVariant.vt = VT_BYREF | VT_VARIANT;
  // The pointer leads to a whole variant with its own type; its boolean true converts to -1.0 just
  // as if it had been passed directly.
  byVariant.pvarVal = inner.get();
  ASSERT_EQ(VariantChangeType(dest.get(), &byVariant, 0, VT_R8), S_OK);
  EXPECT_EQ(dest.raw().dblVal, -1.0);

  VARIANT dangling;
  VariantInit(&dangling);
  dangling.vt = VT_BYREF | VT_I4;
  EXPECT_TRUE(FAILED(VariantChangeType(dest.get(), &dangling, 0, VT_I4)));
  // The references themselves were never owned: clearing them frees nothing.
  EXPECT_EQ(VariantClear(&byText), S_OK);
  // The Bstr still owns its text after the reference was cleared, and frees it once at the end of
  // the test.
  EXPECT_EQ(text.str(), L"3.5");
}

// Two kinds of refusal are kept apart. An unknown type or a by-reference type can never be a
// target and gives a bad type code, while an array type is valid in itself but a single number
// does not convert to it, which is a mismatch.
TEST(ChangeType, RejectsUnknownTypes) {
  Variant dest;
  EXPECT_EQ(VariantChangeType(dest.get(), Variant::I4(1).get(), 0, 0x0FFF), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantChangeType(dest.get(), Variant::I4(1).get(), 0, VT_BYREF | VT_I4), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantChangeType(dest.get(), Variant::I4(1).get(), 0, VT_ARRAY | VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(dest.vt(), VT_EMPTY);
}

TEST(DecimalSeparator, SetAndGetAreProcessWide) {
  // Although the test sets another separator later, the scope puts back the one saved here.
  SeparatorScope scope(L',');
  EXPECT_EQ(com::GetDecimalSeparator(), L',');
  com::SetDecimalSeparator(L'.');
  EXPECT_EQ(com::GetDecimalSeparator(), L'.');
}

// Sets environment variables for one test and puts the old values back.
class EnvironmentScope {
 public:
  // A null value removes the variable, which is not the same as setting it to an empty text. The
  // environment belongs to the whole process, so other threads should not be reading it meanwhile.
  void Set(const char* name, const char* value) {
    // Only the first call for a name saves the old value. LC_NUMERIC is set several times in one
    // test, and saving again would record the test's own value as the one to restore.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // The text is copied because a later setenv may invalidate the pointer from getenv. No value
      // means that the variable did not exist.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  // Variables that did not exist before are removed again rather than left empty.
  ~EnvironmentScope() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// The separator comes from the locale the environment names for numbers. A
// locale with "," is made for the test with the system's locale compiler.
TEST(DecimalSeparator, FollowsTheLocaleOfTheEnvironment) {
  // The process number in the name keeps test processes that run at the same time out of each
  // other's folders.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("decimal_locale_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  {
    // The stream lives in its own block so that the file is closed, and its text written out,
    // before the locale compiler reads it.
    std::ofstream source(folder / "comma.src");
    source << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3\nEND LC_NUMERIC\n";
  }
  // The option -c makes localedef write its output despite warnings; without it a source that
  // defines just the number category would yield nothing. The quotes allow a temporary path with
  // spaces.
  const std::string compile = "localedef -c -i '" + (folder / "comma.src").string() + "' '" +
                              (folder / "xx_comma").string() + "' >/dev/null 2>&1";
  (void)std::system(compile.c_str());  // warns about the categories left out
  // The exit status was ignored, so the existence of the compiled file decides whether the rest
  // makes sense. The command in the message can be run by hand.
  ASSERT_TRUE(std::filesystem::exists(folder / "xx_comma" / "LC_NUMERIC")) << compile;

  // The loop resets the shared separator several times; this scope restores it at the end.
  SeparatorScope separator(L'.');
  EnvironmentScope environment;
  // LOCPATH tells the C library where to look for compiled locales, so the one just made is found
  // without being installed.
  environment.Set("LOCPATH", folder.c_str());
  // LC_ALL would override LC_NUMERIC in each case, and LANG would step in for the case where
  // LC_NUMERIC is unset, so neither may keep a value from the machine running the test.
  environment.Set("LC_ALL", nullptr);
  environment.Set("LANG", nullptr);
  struct Case {
    const char* numeric;
    wchar_t separator;
    const wchar_t* text;  // converts to 1.5 under that separator
  };
  // A locale that is not installed and a missing variable both fall back to ".", so conversions
  // keep working on a bare system.
  const Case cases[] = {
      {"xx_comma", L',', L"1,5"},
      {"C", L'.', L"1.5"},
      {"not_installed_anywhere", L'.', L"1.5"},
      {nullptr, L'.', L"1.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numeric ? c.numeric : "(unset)");
    environment.Set("LC_NUMERIC", c.numeric);
    EXPECT_EQ(com::DecimalSeparatorOfLocale(), c.separator);
    // Zero is not a separator but drops the fixed one. It comes after the variable is changed, so
    // that the new locale is the one followed.
    com::SetDecimalSeparator(0);  // follow the locale again
    EXPECT_EQ(com::GetDecimalSeparator(), c.separator);
    Variant number;
    // Checks that conversions really use the separator taken from the locale, not just that the
    // getter reports it.
    ASSERT_EQ(VariantChangeType(number.get(), Variant::Str(c.text).get(), 0, VT_R8), S_OK);
    EXPECT_EQ(number.raw().dblVal, 1.5);
  }
  // LC_ALL names the locale for numbers before LC_NUMERIC.
  environment.Set("LC_NUMERIC", "C");
  // The two variables now disagree, "." by LC_NUMERIC and "," by LC_ALL, so the answer shows which
  // one wins.
  environment.Set("LC_ALL", "xx_comma");
  EXPECT_EQ(com::DecimalSeparatorOfLocale(), L',');
  std::filesystem::remove_all(folder);
}

// ---------------------------------------------------------------------------
// VarCmp

TEST(VarCmp, ComparesNumbersAcrossTypesAndTexts) {
  // A NaN is unordered in C++, yet VarCmp has to return some order; the table expects it to be
  // greater than a number.
  const Variant nan = Variant::R8(std::numeric_limits<double>::quiet_NaN());
  // Empty adapts to the other side: it equals 0 next to a number and the empty text next to a
  // text. Null compares with nothing and has a result of its own. The largest UI8 and the I8 -1
  // have the same bits, so the types must decide. Without NORM_IGNORECASE "abc" comes before
  // "ABC", the reverse of their character codes, and "b" still comes after "A", so case matters
  // only between otherwise equal letters.
  struct Case {
    Variant left;
    Variant right;
    ULONG flags;
    HRESULT expected;
  } cases[] = {
      {Variant::I4(1), Variant::R8(1.5), 0, VARCMP_LT},
      {Variant::R4(2.5f), Variant::R8(2.5), 0, VARCMP_EQ},
      {Variant::UI1(200), Variant::I1(-100), 0, VARCMP_GT},
      {Variant::UI8(std::numeric_limits<ULONGLONG>::max()), Variant::I8(-1), 0, VARCMP_GT},
      // Exact for 64-bit integers, where doubles would call these equal.
      {Variant::I8(std::numeric_limits<LONGLONG>::max()), Variant::UI8(1ull << 63), 0, VARCMP_LT},
      {Variant::Bool(true), Variant::I2(-1), 0, VARCMP_EQ},
      {Variant(), Variant::I4(0), 0, VARCMP_EQ},
      {Variant::Date(45000.0), Variant::I4(44999), 0, VARCMP_GT},
      {Variant::R4(3.0f), Variant::R4(2.0f), 0, VARCMP_GT},
      {nan, Variant::R8(1.0), 0, VARCMP_GT},
      {Variant::Null(), Variant::I4(1), 0, VARCMP_NULL},
      {Variant::I4(1), Variant::Null(), 0, VARCMP_NULL},
      {Variant::Str(L"abc"), Variant::Str(L"ABC"), NORM_IGNORECASE, VARCMP_EQ},
      {Variant::Str(L"abc"), Variant::Str(L"ABC"), 0, VARCMP_LT},
      {Variant::Str(L"ABC"), Variant::Str(L"abc"), 0, VARCMP_GT},
      {Variant::Str(L"abc"), Variant::Str(L"abd"), 0, VARCMP_LT},
      {Variant::Str(L"b"), Variant::Str(L"A"), 0, VARCMP_GT},
      {Variant::Str(L"ab"), Variant::Str(L"abc"), NORM_IGNORECASE, VARCMP_LT},
      {Variant::Str(L"10"), Variant::Str(L"9"), 0, VARCMP_LT},  // as text, not as numbers
      {Variant::Str(L""), Variant(), 0, VARCMP_EQ},
      {Variant::NullBstr(), Variant::Str(L""), 0, VARCMP_EQ},
      {Variant::Str(L"x"), Variant(), 0, VARCMP_GT},
      // A number is less than any text.
      {Variant::I4(5), Variant::Str(L"5"), 0, VARCMP_LT},
      {Variant::Str(L"1"), Variant::R8(100.0), 0, VARCMP_GT},
  };
  int row = 0;
  for (const Case& c : cases) {
    ++row;
    SCOPED_TRACE("row " + std::to_string(row) + ": " + Describe(c.left.raw()) + " vs " + Describe(c.right.raw()));
    // The outcome is one of the VARCMP codes, not a negative, zero or positive number as from
    // strcmp, so it has to be compared with the names.
    EXPECT_EQ(VarCmp(c.left.get(), c.right.get(), LOCALE_USER_DEFAULT, c.flags), c.expected);
  }
}

TEST(VarCmp, RangeCheckAfterConversionToTheComparisonType) {
  // As the range validators use it: limits arrive as texts and are converted first.
  SeparatorScope scope(L',');
  // The comma is the decimal separator here, so this is minus one and a half. Left as texts, the
  // values would be ordered by their characters, which puts "10" before "9".
  Variant min = Variant::Str(L"-1,5");
  Variant max = Variant::Str(L"100");
  Variant value = Variant::Str(L"100,25");
  ASSERT_EQ(min.ChangeType(VT_R4), S_OK);
  ASSERT_EQ(max.ChangeType(VT_R4), S_OK);
  ASSERT_EQ(value.ChangeType(VT_R4), S_OK);
  // 100.25 and 100 are both exact as floats, so the quarter above the limit is not lost in the
  // conversion to VT_R4.
  EXPECT_EQ(VarCmp(value.get(), max.get(), LOCALE_USER_DEFAULT, 0), VARCMP_GT);
  EXPECT_EQ(VarCmp(value.get(), min.get(), LOCALE_USER_DEFAULT, 0), VARCMP_GT);
  // A value equal to its limit compares as equal, so the caller decides whether the limit itself
  // is allowed.
  EXPECT_EQ(VarCmp(min.get(), min.get(), LOCALE_USER_DEFAULT, 0), VARCMP_EQ);
}

TEST(VarCmp, RefusesInterfaces) {
  // The type alone causes the refusal: a null interface is not treated as 0 or empty. The failure
  // shares the return value with the VARCMP codes, so callers must expect both.
  EXPECT_EQ(VarCmp(Variant::Unknown(nullptr).get(), Variant::I4(0).get(), LOCALE_USER_DEFAULT, 0),
            DISP_E_TYPEMISMATCH);
}

}  // namespace
