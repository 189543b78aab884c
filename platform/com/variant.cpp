/*
 * Converts, compares, copies and frees VARIANT values and supplies the factories of com::Variant.
 * A conversion first reads its source into a Scalar, which reduces the many storage types to a few
 * kinds; numbers in text go on through Decimal, and results are checked against the target type
 * before they are stored. Copying and converting build the new value in a local VARIANT and clear
 * the destination only once that has succeeded, so a failure leaves the destination as it was. The
 * one shared state is the process-wide decimal separator, used both to read numbers from text and
 * to write them.
 */
#include "platform/com/variant.h"

#include <atomic>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <langinfo.h>
#include <locale.h>
#include <new>
#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/locale.h"
#include "platform/com/oledate.h"
#include "platform/com/recordinfo.h"
#include "platform/com/safearray.h"
#include "platform/log.h"
#include "platform/text/case.h"

namespace {

// 128 bits hold INT64_MIN and UINT64_MAX in one signed type, so a single range check and a single
// comparison serve signed and unsigned values alike.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// 0 until read from the process's locale on first use or set.
std::atomic<wchar_t> g_decimalSeparator{0};

// ---------------------------------------------------------------------------
// Types

// Base types a VARIANT may hold by value.
bool IsValidBaseType(VARTYPE vt) {
  return com::detail::IsPlainVariantType(vt) || vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH || vt == VT_RECORD;
}

bool IsInterfaceType(VARTYPE vt) { return vt == VT_UNKNOWN || vt == VT_DISPATCH; }

// ---------------------------------------------------------------------------
// A scalar source value, read from a VARIANT by value or by reference.

struct Scalar {
  // Other stands for whatever has no scalar reading here, such as arrays, interfaces and records;
  // conversions and VarCmp answer it with DISP_E_TYPEMISMATCH.
  enum class Kind { Empty, Null, Bool, Signed, Unsigned, Real4, Real8, Date, Text, Other };
  Kind kind = Kind::Other;
  std::int64_t i = 0;   // Bool (the stored VARIANT_BOOL), Signed
  std::uint64_t u = 0;  // Unsigned
  double d = 0;         // Real4, Real8, Date
  // Borrowed from the source VARIANT and not freed here, so a Scalar must not outlive its source.
  BSTR text = nullptr;  // Text (null reads as "")

