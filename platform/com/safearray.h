// SAFEARRAY: one-dimensional arrays of automation values with any lower bound.
// Element types: VT_UI1, VT_I2, VT_I4, VT_R4, VT_R8, VT_BOOL, VT_BSTR, VT_VARIANT,
// VT_UNKNOWN, VT_DISPATCH and VT_RECORD (records described by IRecordInfo).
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

// Only cDims == 1 is supported; other counts return null.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
// For VT_RECORD, extra is the IRecordInfo*; otherwise ignored.
SAFEARRAY* SafeArrayCreateEx(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds, void* extra);
// Frees every element (BSTRs, references, records) and the array; fails while locked.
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
// Deep copy of the element at *index into the array (BSTR copied, VARIANT copied,
// record copied through its IRecordInfo, interface AddRef'd). index points to one LONG.
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* index, void* value);
// Deep copy out of the array; the caller owns what it receives.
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
