// SAFEARRAY: one-dimensional arrays of automation values with any lower bound.
// Element types: VT_UI1, VT_I1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_INT, VT_UINT, VT_R4,
// VT_R8, VT_DATE, VT_I8, VT_UI8, VT_BOOL, VT_BSTR, VT_VARIANT, VT_UNKNOWN, VT_DISPATCH and
// VT_RECORD (records described by IRecordInfo). An array of no elements still has a
// non-null data pointer.
#pragma once

#include "platform/com/variant.h"

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

constexpr USHORT FADF_RECORD = 0x0020;
constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
constexpr USHORT FADF_BSTR = 0x0100;
constexpr USHORT FADF_UNKNOWN = 0x0200;
constexpr USHORT FADF_DISPATCH = 0x0400;
constexpr USHORT FADF_VARIANT = 0x0800;

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
  // Element type and, for VT_RECORD, the record description (one reference held).
  VARTYPE vt;
  IRecordInfo* pRecInfo;
};

// Only cDims == 1 is supported; other counts return null. VT_RECORD needs SafeArrayCreateEx.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
// For VT_RECORD, extra is the IRecordInfo*; otherwise ignored.
SAFEARRAY* SafeArrayCreateEx(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds, void* extra);
// Frees every element (BSTRs, references, VARIANTs, records) and the array;
// DISP_E_ARRAYISLOCKED while locked (the array is then left intact). Null is accepted.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy);
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
HRESULT SafeArrayGetRecordInfo(SAFEARRAY* array, IRecordInfo** info);  // AddRef'd
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);
// Deep copy of value into the element at *index (BSTR copied byte for byte, VARIANT
// copied, record copied through its IRecordInfo, interface AddRef'd); the element's old
// content is freed. index points to one LONG. As on the original platform, value is the
// BSTR or interface pointer itself for those types and the address of the value (VARIANT,
// record, number) for all others. DISP_E_BADINDEX outside the bounds.
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* index, void* value);
// Deep copy out of the array into *value (a BSTR*, interface pointer slot, VARIANT*,
// record buffer or number); whatever value held is overwritten, not freed. The caller
// owns what it receives.
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* index, void* value);

namespace com {

// Owning wrapper for a SAFEARRAY*.
class SafeArray {
 public:
  SafeArray() = default;
  explicit SafeArray(SAFEARRAY* owned) : a_(owned) {}
  SafeArray(const SafeArray&) = delete;
  SafeArray& operator=(const SafeArray&) = delete;
  SafeArray(SafeArray&& o) noexcept : a_(std::exchange(o.a_, nullptr)) {}
  SafeArray& operator=(SafeArray&& o) noexcept {
    if (this != &o) {
      Reset();
      a_ = std::exchange(o.a_, nullptr);
    }
    return *this;
  }
  ~SafeArray() { Reset(); }
  void Reset() {
    if (a_) SafeArrayDestroy(std::exchange(a_, nullptr));
  }
  SAFEARRAY* get() const { return a_; }
  SAFEARRAY** Out() {
    Reset();
    return &a_;
  }
  SAFEARRAY* Detach() { return std::exchange(a_, nullptr); }
  explicit operator bool() const { return a_ != nullptr; }
  LONG size() const { return a_ ? static_cast<LONG>(a_->rgsabound[0].cElements) : 0; }

 private:
  SAFEARRAY* a_ = nullptr;
};

}  // namespace com