  bool IsNumeric() const {
    return kind == Kind::Empty || kind == Kind::Bool || kind == Kind::Signed || kind == Kind::Unsigned ||
           kind == Kind::Real4 || kind == Kind::Real8 || kind == Kind::Date;
  }
  bool IsInteger() const {
    return kind == Kind::Empty || kind == Kind::Bool || kind == Kind::Signed || kind == Kind::Unsigned;
  }
  // Empty and Bool come from i, which stays 0 for Empty; a true boolean therefore counts as -1.
  Int128 AsInteger() const { return kind == Kind::Unsigned ? static_cast<Int128>(u) : static_cast<Int128>(i); }
  double AsDouble() const {
    switch (kind) {
      case Kind::Bool:
      case Kind::Signed:
        return static_cast<double>(i);
      case Kind::Unsigned:
        return static_cast<double>(u);
      case Kind::Real4:
      case Kind::Real8:
      case Kind::Date:
        return d;
      default:
        return 0.0;
    }
  }
  // The length comes from the BSTR's own prefix, so embedded null characters stay part of the
  // text.
  std::wstring_view TextView() const {
    return text ? std::wstring_view(text, SysStringLen(text)) : std::wstring_view();
  }
};

// Copies the bytes instead of dereferencing a cast pointer, so p needs neither the alignment nor
// the declared type of T. T must be trivially copyable.
template <class T>
T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

// Reads a value of base type vt stored at p (the VARIANT's union or the target of a reference).
Scalar ReadScalar(VARTYPE vt, const void* p) {
  Scalar s;
  using K = Scalar::Kind;
  switch (vt) {
    case VT_EMPTY: s.kind = K::Empty; break;
    case VT_NULL: s.kind = K::Null; break;
    case VT_BOOL: s.kind = K::Bool; s.i = Load<VARIANT_BOOL>(p); break;
    // Plain char is unsigned on some platforms; the cast makes the byte 0xFF read as -1 on all of
    // them.
    case VT_I1: s.kind = K::Signed; s.i = static_cast<signed char>(Load<char>(p)); break;
    case VT_I2: s.kind = K::Signed; s.i = Load<SHORT>(p); break;
    case VT_I4: s.kind = K::Signed; s.i = Load<LONG>(p); break;
    case VT_INT: s.kind = K::Signed; s.i = Load<INT>(p); break;
    case VT_I8: s.kind = K::Signed; s.i = Load<LONGLONG>(p); break;
    case VT_UI1: s.kind = K::Unsigned; s.u = Load<BYTE>(p); break;
    case VT_UI2: s.kind = K::Unsigned; s.u = Load<USHORT>(p); break;
    case VT_UI4: s.kind = K::Unsigned; s.u = Load<ULONG>(p); break;
    case VT_UINT: s.kind = K::Unsigned; s.u = Load<UINT>(p); break;
    case VT_UI8: s.kind = K::Unsigned; s.u = Load<ULONGLONG>(p); break;
    case VT_R4: s.kind = K::Real4; s.d = Load<float>(p); break;
    case VT_R8: s.kind = K::Real8; s.d = Load<double>(p); break;
    case VT_DATE: s.kind = K::Date; s.d = Load<DATE>(p); break;
    case VT_BSTR: s.kind = K::Text; s.text = Load<BSTR>(p); break;
    default: s.kind = K::Other; break;
  }
  return s;
}

// The scalar a VARIANT holds, following one level of VT_BYREF (and a by-reference VARIANT).
// Returns false for a null reference.
bool ReadVariant(const VARIANT* v, Scalar* out, int depth = 0) {
  // By value, the data lies in the union, whose members share one address, so the address of llVal
  // serves for each type. An array becomes a default Scalar, of kind Other.
  if (!(v->vt & VT_BYREF)) {
    *out = (v->vt & VT_ARRAY) ? Scalar{} : ReadScalar(v->vt, &v->llVal);
    return true;
  }
  if (v->byref == nullptr) return false;
  const auto base = static_cast<VARTYPE>(v->vt & ~VT_BYREF);
  if (base == VT_VARIANT) {
    // The variant referred to may itself be a reference to a scalar, which is still followed:
    // VT_BYREF|VT_VARIANT to VT_BYREF|VT_I4 gives the integer. The depth limit also ends the
    // recursion for a variant that refers to itself.
    if (depth > 0) {  // a reference to a reference to a variant is not a value
      *out = Scalar{};
      return true;
    }
    return ReadVariant(v->pvarVal, out, depth + 1);
  }
  *out = (base & VT_ARRAY) ? Scalar{} : ReadScalar(base, v->byref);
  return true;
}

// ---------------------------------------------------------------------------
// Numbers in text

bool IsSpace(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

// Returns a view into the caller's characters, so the result is valid only as long as they are.
std::wstring_view Trim(std::wstring_view t) {
  while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
  return t;
}

// A decimal number read from text: digits x 10^exponent. digits has neither
// leading nor trailing zeros; it is empty for zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  std::int64_t exponent = 0;
};

// Reads [sign] digits [separator digits] [e|E [sign] digits], surrounded by
// optional white space. Only the given decimal separator is accepted; digit
// grouping is not, so that a text written with another separator is refused
// instead of being read as a different number.
bool ParseDecimal(std::wstring_view text, wchar_t separator, Decimal* out) {
  // Example with '.' as separator: "1200.50" gives the mantissa "120050" with two fraction digits.
  // Stripping zeros leaves "12005", and the exponent is 0 - 2 + 1 = -1, that is 12005 x 10^-1.
  std::wstring_view t = Trim(text);
  std::size_t i = 0;
  Decimal d;
  if (i < t.size() && (t[i] == L'+' || t[i] == L'-')) d.negative = t[i++] == L'-';
  std::string mantissa;
  std::int64_t fractionDigits = 0;
  bool anyDigit = false;
  while (i < t.size() && t[i] >= L'0' && t[i] <= L'9') {
    mantissa += static_cast<char>(t[i++]);
    anyDigit = true;
  }
  if (i < t.size() && t[i] == separator) {
    ++i;
    while (i < t.size() && t[i] >= L'0' && t[i] <= L'9') {
      mantissa += static_cast<char>(t[i++]);
      ++fractionDigits;
      anyDigit = true;
    }
  }
  // One digit on either side of the separator is enough, so "5." and ".5" are numbers while "."
  // and "-" are not.
  if (!anyDigit) return false;
  std::int64_t exponent = 0;
  if (i < t.size() && (t[i] == L'e' || t[i] == L'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < t.size() && (t[i] == L'+' || t[i] == L'-')) negativeExponent = t[i++] == L'-';
    bool anyExponentDigit = false;
    while (i < t.size() && t[i] >= L'0' && t[i] <= L'9') {
      // The cap keeps the accumulation far from 64-bit overflow, while the loop goes on consuming
      // digits so that the end-of-text check still works.
      if (exponent < 100000000) exponent = exponent * 10 + (t[i] - L'0');  // larger is out of range anyway
      ++i;
      anyExponentDigit = true;
    }
    if (!anyExponentDigit) return false;
    if (negativeExponent) exponent = -exponent;
  }
  // Anything left over refuses the whole text, so "12abc" is not read as 12.
  if (i != t.size()) return false;

  std::size_t first = mantissa.find_first_not_of('0');
  // Zero keeps its sign but drops its exponent, so "-0e5" becomes a negative zero and later code
  // can test for zero by digits being empty.
  if (first == std::string::npos) {
    d.digits.clear();
    d.exponent = 0;
  } else {
    std::size_t last = mantissa.find_last_not_of('0');
    d.digits = mantissa.substr(first, last - first + 1);
    // Each fraction digit lowers the exponent by one, and each trailing zero cut from the mantissa
    // raises it by one.
    d.exponent = exponent - fractionDigits + static_cast<std::int64_t>(mantissa.size() - 1 - last);
  }
  *out = std::move(d);
  return true;
}

// The decimal form of a whole number.
Decimal DecimalOfInteger(std::int64_t value) {
  Decimal d;
  d.negative = value < 0;
  // Negating in unsigned arithmetic is defined even for INT64_MIN, whose magnitude 2^63 does not
  // fit in int64_t.
  const std::uint64_t magnitude = d.negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  if (magnitude == 0) return d;
  std::string digits = std::to_string(magnitude);
  // Trailing zeros move into the exponent to keep Decimal's rule: 1200 becomes "12" with exponent
  // 2.
  const std::size_t last = digits.find_last_not_of('0');
  d.exponent = static_cast<std::int64_t>(digits.size() - 1 - last);
  digits.resize(last + 1);
  d.digits = std::move(digits);
  return d;
}

enum class RadixText { kNone, kNumber, kMismatch, kOverflow };

// Reads "&H" hexadecimal or "&O" octal digits (letters in either case),
// surrounded by optional white space. The bits read are taken as a signed
// number of 16 bits when they fit in 16 (for hexadecimal: at most four
// digits), else of 32 bits when they fit in 32 (at most eight digits), else
// of 64 bits. kNone: the text has no such prefix.
RadixText ParseRadixText(std::wstring_view text, std::int64_t* value) {
  std::wstring_view t = Trim(text);
  if (t.size() < 2 || t[0] != L'&') return RadixText::kNone;
  const wchar_t kind = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(t[1])));
  if (kind != L'H' && kind != L'O') return RadixText::kNone;
  const unsigned shift = kind == L'H' ? 4 : 3;
  t.remove_prefix(2);
  // The prefix alone is a malformed number, not a text without a prefix, so ParseNumberText does
  // not go on to try it as decimal.
  if (t.empty()) return RadixText::kMismatch;
  std::uint64_t bits = 0;
  for (wchar_t c : t) {
    int digit = -1;
    if (c >= L'0' && c <= L'9') digit = c - L'0';
    if (shift == 4 && c >= L'a' && c <= L'f') digit = c - L'a' + 10;
    if (shift == 4 && c >= L'A' && c <= L'F') digit = c - L'A' + 10;
    // 1 << shift is the radix, 16 or 8, so the digits 8 and 9 are refused in octal.
    if (digit < 0 || digit >= (1 << shift)) return RadixText::kMismatch;
    // Tested before the shift, while the top bits are still there to be seen. Leading zeros never
    // trigger it, however many there are.
    if (bits > (UINT64_MAX >> shift)) return RadixText::kOverflow;
    bits = (bits << shift) | static_cast<std::uint64_t>(digit);
  }
  // Hexadecimal goes by the number of digits written, leading zeros included, and octal by the
  // value. "&HFFFF" is therefore -1 but "&H0FFFF" is 65535, while "&O177777" and "&O0177777" are
  // both -1.
  const bool fits16 = shift == 4 ? t.size() <= 4 : bits <= 0xFFFF;
  const bool fits32 = shift == 4 ? t.size() <= 8 : bits <= 0xFFFFFFFFu;
  if (fits16) {
    *value = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
  } else if (fits32) {
    *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
  } else {
    *value = static_cast<std::int64_t>(bits);
  }
  return RadixText::kNumber;
}

