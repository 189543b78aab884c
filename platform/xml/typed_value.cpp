// Conversions between node text and typed values for the DOM's data types.
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <cstdio>
#include <limits>

#include "platform/com/oledate.h"
#include "platform/com/safearray.h"
#include "platform/xml/dom_internal.h"

namespace xml::detail {
namespace {

enum class Kind { String, BinHex, BinBase64, Boolean, Int, Real4, Real8, Date, DateTime, Time };

// One row per data type name: kind picks the parser and formatter, vt picks the integer variant
// that MakeInt builds, and min and max are the inclusive bounds of the integer types.
struct TypeInfo {
  std::wstring_view name;
  Kind kind;
  VARTYPE vt;
  long double min;
  long double max;
};

// Filler for rows whose bounds go unread: the Int branches alone look at min and max, so zero here
// does not mean a range of zero to zero.
constexpr long double kNoLimit = 0;

// Names are matched exactly, case included. A Kind::String row converts just as an unknown name
// does; listing it matters for IsKnownDataType. A new Int row needs real bounds and a vt that
// MakeInt handles.
const TypeInfo kTypes[] = {
    {L"string", Kind::String, VT_BSTR, kNoLimit, kNoLimit},
    {L"bin.hex", Kind::BinHex, VT_ARRAY | VT_UI1, kNoLimit, kNoLimit},
    {L"bin.base64", Kind::BinBase64, VT_ARRAY | VT_UI1, kNoLimit, kNoLimit},
    {L"boolean", Kind::Boolean, VT_BOOL, kNoLimit, kNoLimit},
    {L"i1", Kind::Int, VT_I1, -128.0L, 127.0L},
    {L"i2", Kind::Int, VT_I2, -32768.0L, 32767.0L},
    {L"i4", Kind::Int, VT_I4, -2147483648.0L, 2147483647.0L},
    {L"int", Kind::Int, VT_I4, -2147483648.0L, 2147483647.0L},
    {L"i8", Kind::Int, VT_I8, -9223372036854775808.0L, 9223372036854775807.0L},
    {L"ui1", Kind::Int, VT_UI1, 0.0L, 255.0L},
    {L"ui2", Kind::Int, VT_UI2, 0.0L, 65535.0L},
    {L"ui4", Kind::Int, VT_UI4, 0.0L, 4294967295.0L},
    {L"ui8", Kind::Int, VT_UI8, 0.0L, 18446744073709551615.0L},
    {L"r4", Kind::Real4, VT_R4, kNoLimit, kNoLimit},
    {L"float", Kind::Real8, VT_R8, kNoLimit, kNoLimit},
    {L"r8", Kind::Real8, VT_R8, kNoLimit, kNoLimit},
    {L"number", Kind::Real8, VT_R8, kNoLimit, kNoLimit},
    {L"fixed.14.4", Kind::Real8, VT_R8, kNoLimit, kNoLimit},
    {L"date", Kind::Date, VT_DATE, kNoLimit, kNoLimit},
    {L"dateTime", Kind::DateTime, VT_DATE, kNoLimit, kNoLimit},
    {L"dateTime.tz", Kind::DateTime, VT_DATE, kNoLimit, kNoLimit},
    {L"time", Kind::Time, VT_DATE, kNoLimit, kNoLimit},
    {L"time.tz", Kind::Time, VT_DATE, kNoLimit, kNoLimit},
    // Text-valued types.
    {L"char", Kind::String, VT_BSTR, kNoLimit, kNoLimit},
    {L"uri", Kind::String, VT_BSTR, kNoLimit, kNoLimit},
    {L"uuid", Kind::String, VT_BSTR, kNoLimit, kNoLimit},
    {L"id", Kind::String, VT_BSTR, kNoLimit, kNoLimit},
    {L"idref", Kind::String, VT_BSTR, kNoLimit, kNoLimit},
    {L"idrefs", Kind::String, VT_BSTR, kNoLimit, kNoLimit},
    {L"nmtoken", Kind::String, VT_BSTR, kNoLimit, kNoLimit},
    {L"nmtokens", Kind::String, VT_BSTR, kNoLimit, kNoLimit},
    {L"enumeration", Kind::String, VT_BSTR, kNoLimit, kNoLimit},
};

const TypeInfo* Find(std::wstring_view name) {
  for (const auto& t : kTypes) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

// Strips XML's four whitespace characters from both ends. The result is a view into the caller's
// text and must not outlive it.
std::wstring_view Trim(std::wstring_view s) {
  while (!s.empty() && (s.front() == L' ' || s.front() == L'\t' || s.front() == L'\r' || s.front() == L'\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == L' ' || s.back() == L'\t' || s.back() == L'\r' || s.back() == L'\n')) s.remove_suffix(1);
  return s;
}

// Copies to narrow characters for the parsers that need them. On failure out holds the characters
// before the offending one, so use it after a true result alone.
bool Ascii(std::wstring_view s, std::string* out) {
  out->clear();
  for (wchar_t c : s) {
    // wchar_t is signed on some platforms, hence the test below zero.
    if (c < 0 || c > 127) return false;
    out->push_back(static_cast<char>(c));
  }
  return true;
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Takes two digits per byte, so "1f" gives 1 * 16 + 15 = 31. Whitespace is not skipped, which is
// why TextToTyped trims first; empty text gives no bytes and succeeds.
bool ParseHex(std::wstring_view s, std::vector<BYTE>* out) {
  if (s.size() % 2 != 0) return false;
  out->clear();
  for (std::size_t i = 0; i < s.size(); i += 2) {
    int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<BYTE>(hi * 16 + lo));
  }
  return true;
}

// A character's position in this string is its 6-bit value, for decoding and encoding alike.
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Shifts 6 bits per character into acc and takes a byte out whenever 8 are waiting. "QUI=" brings
// in 16, 20 and 8: after two characters 1044 >> 4 gives 65, after three 66824 >> 2 masked to 8
// bits gives 66.
bool ParseBase64(std::wstring_view s, std::vector<BYTE>* out) {
  out->clear();
  std::uint32_t acc = 0;
  int bits = 0, pad = 0;
  for (wchar_t c : s) {
    if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') continue;
    if (c == L'=') {
      ++pad;
      continue;
    }
    // Padding may be followed by more padding or whitespace, but not by data.
    if (pad) return false;
    // strchr also matches the terminating NUL, so a zero character must be kept out of the search.
    const char* p = (c > 0 && c < 128) ? std::strchr(kB64, static_cast<char>(c)) : nullptr;
    if (!p || !*p) return false;
    acc = (acc << 6) | static_cast<std::uint32_t>(p - kB64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // Bits already written stay in acc above the waiting ones; the mask drops them, and later
      // shifts push them off the top.
      out->push_back(static_cast<BYTE>((acc >> bits) & 0xFF));
    }
  }
  return pad <= 2;
}

// Packs up to three bytes into 24 bits and writes them as four characters, with "=" where a byte
// is absent. Bytes 65 and 66 make 0x414200, whose 6-bit groups 16, 20 and 8 give "QUI=".
std::wstring FormatBase64(const std::vector<BYTE>& data) {
  std::wstring r;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    std::uint32_t v = static_cast<std::uint32_t>(data[i]) << 16;
    if (i + 1 < data.size()) v |= static_cast<std::uint32_t>(data[i + 1]) << 8;
    if (i + 2 < data.size()) v |= data[i + 2];
    r += static_cast<wchar_t>(kB64[(v >> 18) & 63]);
    r += static_cast<wchar_t>(kB64[(v >> 12) & 63]);
    r += i + 1 < data.size() ? static_cast<wchar_t>(kB64[(v >> 6) & 63]) : L'=';
    r += i + 2 < data.size() ? static_cast<wchar_t>(kB64[v & 63]) : L'=';
  }
  return r;
}

// Reads a whole string as a number, with "." as the decimal point whatever the locale. Blank text,
// trailing characters and values outside double's range fail.
bool ParseNumber(std::wstring_view s, long double* out) {
  std::string a;
  if (!Ascii(Trim(s), &a) || a.empty()) return false;
  // from_chars does not accept a leading plus sign.
  if (a[0] == '+') a.erase(0, 1);
  double d = 0;
  auto [p, ec] = std::from_chars(a.data(), a.data() + a.size(), d);
  if (ec != std::errc() || p != a.data() + a.size()) return false;
  *out = d;
  // Integers beyond double precision: read exactly.
  if (a.find_first_of(".eE") == std::string::npos) {
    // Where long double is wider than double this keeps 9007199254740993, which the double above
    // rounds to 9007199254740992. Signed and unsigned parses are split so that both the negative
    // range and the upper half of ui8 are covered. If the digits do not fit 64 bits, the double
    // stays.
    if (a[0] == '-') {
      long long v = 0;
      auto [q, e2] = std::from_chars(a.data(), a.data() + a.size(), v);
      if (e2 == std::errc() && q == a.data() + a.size()) *out = static_cast<long double>(v);
    } else {
      unsigned long long v = 0;
      auto [q, e2] = std::from_chars(a.data(), a.data() + a.size(), v);
      if (e2 == std::errc() && q == a.data() + a.size()) *out = static_cast<long double>(v);
    }
  }
  return true;
}

// "YYYY-MM-DD", "YYYY-MM-DDThh:mm:ss[.fff][Z|+hh:mm]", "hh:mm:ss[.fff]" (zones are ignored).
bool ParseIsoDate(std::wstring_view text, Kind kind, DATE* out) {
  std::string a;
  if (!Ascii(Trim(text), &a)) return false;
  com::DateParts parts;
  int consumed = 0;
  std::size_t pos = 0;
  bool haveDate = false;
  // A time type may also carry a full date, recognised by a dash at index 4. In "10:20:30-05:00"
  // the first dash is at index 8, so that text is read as a time.
  if (kind != Kind::Time || a.find('-') == 4) {
    // The consumed count enforces fixed widths: "2024-1-5" scans as three numbers but covers 8
    // characters, not 10, and is refused.
    if (std::sscanf(a.c_str(), "%4d-%2d-%2d%n", &parts.year, &parts.month, &parts.day, &consumed) != 3 || consumed != 10) {
      return false;
    }
    pos = 10;
    haveDate = true;
    // The time part may be absent after the date. When it is present, a "T" must come before it.
    if (pos < a.size() && a[pos] == 'T') ++pos;
    else if (pos < a.size() && kind == Kind::Date) {
      // A zone after a date: ignored.
      if (a[pos] != 'Z' && a[pos] != '+' && a[pos] != '-') return false;
      pos = a.size();
    }
  }
  double fraction = 0;
  if (pos < a.size()) {
    if (std::sscanf(a.c_str() + pos, "%2d:%2d:%2d%n", &parts.hour, &parts.minute, &parts.second, &consumed) != 3 ||
        consumed != 8) {
      return false;
    }
    pos += 8;
    if (pos < a.size() && a[pos] == '.') {
      std::size_t start = pos;
      ++pos;
      while (pos < a.size() && a[pos] >= '0' && a[pos] <= '9') ++pos;
      fraction = std::atof(a.substr(start, pos - start).c_str());
    }
    if (pos < a.size() && (a[pos] == 'Z' || a[pos] == '+' || a[pos] == '-')) pos = a.size();
    if (pos != a.size()) return false;
    // Two digits can reach 99, so the upper limits are checked here; a leap second such as
    // 23:59:60 is refused.
    if (parts.hour > 23 || parts.minute > 59 || parts.second > 59) return false;
  } else if (!haveDate) {
    return false;
  }
  // 1899-12-30 is day zero of an automation date, so a bare time becomes just the day fraction:
  // 06:00:00 is 0.25.
  if (!haveDate) parts.year = 1899, parts.month = 12, parts.day = 30;
  auto date = com::MakeDate(parts);
  if (!date) return false;
  // Seconds become a fraction of a day. In a negative automation date the time part still counts
  // away from zero: -1.25 is 06:00 on 1899-12-29, so a later moment that day needs a subtraction.
  double frac = fraction / 86400.0;
  *out = *date >= 0 ? *date + frac : *date - frac;
  return true;
}

// Writes whole seconds and no zone, so a fraction or zone in the source text does not survive a
// round trip. A date that cannot be split gives an empty string, which the date branch of
// TypedToText reports as overflow.
std::wstring FormatIsoDate(DATE value, Kind kind) {
  auto parts = com::SplitDate(value);
  if (!parts) return {};
  wchar_t buf[64];
  if (kind == Kind::Date) {
    std::swprintf(buf, 64, L"%04d-%02d-%02d", parts->year, parts->month, parts->day);
  } else if (kind == Kind::Time) {
    std::swprintf(buf, 64, L"%02d:%02d:%02d", parts->hour, parts->minute, parts->second);
  } else {
    std::swprintf(buf, 64, L"%04d-%02d-%02dT%02d:%02d:%02d", parts->year, parts->month, parts->day, parts->hour,
                  parts->minute, parts->second);
  }
  return buf;
}

std::wstring FormatReal(double d) {
  char buf[64];
  // Gives the shortest digits that read back as the same double, independent of locale. to_chars
  // writes no terminator, so the end pointer p sets the length.
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
  if (ec != std::errc()) return L"0";
  return std::wstring(buf, p);
}

// The numeric value of an automation value, if it has one.
bool NumberOf(const VARIANT& v, long double* out) {
  switch (v.vt) {
    case VT_I1: *out = v.cVal; return true;
    case VT_I2: *out = v.iVal; return true;
    case VT_I4: *out = v.lVal; return true;
    case VT_INT: *out = v.intVal; return true;
    case VT_I8: *out = static_cast<long double>(v.llVal); return true;
    case VT_UI1: *out = v.bVal; return true;
    case VT_UI2: *out = v.uiVal; return true;
    case VT_UI4: *out = v.ulVal; return true;
    case VT_UINT: *out = v.uintVal; return true;
    case VT_UI8: *out = static_cast<long double>(v.ullVal); return true;
    case VT_R4: *out = v.fltVal; return true;
    case VT_R8: *out = v.dblVal; return true;
    case VT_DATE: *out = v.date; return true;
    // Automation's true is -1, not 1. A true value written as i4 therefore becomes "-1", and as
    // ui1 it is out of range.
    case VT_BOOL: *out = v.boolVal ? -1 : 0; return true;
    default: return false;
  }
}

// Accepts a byte array held directly or by reference. A null array counts as zero bytes and
// succeeds; other variant types fail.
bool BytesOf(const VARIANT& v, std::vector<BYTE>* out) {
  SAFEARRAY* array = nullptr;
  if (v.vt == (VT_ARRAY | VT_UI1)) array = v.parray;
  else if (v.vt == (VT_BYREF | VT_ARRAY | VT_UI1) && v.byref) array = *static_cast<SAFEARRAY**>(v.byref);
  else return false;
  out->clear();
  if (!array) return true;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) return false;
  const auto* bytes = static_cast<const BYTE*>(data);
  out->assign(bytes, bytes + array->rgsabound[0].cElements);
  SafeArrayUnaccessData(array);
  return true;
}

// No bytes still produce an array, of length zero, not a null one.
HRESULT MakeByteArray(const std::vector<BYTE>& bytes, com::Variant* out) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  if (!array) return E_OUTOFMEMORY;
  if (!bytes.empty()) {
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
      // No variant holds the array yet, so this path has to destroy it.
      SafeArrayDestroy(array);
      return E_FAIL;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    SafeArrayUnaccessData(array);
  }
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = array;
  *out = com::Variant::Attach(&v);
  return S_OK;
}

// Expects a whole number, which TextToTyped has checked. The range test must come before the
// casts, since converting an out-of-range floating value to an integer is undefined.
HRESULT MakeInt(const TypeInfo& t, long double value, com::Variant* out) {
  if (value < t.min || value > t.max) return DISP_E_OVERFLOW;
  switch (t.vt) {
    case VT_I1: *out = com::Variant::I1(static_cast<signed char>(value)); break;
    case VT_I2: *out = com::Variant::I2(static_cast<SHORT>(value)); break;
    case VT_I4: *out = com::Variant::I4(static_cast<LONG>(value)); break;
    case VT_I8: *out = com::Variant::I8(static_cast<LONGLONG>(value)); break;
    case VT_UI1: *out = com::Variant::UI1(static_cast<BYTE>(value)); break;
    case VT_UI2: *out = com::Variant::UI2(static_cast<USHORT>(value)); break;
    case VT_UI4: *out = com::Variant::UI4(static_cast<ULONG>(value)); break;
    case VT_UI8: *out = com::Variant::UI8(static_cast<ULONGLONG>(value)); break;
    default: return E_FAIL;
  }
  return S_OK;
}

}  // namespace

bool IsKnownDataType(std::wstring_view type) { return Find(type) != nullptr; }

// Looks the name up, parses by its kind and builds the matching variant. Unknown and string types
// take the text untrimmed and succeed. Text that does not parse gives XML_E_BAD_TYPED_VALUE.
HRESULT TextToTyped(std::wstring_view type, std::wstring_view text, com::Variant* out) {
  const TypeInfo* t = Find(type);
  if (!t || t->kind == Kind::String) {
    *out = com::Variant::Str(text);
    return S_OK;
  }
  switch (t->kind) {
    case Kind::BinHex:
    case Kind::BinBase64: {
      std::vector<BYTE> bytes;
      // ParseBase64 skips whitespace itself, so its text needs no trimming.
      bool ok = t->kind == Kind::BinHex ? ParseHex(Trim(text), &bytes) : ParseBase64(text, &bytes);
      if (!ok) return XML_E_BAD_TYPED_VALUE;
      return MakeByteArray(bytes, out);
    }
    case Kind::Boolean: {
      std::wstring v(Trim(text));
      // Lowercasing makes the words case-insensitive, so "TRUE" is accepted as well as "true".
      for (auto& c : v) c = static_cast<wchar_t>(std::towlower(c));
      if (v == L"1" || v == L"true") *out = com::Variant::Bool(true);
      else if (v == L"0" || v == L"false") *out = com::Variant::Bool(false);
      else return XML_E_BAD_TYPED_VALUE;
      return S_OK;
    }
    case Kind::Int: {
      long double value = 0;
      // The value must be whole, not the spelling: "3.0" and "1e2" pass as 3 and 100, while "2.5"
      // is refused. TypedToText rounds instead.
      if (!ParseNumber(text, &value) || value != std::floor(value)) return XML_E_BAD_TYPED_VALUE;
      // A well-formed number outside the type's range, such as "300" for ui1, returns
      // DISP_E_OVERFLOW and not the bad-value code.
      return MakeInt(*t, value, out);
    }
    case Kind::Real4:
    case Kind::Real8: {
      long double value = 0;
      if (!ParseNumber(text, &value)) return XML_E_BAD_TYPED_VALUE;
      if (t->kind == Kind::Real4) *out = com::Variant::R4(static_cast<float>(value));
      else *out = com::Variant::R8(static_cast<double>(value));
      return S_OK;
    }
    case Kind::Date:
    case Kind::DateTime:
    case Kind::Time: {
      DATE d = 0;
      if (!ParseIsoDate(text, t->kind, &d)) return XML_E_BAD_TYPED_VALUE;
      *out = com::Variant::Date(d);
      return S_OK;
    }
    default: break;
  }
  *out = com::Variant::Str(text);
  return S_OK;
}

// Formats by the declared type, not by the variant's own: a VT_I4 of 5 becomes "1" as boolean, "5"
// as r8, and a date as dateTime.
HRESULT TypedToText(std::wstring_view type, const VARIANT& value, std::wstring* out) {
  const TypeInfo* t = Find(type);
  const VARIANT* v = &value;
  // Unwraps one level, the form in which scripts often pass variables. Scalars held by reference
  // are not unwrapped and end as a type mismatch.
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  if (v->vt == VT_BSTR) {
    std::wstring text = com::BstrToWString(v->bstrVal);
    if (!t || t->kind == Kind::String) {
      *out = text;
      return S_OK;
    }
    // Parse by the type, then write the type's own form.
    com::Variant typed;
    HRESULT hr = TextToTyped(type, text, &typed);
    if (FAILED(hr)) return hr;
    // This recurses once at most, because for a non-string kind TextToTyped does not return a
    // BSTR. As boolean, "TRUE" becomes a VT_BOOL and then "1"; as i4, " +7 " becomes "7".
    return TypedToText(type, typed.raw(), out);
  }
  Kind kind = t ? t->kind : Kind::String;
  switch (kind) {
    case Kind::BinHex:
    case Kind::BinBase64: {
      std::vector<BYTE> bytes;
      if (!BytesOf(*v, &bytes)) return DISP_E_TYPEMISMATCH;
      if (kind == Kind::BinBase64) {
        *out = FormatBase64(bytes);
        return S_OK;
      }
      static const wchar_t kHex[] = L"0123456789abcdef";
      out->clear();
      for (BYTE b : bytes) {
        out->push_back(kHex[b >> 4]);
        out->push_back(kHex[b & 15]);
      }
      return S_OK;
    }
    case Kind::Boolean: {
      long double n = 0;
      // Any numeric variant will do, dates included; nonzero is true.
      if (!NumberOf(*v, &n)) return DISP_E_TYPEMISMATCH;
      *out = n != 0 ? L"1" : L"0";
      return S_OK;
    }
    case Kind::Int: {
      long double n = 0;
      // NumberOf would give a date's day count, so dates are turned away explicitly.
      if (!NumberOf(*v, &n) || v->vt == VT_DATE) return DISP_E_TYPEMISMATCH;
      n = std::nearbyint(n);  // halves to even, as automation conversions round
      // Tested after rounding, so 127.5 as i1 rounds to 128 and overflows, while -128.5 rounds to
      // -128 and fits.
      if (n < t->min || n > t->max) return DISP_E_OVERFLOW;
      // Two casts are needed because the upper half of ui8 does not fit in long long and negative
      // values do not fit in unsigned.
      if (n < 0) *out = std::to_wstring(static_cast<long long>(n));
      else *out = std::to_wstring(static_cast<unsigned long long>(n));
      return S_OK;
    }
    case Kind::Real4:
    case Kind::Real8: {
      long double n = 0;
      if (!NumberOf(*v, &n) || v->vt == VT_DATE) return DISP_E_TYPEMISMATCH;
      *out = kind == Kind::Real4 ? FormatReal(static_cast<float>(n)) : FormatReal(static_cast<double>(n));
      return S_OK;
    }
    case Kind::Date:
    case Kind::DateTime:
    case Kind::Time: {
      if (v->vt != VT_DATE) {
        long double n = 0;
        // A plain number is taken as an automation day count: 1.5 as dateTime gives
        // "1899-12-31T12:00:00".
        if (!NumberOf(*v, &n)) return DISP_E_TYPEMISMATCH;
        *out = FormatIsoDate(static_cast<DATE>(n), kind);
      } else {
        *out = FormatIsoDate(v->date, kind);
      }
      return out->empty() ? DISP_E_OVERFLOW : S_OK;
    }
    case Kind::String:
    default: {
      // Untyped: the value's plain text (numbers with "." whatever the locale).
      long double n = 0;
      // Booleans, dates and reals must be handled before the NumberOf test, which accepts them too
      // and would print them as whole numbers. A boolean gives "True" or "False" here, unlike the
      // "1" or "0" of the boolean type. Byte arrays are written as hex by a second call.
      if (v->vt == VT_EMPTY || v->vt == VT_NULL) *out = L"";
      else if (v->vt == VT_BOOL) *out = v->boolVal ? L"True" : L"False";
      else if (v->vt == VT_DATE) *out = FormatIsoDate(v->date, Kind::DateTime);
      else if (v->vt == VT_R4) *out = FormatReal(v->fltVal);
      else if (v->vt == VT_R8) *out = FormatReal(v->dblVal);
      else if (NumberOf(*v, &n)) *out = n < 0 ? std::to_wstring(static_cast<long long>(n)) : std::to_wstring(static_cast<unsigned long long>(n));
      else if ((v->vt & VT_ARRAY) && (v->vt & VT_TYPEMASK) == VT_UI1) return TypedToText(L"bin.hex", *v, out);
      else return DISP_E_TYPEMISMATCH;
      return S_OK;
    }
  }
}

}  // namespace xml::detail
