// VARIANT and the OLE Automation value rules (copy, clear, type change, compare).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using DATE = double;  // days since 1899-12-30, fraction = time of day
using LCID = std::uint32_t;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_RECORD = 36,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct IDispatch;
struct IRecordInfo;
struct SAFEARRAY;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    char cVal;
    USHORT uiVal;
    ULONG ulVal;
    ULONGLONG ullVal;
    INT intVal;
    UINT uintVal;
    VARIANT* pvarVal;
    void* byref;
    struct {
      void* pvRecord;
      IRecordInfo* pRecInfo;
    };
  };
};
using VARIANTARG = VARIANT;

namespace com::detail {

// Types whose value is plain data: copying the bits copies the value, and
// clearing frees nothing. One bit per type below 32 (VT_EMPTY .. VT_DATE,
// VT_ERROR, VT_BOOL, VT_DECIMAL, VT_I1 .. VT_UINT); arrays and references
// are never plain.
inline constexpr std::uint32_t kPlainVariantTypes =
    (1u << VT_EMPTY) | (1u << VT_NULL) | (1u << VT_I2) | (1u << VT_I4) | (1u << VT_R4) | (1u << VT_R8) |
    (1u << VT_CY) | (1u << VT_DATE) | (1u << VT_ERROR) | (1u << VT_BOOL) | (1u << VT_DECIMAL) | (1u << VT_I1) |
    (1u << VT_UI1) | (1u << VT_UI2) | (1u << VT_UI4) | (1u << VT_I8) | (1u << VT_UI8) | (1u << VT_INT) |
    (1u << VT_UINT);

constexpr bool IsPlainVariantType(VARTYPE vt) { return vt < 32 && ((kPlainVariantTypes >> vt) & 1u) != 0; }

// The general cases of VariantClear and VariantCopy (owned values, arrays,
// references, invalid types and arguments).
HRESULT ClearVariant(VARIANT* v);
HRESULT CopyVariant(VARIANT* dest, const VARIANT* src);

}  // namespace com::detail

// The common cases (plain values) are handled here, in line: most variants
// that are made, copied and cleared hold numbers.
inline void VariantInit(VARIANT* v) {
  if (v == nullptr) return;
  std::memset(static_cast<void*>(v), 0, sizeof(VARIANT));  // VT_EMPTY
}
// Frees what the variant owns (BSTR, interface reference, array, record) and sets VT_EMPTY.
inline HRESULT VariantClear(VARIANT* v) {
  if (v == nullptr || !com::detail::IsPlainVariantType(v->vt)) return com::detail::ClearVariant(v);
  VariantInit(v);
  return S_OK;
}
// Deep copy: clears dest first; BSTRs and arrays are duplicated, interfaces AddRef'd.
inline HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (dest == nullptr || src == nullptr || dest == src || !com::detail::IsPlainVariantType(src->vt) ||
      !com::detail::IsPlainVariantType(dest->vt))
    return com::detail::CopyVariant(dest, src);
  *dest = *src;
  return S_OK;
}
// VariantChangeType flags (the platform's values). Without either, a VT_BOOL
// becomes the text of its number ("-1", "0"); with either, "True" or "False"
// (the user locale's words for true and false, which are these).
constexpr USHORT VARIANT_ALPHABOOL = 0x02;
constexpr USHORT VARIANT_LOCALBOOL = 0x10;

// OLE Automation conversion. Text converts to a number in decimal form
// (with the decimal separator of GetDecimalSeparator) or as "&H" hexadecimal
// or "&O" octal digits, read as OLE reads them: a value of up to 16 bits
// (four hexadecimal digits) is a signed 16-bit number, one of up to 32 bits a
// signed 32-bit number ("&HFFFF" is -1, "&H80000005" is -2147483643).
// dest may equal src. On failure dest keeps what it held (so a variant
// converted in place is unchanged).
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, USHORT flags, VARTYPE vt);

// Result of VarCmp.
constexpr HRESULT VARCMP_LT = 0;
constexpr HRESULT VARCMP_EQ = 1;
constexpr HRESULT VARCMP_GT = 2;
constexpr HRESULT VARCMP_NULL = 3;
constexpr ULONG NORM_IGNORECASE = 0x00000001;
HRESULT VarCmp(const VARIANT* left, const VARIANT* right, LCID lcid, ULONG flags);

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

namespace com {

// The decimal separator of the "user locale" that text conversions use: the
// locale's (platform/com/locale.h) until a test or the frame sets another.
wchar_t GetDecimalSeparator();
void SetDecimalSeparator(wchar_t separator);

// Owning wrapper (the role of _variant_t / CComVariant). Copies are deep.
class Variant {
 public:
  Variant() { VariantInit(&v_); }
  Variant(const VARIANT& v) {  // NOLINT: deep copy
    if (detail::IsPlainVariantType(v.vt)) {
      v_ = v;
    } else {
      CopyOwned(v);
    }
  }
  Variant(const Variant& o) : Variant(o.v_) {}
  Variant(Variant&& o) noexcept : v_(o.v_) { VariantInit(&o.v_); }
  ~Variant() { VariantClear(&v_); }
  Variant& operator=(const Variant& o);
  Variant& operator=(Variant&& o) noexcept {
    if (this != &o) {
      VariantClear(&v_);
      v_ = o.v_;
      VariantInit(&o.v_);
    }
    return *this;
  }

  static Variant Bool(bool b);
  static Variant I1(signed char x);
  static Variant I2(SHORT x);
  static Variant I4(LONG x);
  static Variant I8(LONGLONG x);
  static Variant Int(INT x);
  static Variant UI1(BYTE x);
  static Variant UI2(USHORT x);
  static Variant UI4(ULONG x);
  static Variant UI8(ULONGLONG x);
  static Variant Uint(UINT x);
  static Variant R4(float x);
  static Variant R8(double x);
  static Variant Date(DATE x);
  static Variant Str(std::wstring_view s);
  static Variant NullBstr();  // VT_BSTR holding a null BSTR
  static Variant Null();      // VT_NULL
  static Variant Unknown(IUnknown* p);  // AddRef'd
  // Takes ownership of a raw VARIANT (it is left VT_EMPTY).
  static Variant Attach(VARIANT* v);

  VARIANT Detach();  // the caller owns the result
  VARIANT* get() { return &v_; }
  const VARIANT* get() const { return &v_; }
  VARIANT* Out() {
    VariantClear(&v_);
    return &v_;
  }
  VARTYPE vt() const { return v_.vt; }
  const VARIANT& raw() const { return v_; }

  // Converts in place; returns the HRESULT of VariantChangeType.
  HRESULT ChangeType(VARTYPE vt);

 private:
  // Copies a value that is not plain data into v_ (raises ComError when it cannot).
  void CopyOwned(const VARIANT& v);

  VARIANT v_;
};

}  // namespace com