// A number in text, decimal or "&H"/"&O" (see ParseRadixText). S_OK,
// DISP_E_TYPEMISMATCH for a text that is no number, DISP_E_OVERFLOW for
// radix digits beyond 64 bits.
HRESULT ParseNumberText(std::wstring_view text, Decimal* out) {
  std::int64_t value = 0;
  switch (ParseRadixText(text, &value)) {
    case RadixText::kNumber:
      *out = DecimalOfInteger(value);
      return S_OK;
    case RadixText::kMismatch:
      return DISP_E_TYPEMISMATCH;
    case RadixText::kOverflow:
      return DISP_E_OVERFLOW;
    // Only a text without a radix prefix reaches the decimal parser and depends on the current
    // decimal separator.
    case RadixText::kNone:
      break;
  }
  return ParseDecimal(text, com::GetDecimalSeparator(), out) ? S_OK : DISP_E_TYPEMISMATCH;
}

// Rounds to the nearest integer, halves to even; false when the magnitude
// exceeds anything an integer type can hold.
bool DecimalToInteger(const Decimal& d, Int128* value) {
  if (d.digits.empty()) {
    *value = 0;
    return true;
  }
  const auto length = static_cast<std::int64_t>(d.digits.size());
  const std::int64_t integerLength = length + d.exponent;  // digits before the decimal point
  // A magnitude below 10^30 fits in 128 bits with room for the sign, so neither the loop nor the
  // rounding step can overflow. The limit also bounds the loop for a text such as "1e99999999".
  if (integerLength > 30) return false;
  UInt128 magnitude = 0;
  // Positions past the stored digits count as zeros: "1" with exponent 3 has an integer length of
  // 4 and gives 1000.
  for (std::int64_t k = 0; k < integerLength; ++k)
    magnitude = magnitude * 10 + static_cast<unsigned>(k < length ? d.digits[static_cast<std::size_t>(k)] - '0' : 0);
  if (integerLength < length) {
    // Fraction present: its first digit and whether anything follows decide the rounding.
    const char firstFraction = integerLength >= 0 ? d.digits[static_cast<std::size_t>(integerLength)] : '0';
    // A negative integer length means zeros follow the decimal point, as in 0.05, so the first
    // fraction digit is 0 and the value rounds to 0.
    const bool moreFraction = integerLength < 0 || integerLength + 1 < length;
    const bool odd = (magnitude & 1) != 0;
    // 2.5 is "25" with integer length 1: the first fraction digit is 5, nothing follows and 2 is
    // even, so it stays 2. 3.5 goes to 4 because 3 is odd, and 2.51 goes to 3 because more follows
    // the 5.
    if (firstFraction > '5' || (firstFraction == '5' && (moreFraction || odd))) ++magnitude;
  }
  *value = d.negative ? -static_cast<Int128>(magnitude) : static_cast<Int128>(magnitude);
  return true;
}

// The nearest double; HRESULT DISP_E_OVERFLOW for a magnitude beyond the double range.
HRESULT DecimalToDouble(const Decimal& d, double* value) {
  if (d.digits.empty()) {
    *value = d.negative ? -0.0 : 0.0;
    return S_OK;
  }
  // The value is below 10^magnitudeOrder and at least a tenth of that. Orders beyond 400 either
  // way lie well outside the double range and are settled without building a text.
  const std::int64_t magnitudeOrder = static_cast<std::int64_t>(d.digits.size()) + d.exponent;
  if (magnitudeOrder > 400) return DISP_E_OVERFLOW;
  if (magnitudeOrder < -400) {
    *value = d.negative ? -0.0 : 0.0;
    return S_OK;
  }
  // The digits are written as an integer with an exponent, with no separator, because from_chars
  // reads the same format whatever the locale.
  std::string text = (d.negative ? "-" : "") + d.digits + "e" + std::to_string(d.exponent);
  double result = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports values that are too large and too small with the same error, and the
    // order tells them apart: a tiny value becomes a signed zero, not a failure.
    if (magnitudeOrder > 0) return DISP_E_OVERFLOW;
    result = d.negative ? -0.0 : 0.0;
  } else if (ec != std::errc() || end != text.data() + text.size()) {
    return DISP_E_TYPEMISMATCH;
  }
  *value = result;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Numbers to text

std::wstring FormatReal(double v, int significantDigits) {
  if (std::isnan(v)) return L"NaN";  // as every text of a value in the tree spells it
  if (std::isinf(v)) return v > 0 ? L"1.#INF" : L"-1.#INF";
  // Catches negative zero as well, so no text reads "-0".
  if (v == 0) return L"0";
  char buffer[64];
  // The general format drops trailing zeros and turns to an exponent for large or small values:
  // with 15 digits, 0.1 + 0.2 gives "0.3" and 1e20 gives "1E+20". Its output always uses '.',
  // which the loop below replaces with the current separator.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), v, std::chars_format::general, significantDigits);
  std::wstring out;
  const wchar_t separator = com::GetDecimalSeparator();
  for (const char* c = buffer; c != end; ++c) {
    if (*c == '.')
      out += separator;
    else if (*c == 'e')
      out += L'E';
    else
      out += static_cast<wchar_t>(*c);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Conversions

double BankersRound(double x) {
  const double f = std::floor(x);
  const double diff = x - f;
  if (diff > 0.5) return f + 1;
  if (diff < 0.5) return f;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

struct IntegerRange {
  Int128 min;
  Int128 max;
  bool isUnsigned;
};

// A false return also tells Convert that the target is not an integer type.
bool IntegerRangeOf(VARTYPE vt, IntegerRange* r) {
  switch (vt) {
    case VT_I1: *r = {-128, 127, false}; return true;
    case VT_I2: *r = {-32768, 32767, false}; return true;
    case VT_I4:
    case VT_INT: *r = {INT32_MIN, INT32_MAX, false}; return true;
    case VT_I8: *r = {INT64_MIN, INT64_MAX, false}; return true;
    case VT_UI1: *r = {0, 0xFF, true}; return true;
    case VT_UI2: *r = {0, 0xFFFF, true}; return true;
    case VT_UI4:
    case VT_UINT: *r = {0, 0xFFFFFFFFu, true}; return true;
    case VT_UI8: *r = {0, static_cast<Int128>(UINT64_MAX), true}; return true;
    default: return false;
  }
}

// Writes out only on success. The checks apply after rounding: for VT_I1, 127.4 becomes 127 and
// fits, while 127.5 becomes 128 and overflows.
HRESULT ToInteger(const Scalar& s, const IntegerRange& range, Int128* out) {
  using K = Scalar::Kind;
  Int128 v = 0;
  switch (s.kind) {
    case K::Empty:
      v = 0;
      break;
    case K::Bool:
      // A boolean converts bit for bit: true (-1) is the largest value of an unsigned type.
      v = range.isUnsigned ? (static_cast<Int128>(s.i) & range.max) : static_cast<Int128>(s.i);
      break;
    case K::Signed:
      v = s.i;
      break;
    case K::Unsigned:
      v = static_cast<Int128>(s.u);
      break;
    case K::Real4:
    case K::Real8:
    case K::Date: {
      // NaN compares false with both bounds and would slip through the range test into a cast that
      // is undefined for it.
      if (std::isnan(s.d)) return DISP_E_OVERFLOW;
      const double r = BankersRound(s.d);
      // The upper bound is tested as max + 1 because that is a power of two and exact as a double.
      // INT64_MAX itself would round up to 2^63, and a test with > would then let 2^63 through.
      if (r < static_cast<double>(range.min) || r >= static_cast<double>(range.max + 1)) return DISP_E_OVERFLOW;
      v = static_cast<Int128>(r);
      break;
    }
    case K::Text: {
      Decimal d;
      if (HRESULT hr = ParseNumberText(s.TextView(), &d); FAILED(hr)) return hr;
      if (!DecimalToInteger(d, &v)) return DISP_E_OVERFLOW;
      break;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
  // This is the range check for the integer and text sources: the text "300" parses well but
  // overflows VT_UI1.
  if (v < range.min || v > range.max) return DISP_E_OVERFLOW;
  *out = v;
  return S_OK;
}

HRESULT ToDouble(const Scalar& s, double* out) {
  using K = Scalar::Kind;
  switch (s.kind) {
    case K::Empty:
      *out = 0;
      return S_OK;
    case K::Bool:
    case K::Signed:
    case K::Unsigned:
    case K::Real4:
    case K::Real8:
    case K::Date:
      *out = s.AsDouble();
      return S_OK;
    case K::Text: {
      Decimal d;
      if (HRESULT hr = ParseNumberText(s.TextView(), &d); FAILED(hr)) return hr;
      return DecimalToDouble(d, out);
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

HRESULT ToFloat(const Scalar& s, float* out) {
  double d = 0;
  HRESULT hr = ToDouble(s, &d);
  if (FAILED(hr)) return hr;
  // Tested before the cast, since converting a double beyond the float range is undefined.
  if (std::isinf(d) || std::fabs(d) > FLT_MAX) return DISP_E_OVERFLOW;  // NaN stays NaN
  *out = static_cast<float>(d);
  return S_OK;
}

HRESULT ToDate(const Scalar& s, DATE* out) {
  if (s.kind == Scalar::Kind::Text) {
    // Text is left to the date parser alone; ParseNumberText is not tried, so this path takes no
    // day number through the number grammar.
    auto date = com::ParseDate(s.TextView());
    if (!date) return DISP_E_TYPEMISMATCH;
    *out = *date;
    return S_OK;
  }
  double d = 0;
  HRESULT hr = ToDouble(s, &d);
  if (FAILED(hr)) return hr;
  // Written as a negated "inside the limits" so that NaN, which fails both comparisons, is refused
  // too. Both limits are exclusive.
  if (!(d > com::kDateLowerLimit && d < com::kDateUpperLimit)) return DISP_E_OVERFLOW;
  *out = d;
  return S_OK;
}

HRESULT ToBool(const Scalar& s, VARIANT_BOOL* out) {
  using K = Scalar::Kind;
  bool value = false;
  switch (s.kind) {
    case K::Empty:
      value = false;
      break;
    case K::Bool:
    case K::Signed:
      value = s.i != 0;
      break;
    case K::Unsigned:
      value = s.u != 0;
      break;
    case K::Real4:
    case K::Real8:
    case K::Date:
      // NaN differs from 0 and so converts to true.
      value = s.d != 0;
      break;
    case K::Text: {
      std::wstring_view t = Trim(s.TextView());
      if (platform::text::EqualsIgnoreCase(t, L"true")) {
        value = true;
      } else if (platform::text::EqualsIgnoreCase(t, L"false")) {
        value = false;
      } else {
        Decimal d;
        if (HRESULT hr = ParseNumberText(t, &d); FAILED(hr)) return hr;
        // Tests the decimal digits without making a double, so "0.00" and "&H0" are false while
        // "1e-999" is true, although it would become 0 as a double.
        value = !d.digits.empty();
      }
      break;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
  *out = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT ToText(const Scalar& s, USHORT flags, BSTR* out) {
  using K = Scalar::Kind;
  std::wstring text;
  switch (s.kind) {
    case K::Empty:
      break;
    case K::Bool:
      if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) {
        text = s.i != 0 ? L"True" : L"False";
      } else {
        text = std::to_wstring(s.i);  // the stored number: "-1" for VARIANT_TRUE
      }
      break;
    case K::Signed:
      text = std::to_wstring(s.i);
      break;
    case K::Unsigned:
      text = std::to_wstring(s.u);
      break;
    case K::Real4:
      // Seven digits hide the noise from widening: the float 0.1 is 0.10000000149... as a double
      // and prints as "0.1".
      text = FormatReal(s.d, 7);
      break;
    case K::Real8:
      text = FormatReal(s.d, 15);
      break;
    case K::Date: {
      auto formatted = com::FormatDate(s.d);
      if (!formatted) return DISP_E_OVERFLOW;
      text = std::move(*formatted);
      break;
    }
    // A null string stays null and returns success here, so that it is not mistaken for a failed
    // allocation below.
    case K::Text:
      // Byte-exact copy (a by-reference string).
      if (s.text == nullptr) {
        *out = nullptr;
        return S_OK;
      }
      *out = SysAllocStringByteLen(reinterpret_cast<const char*>(s.text), SysStringByteLen(s.text));
      return *out ? S_OK : E_OUTOFMEMORY;
    default:
      return DISP_E_TYPEMISMATCH;
  }
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Writes only sizeof(T) bytes at the start of the union, the place and width ReadScalar reads for
// the same type. The caller must have checked the range, because the cast would cut off high bits
// silently.
template <class T>
void StoreInteger(VARIANT* v, Int128 value) {
  T narrow = static_cast<T>(value);
  std::memcpy(&v->llVal, &narrow, sizeof(T));
}

// Interface to interface: the requested one by QueryInterface.
HRESULT ConvertInterface(const VARIANT* src, VARTYPE vt, VARIANT* out) {
  VARTYPE base = src->vt & ~VT_BYREF;
  // Only a direct interface or a reference to one is accepted; a reference to a VARIANT that holds
  // an interface is refused.
  if (!IsInterfaceType(base)) return DISP_E_TYPEMISMATCH;
  IUnknown* p = nullptr;
  if (src->vt & VT_BYREF) {
    if (src->byref == nullptr) return E_INVALIDARG;
    p = *static_cast<IUnknown* const*>(src->byref);
  } else {
    p = src->punkVal;
  }
  out->vt = vt;
  out->punkVal = nullptr;
  // A null interface converts to a null of the requested type, with no call made.
  if (p == nullptr) return S_OK;
  void* result = nullptr;
  HRESULT hr = p->QueryInterface(vt == VT_DISPATCH ? uuidof<IDispatch>() : uuidof<IUnknown>(), &result);
  if (FAILED(hr)) {
    VariantInit(out);
    return hr == E_NOINTERFACE ? DISP_E_TYPEMISMATCH : hr;
  }
  // QueryInterface has already added the reference that out now owns, so no AddRef follows.
  out->punkVal = static_cast<IUnknown*>(result);
  return S_OK;
}

// Converts src to vt into out (initialised, VT_EMPTY). On failure out stays VT_EMPTY.
HRESULT Convert(const VARIANT* src, VARTYPE vt, USHORT flags, VARIANT* out) {
  if (vt & ~(VT_TYPEMASK | VT_ARRAY)) return DISP_E_BADVARTYPE;  // a by-reference target is no value
  // Comes before the checks below, so types with no conversion, such as arrays and records, can
  // still be requested as what they already are. VariantCopy makes an independent value.
  if (src->vt == vt) return VariantCopy(out, src);
  if (vt & VT_ARRAY) return DISP_E_TYPEMISMATCH;
  // VT_VARIANT passes here and ends as a type mismatch further down, not as a bad type.
  if (!IsValidBaseType(vt) && vt != VT_VARIANT) return DISP_E_BADVARTYPE;
  if (IsInterfaceType(vt)) return ConvertInterface(src, vt, out);

  Scalar s;
  if (!ReadVariant(src, &s)) return E_INVALIDARG;
  // Tested before the Other check, so even an array or an interface converts to VT_EMPTY.
  if (vt == VT_EMPTY) return S_OK;
  if (s.kind == Scalar::Kind::Other) return DISP_E_TYPEMISMATCH;
  if (vt == VT_NULL) {
    if (s.kind != Scalar::Kind::Empty && s.kind != Scalar::Kind::Null) return DISP_E_TYPEMISMATCH;
    out->vt = VT_NULL;
    return S_OK;
  }
  // With VT_EMPTY and VT_NULL targets already handled, a Null source has no further conversion,
  // not even to an empty text.
  if (s.kind == Scalar::Kind::Null) return DISP_E_TYPEMISMATCH;

  HRESULT hr = S_OK;
  IntegerRange range{};
  if (IntegerRangeOf(vt, &range)) {
    Int128 value = 0;
    hr = ToInteger(s, range, &value);
    if (FAILED(hr)) return hr;
    switch (vt) {
      case VT_I1: StoreInteger<signed char>(out, value); break;
      case VT_I2: StoreInteger<SHORT>(out, value); break;
      case VT_I4: StoreInteger<LONG>(out, value); break;
      case VT_INT: StoreInteger<INT>(out, value); break;
      case VT_I8: StoreInteger<LONGLONG>(out, value); break;
      case VT_UI1: StoreInteger<BYTE>(out, value); break;
      case VT_UI2: StoreInteger<USHORT>(out, value); break;
      case VT_UI4: StoreInteger<ULONG>(out, value); break;
      case VT_UINT: StoreInteger<UINT>(out, value); break;
      case VT_UI8: StoreInteger<ULONGLONG>(out, value); break;
      default: break;
    }
    // The type is set only after the value is stored, so a failed conversion leaves out as
    // VT_EMPTY with nothing to free.
    out->vt = vt;
    return S_OK;
  }
  switch (vt) {
    case VT_R4:
      hr = ToFloat(s, &out->fltVal);
      break;
    case VT_R8:
      hr = ToDouble(s, &out->dblVal);
      break;
    case VT_DATE:
      hr = ToDate(s, &out->date);
      break;
    case VT_BOOL:
      hr = ToBool(s, &out->boolVal);
      break;
    case VT_BSTR:
      hr = ToText(s, flags, &out->bstrVal);
      break;
    default:  // VT_CY, VT_DECIMAL, VT_ERROR, VT_RECORD, VT_VARIANT
      hr = DISP_E_TYPEMISMATCH;
      break;
  }
  if (FAILED(hr)) {
    VariantInit(out);
    return hr;
  }
  out->vt = vt;
  return S_OK;
}

// Copies src into out, which holds nothing yet. On failure out is VT_EMPTY.
HRESULT CopyInto(VARIANT* out, const VARIANT* src) {
  *out = *src;
  const VARTYPE vt = src->vt;
  if (vt & VT_BYREF) return S_OK;  // the reference itself is copied
  if (vt & VT_ARRAY) {
    if (src->parray == nullptr) return S_OK;
    // Drops the source's pointer taken over by the bitwise copy, so out does not share the array
    // while it is being copied.
    out->parray = nullptr;
    HRESULT hr = SafeArrayCopy(src->parray, &out->parray);
    if (FAILED(hr)) VariantInit(out);
    return hr;
  }
  switch (vt) {
    case VT_BSTR:
      if (src->bstrVal != nullptr) {
        // Copying by byte length keeps embedded nulls and an odd trailing byte.
        out->bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal), SysStringByteLen(src->bstrVal));
        if (out->bstrVal == nullptr) {
          VariantInit(out);
          return E_OUTOFMEMORY;
        }
      }
      return S_OK;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      // Interfaces are shared, not duplicated; the added reference pays for the second holder's
      // later Release.
      if (src->punkVal != nullptr) src->punkVal->AddRef();
      return S_OK;
    case VT_RECORD: {
      IRecordInfo* info = src->pRecInfo;
      if (info == nullptr) {
        if (src->pvRecord == nullptr) return S_OK;
        // Record data without its IRecordInfo can be neither copied nor destroyed, so it is
        // refused. VariantInit only resets out and leaves the source's record alone.
        VariantInit(out);
        return E_INVALIDARG;
      }
      if (src->pvRecord != nullptr) {
        void* record = info->RecordCreate();
        if (record == nullptr) {
          VariantInit(out);
          return E_OUTOFMEMORY;
        }
        HRESULT hr = info->RecordCopy(src->pvRecord, record);
        if (FAILED(hr)) {
          info->RecordDestroy(record);
          VariantInit(out);
          return hr;
        }
        out->pvRecord = record;
      }
      // The reference is added last, so the failure paths above have only the new record to
      // destroy.
      info->AddRef();
      return S_OK;
    }
    default:
      if (com::detail::IsPlainVariantType(vt)) return S_OK;
      VariantInit(out);
      return DISP_E_BADVARTYPE;
  }
}

// VarCmp of two texts: case-insensitive first; without NORM_IGNORECASE,
// texts differing only in case order lower case first.
HRESULT CompareText(std::wstring_view a, std::wstring_view b, ULONG flags) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t k = 0; k < n; ++k) {
    auto ca = std::towlower(static_cast<wint_t>(a[k]));
    auto cb = std::towlower(static_cast<wint_t>(b[k]));
    // The first difference after folding to lower case decides, so "apple" is less than "Banana"
    // although 'B' has the smaller character code.
    if (ca != cb) return ca < cb ? VARCMP_LT : VARCMP_GT;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? VARCMP_LT : VARCMP_GT;
  if (flags & NORM_IGNORECASE) return VARCMP_EQ;
  for (std::size_t k = 0; k < n; ++k) {
    if (a[k] != b[k]) {
      bool aLower = std::iswlower(static_cast<wint_t>(a[k])) != 0;
      // Reached only for texts equal apart from case: "abc" against "ABC" gives VARCMP_LT, and
      // swapping the arguments gives VARCMP_GT.
      return aLower ? VARCMP_LT : VARCMP_GT;
    }
  }
  return VARCMP_EQ;
}

}  // namespace

namespace com::detail {

// A by-reference variant owns nothing, so its target is left alone and only the variant is reset.
// On an error return the variant keeps its type and content, so the caller still owns them.
HRESULT ClearVariant(VARIANT* v) {
  if (v == nullptr) return E_INVALIDARG;
  const VARTYPE vt = v->vt;
  if (!(vt & VT_BYREF)) {
    if (vt & VT_ARRAY) {
      if (v->parray != nullptr) {
        HRESULT hr = SafeArrayDestroy(v->parray);
        if (FAILED(hr)) return hr;  // a locked array stays with its variant
      }
    } else {
      switch (vt) {
        case VT_BSTR:
          SysFreeString(v->bstrVal);
          break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
          if (v->punkVal != nullptr) v->punkVal->Release();
          break;
        case VT_RECORD:
          if (v->pRecInfo != nullptr) {
            // The record goes first, because destroying it needs the IRecordInfo that the next
            // line may release for good.
            if (v->pvRecord != nullptr) v->pRecInfo->RecordDestroy(v->pvRecord);
            v->pRecInfo->Release();
          }
          break;
        default:
          if (!com::detail::IsPlainVariantType(vt)) return DISP_E_BADVARTYPE;
          break;
      }
    }
  }
  VariantInit(v);
  return S_OK;
}

HRESULT CopyVariant(VARIANT* dest, const VARIANT* src) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  // Without this, copying a variant onto itself would needlessly duplicate its content and free
  // the old one.
  if (dest == src) return S_OK;
  VARIANT copy;
  VariantInit(&copy);
  // Copied before dest is cleared, because src may refer to data that dest owns, such as an
  // element of its array.
  HRESULT hr = CopyInto(&copy, src);
  if (FAILED(hr)) return hr;
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    // dest could not be cleared, for instance because its array is locked, so the new copy has no
    // owner and must be freed here.
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

}  // namespace com::detail

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
  return VariantChangeTypeEx(dest, src, LOCALE_USER_DEFAULT, flags, vt);
}

// dest and src may be the same variant, as in Variant::ChangeType, because the result is complete
// before dest is cleared. The final bitwise assignment moves ownership out of result, which must
// not be cleared afterwards.
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID /*lcid*/, USHORT flags, VARTYPE vt) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = Convert(src, vt, flags, &result);
  if (FAILED(hr)) return hr;  // dest keeps what it held
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *dest = result;
  return S_OK;
}

HRESULT VarCmp(const VARIANT* left, const VARIANT* right, LCID /*lcid*/, ULONG flags) {
  if (left == nullptr || right == nullptr) return E_INVALIDARG;
  Scalar a, b;
  if (!ReadVariant(left, &a) || !ReadVariant(right, &b)) return E_INVALIDARG;
  using K = Scalar::Kind;
  if (a.kind == K::Other || b.kind == K::Other) return DISP_E_TYPEMISMATCH;
  // Follows the Other check, so Null against an array is a type mismatch and not VARCMP_NULL.
  if (a.kind == K::Null || b.kind == K::Null) return VARCMP_NULL;

  const bool aText = a.kind == K::Text;
  const bool bText = b.kind == K::Text;
  if (aText || bText) {
    // Empty compares as the empty text; a number is less than any text.
    if ((aText || a.kind == K::Empty) && (bText || b.kind == K::Empty))
      return CompareText(a.TextView(), b.TextView(), flags);
    // The text is not parsed as a number: 5 against "3" gives VARCMP_LT.
    return aText ? VARCMP_GT : VARCMP_LT;
  }
  // Integers are compared exactly, without a detour through double: 2^53 + 1 is greater than 2^53,
  // and UINT64_MAX is greater than -1.
  if (a.IsInteger() && b.IsInteger()) {
    const Int128 x = a.AsInteger();
    const Int128 y = b.AsInteger();
    return x < y ? VARCMP_LT : (x == y ? VARCMP_EQ : VARCMP_GT);
  }
  const double x = a.AsDouble();
  const double y = b.AsDouble();
  if (x < y) return VARCMP_LT;
  if (x == y) return VARCMP_EQ;
  return VARCMP_GT;  // also when either is NaN
}

namespace com {

wchar_t DecimalSeparatorOfLocale() {
  // The locale the environment names for numbers (LC_ALL, LC_NUMERIC, LANG),
  // as setlocale(LC_NUMERIC, "") would take it, without changing the C
  // library's own number formatting.
  locale_t numeric = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (numeric == static_cast<locale_t>(nullptr)) return L'.';
  const char* radix = ::nl_langinfo_l(RADIXCHAR, numeric);
  // The string belongs to the locale object, so it is copied before freelocale.
  const std::wstring text = radix != nullptr ? platform::Widen(radix) : std::wstring();
  ::freelocale(numeric);
  // A separator of several characters, or none, does not fit the single wchar_t used here and
  // falls back to '.'.
  return text.size() == 1 ? text[0] : L'.';
}

wchar_t GetDecimalSeparator() {
  wchar_t separator = g_decimalSeparator.load(std::memory_order_relaxed);
  if (separator != 0) return separator;
  wchar_t expected = 0;
  separator = DecimalSeparatorOfLocale();
  // If another thread stored a separator in the meantime, the exchange fails and leaves that value
  // in expected, so an explicit SetDecimalSeparator is not overwritten by the locale's. Relaxed
  // order is enough because no other data depends on this value.
  return g_decimalSeparator.compare_exchange_strong(expected, separator, std::memory_order_relaxed) ? separator
                                                                                                    : expected;
}

// Takes effect for the whole process, in parsing and formatting. Storing 0 makes the next
// GetDecimalSeparator read the locale again.
void SetDecimalSeparator(wchar_t separator) { g_decimalSeparator.store(separator, std::memory_order_relaxed); }

// Overwrites v_ without clearing it, so v_ must own nothing when this is called. A failed copy
// throws ComError.
void Variant::CopyOwned(const VARIANT& v) {
  VariantInit(&v_);
  // The description is made only for a failure: most copies succeed.
  if (const HRESULT hr = VariantCopy(&v_, &v); FAILED(hr)) ThrowIfFailed(hr, L"VARIANT copy failed");
}

Variant& Variant::operator=(const Variant& o) {
  if (this != &o) {
    // The copy may throw, and it does so before *this is touched, so the old value survives a
    // failure.
    Variant copy(o);
    *this = std::move(copy);
  }
  return *this;
}

namespace {

// The size of T must be the storage size of vt, since the bytes go into the union unchecked.
// Whatever value owns passes to the returned Variant.
template <class T>
Variant Make(VARTYPE vt, T value) {
  VARIANT v;
  VariantInit(&v);
  std::memcpy(&v.llVal, &value, sizeof(T));
  v.vt = vt;
  return Variant::Attach(&v);
}

}  // namespace

// The explicit template argument fixes the width at that of VARIANT_BOOL, whatever type the
// constants have.
Variant Variant::Bool(bool b) { return Make<VARIANT_BOOL>(VT_BOOL, b ? VARIANT_TRUE : VARIANT_FALSE); }
Variant Variant::I1(signed char x) { return Make(VT_I1, x); }
Variant Variant::I2(SHORT x) { return Make(VT_I2, x); }
Variant Variant::I4(LONG x) { return Make(VT_I4, x); }
Variant Variant::I8(LONGLONG x) { return Make(VT_I8, x); }
Variant Variant::Int(INT x) { return Make(VT_INT, x); }
Variant Variant::UI1(BYTE x) { return Make(VT_UI1, x); }
Variant Variant::UI2(USHORT x) { return Make(VT_UI2, x); }
Variant Variant::UI4(ULONG x) { return Make(VT_UI4, x); }
Variant Variant::UI8(ULONGLONG x) { return Make(VT_UI8, x); }
Variant Variant::Uint(UINT x) { return Make(VT_UINT, x); }
Variant Variant::R4(float x) { return Make(VT_R4, x); }
Variant Variant::R8(double x) { return Make(VT_R8, x); }
Variant Variant::Date(DATE x) { return Make(VT_DATE, x); }

// The new BSTR belongs to the returned Variant; the characters of s are not referred to
// afterwards.
Variant Variant::Str(std::wstring_view s) { return Make<BSTR>(VT_BSTR, AllocBstr(s)); }

// Differs from Str(L"") only in the null pointer; comparisons and conversions read both as the
// empty text.
Variant Variant::NullBstr() { return Make<BSTR>(VT_BSTR, nullptr); }

Variant Variant::Null() {
  Variant v;
  v.v_.vt = VT_NULL;
  return v;
}

Variant Variant::Unknown(IUnknown* p) {
  // Attach takes ownership without adding a reference, so the Variant's own one is added here and
  // the caller keeps theirs.
  if (p != nullptr) p->AddRef();
  return Make<IUnknown*>(VT_UNKNOWN, p);
}

Variant Variant::Attach(VARIANT* v) {
  Variant r;
  if (v != nullptr) {
    r.v_ = *v;
    // Resetting the source leaves a single owner, so clearing it later does not free the content
    // twice. A null v gives an empty Variant.
    VariantInit(v);
  }
  return r;
}

// The caller takes over the content and must release it with VariantClear; this Variant is left
// empty.
VARIANT Variant::Detach() {
  VARIANT out = v_;
  VariantInit(&v_);
  return out;
}

// Converts in place; on failure the old value and type remain.
HRESULT Variant::ChangeType(VARTYPE vt) { return VariantChangeType(&v_, &v_, 0, vt); }

}  // namespace com
