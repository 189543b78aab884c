/*
 * Implements one-dimensional SAFEARRAYs on the C heap: a zero-filled data block, a small header
 * with the lower bound and count, and a lock count. Creation settles the element size and zeroes
 * the data, so an array can be destroyed at once, even half filled. Put and Get first turn the
 * caller's index into an offset, then copy deeply according to the element type, so the array and
 * its callers never share a BSTR, VARIANT content or record. Destroy clears the elements one by
 * one and refuses while a lock is held. Record arrays leave sizing, copying and clearing to the
 * IRecordInfo they hold a reference to.
 */
#include "platform/com/safearray.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/com/recordinfo.h"

namespace {

// Bytes of one element of type vt; 0 for a type arrays do not hold.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_UI1:
    case VT_I1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_R8:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
    case VT_CY:
      return 8;
    case VT_BSTR:
      return sizeof(BSTR);
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return sizeof(IUnknown*);
    case VT_VARIANT:
      return sizeof(VARIANT);
    default:
      // VT_RECORD ends up here as well: its size is not fixed by the type, so SafeArrayCreateEx
      // asks the IRecordInfo instead.
      return 0;
  }
}

// The flags only describe the array. The functions here choose their branch by vt, so a new
// element type needs a case in their switches too.
USHORT FeaturesOf(VARTYPE vt) {
  USHORT f = FADF_HAVEVARTYPE;
  switch (vt) {
    case VT_BSTR:
      return f | FADF_BSTR;
    case VT_UNKNOWN:
      return f | FADF_UNKNOWN;
    case VT_DISPATCH:
      return f | FADF_DISPATCH;
    case VT_VARIANT:
      return f | FADF_VARIANT;
    case VT_RECORD:
      return f | FADF_RECORD;
    default:
      return f;
  }
}

void* ElementAt(SAFEARRAY* a, ULONG offset) {
  // Widened before multiplying, so that the byte offset is not cut to 32 bits where size_t is
  // larger.
  return static_cast<char*>(a->pvData) + static_cast<std::size_t>(offset) * a->cbElements;
}

// Turns a caller's index into an offset from the start of the data.
HRESULT OffsetOf(SAFEARRAY* a, const LONG* index, ULONG* offset) {
  if (a == nullptr || index == nullptr) return E_INVALIDARG;
  // The difference of two LONGs may not fit a LONG: 2147483647 - (-2147483648) is 4294967295. With
  // lower bound 5 and 3 elements, index 7 gives 2, while 4 gives -1 and 8 gives 3, both refused.
  LONGLONG rel = static_cast<LONGLONG>(*index) - a->rgsabound[0].lLbound;
  if (rel < 0 || rel >= static_cast<LONGLONG>(a->rgsabound[0].cElements)) return DISP_E_BADINDEX;
  *offset = static_cast<ULONG>(rel);
  return S_OK;
}

// A null BSTR stays null and counts as success, so the result alone cannot tell failure; callers
// must look at hr.
BSTR CopyBstr(BSTR source, HRESULT* hr) {
  *hr = S_OK;
  if (source == nullptr) return nullptr;
  // Copies by byte length, so embedded zeros and an odd number of bytes survive.
  BSTR copy = SysAllocStringByteLen(reinterpret_cast<const char*>(source), SysStringByteLen(source));
  if (copy == nullptr) *hr = E_OUTOFMEMORY;
  return copy;
}

// Frees what one element owns and leaves it zeroed.
void ClearElement(SAFEARRAY* a, void* element) {
  switch (a->vt) {
    case VT_BSTR: {
      auto* b = static_cast<BSTR*>(element);
      SysFreeString(*b);
      *b = nullptr;
      break;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      auto* p = static_cast<IUnknown**>(element);
      if (*p) (*p)->Release();
      *p = nullptr;
      break;
    }
    case VT_VARIANT:
      VariantClear(static_cast<VARIANT*>(element));
      break;
    case VT_RECORD:
      a->pRecInfo->RecordClear(element);
      break;
    default:
      // Plain values own nothing and keep their bytes.
      break;
  }
}

// Copies a caller's value into a (cleared or zeroed) element of the array.
// source follows the original calling convention: the BSTR or interface
// pointer itself for those types, a pointer to the value for all others.
HRESULT CopyIntoElement(SAFEARRAY* a, void* element, void* source) {
  switch (a->vt) {
    case VT_BSTR: {
      HRESULT hr;
      BSTR copy = CopyBstr(static_cast<BSTR>(source), &hr);
      if (FAILED(hr)) return hr;
      *static_cast<BSTR*>(element) = copy;
      return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      auto* p = static_cast<IUnknown*>(source);
      if (p) p->AddRef();
      *static_cast<IUnknown**>(element) = p;
      return S_OK;
    }
    case VT_VARIANT:
      if (source == nullptr) return E_INVALIDARG;
      return VariantCopy(static_cast<VARIANT*>(element), static_cast<const VARIANT*>(source));
    case VT_RECORD:
      if (source == nullptr) return E_INVALIDARG;
      return a->pRecInfo->RecordCopy(source, element);
    default:
      if (source == nullptr) return E_INVALIDARG;
      std::memcpy(element, source, a->cbElements);
      return S_OK;
  }
}

}  // namespace

SAFEARRAY* SafeArrayCreateEx(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds, void* extra) {
  if (cDims != 1 || bounds == nullptr) return nullptr;
  ULONG size = 0;
  IRecordInfo* info = nullptr;
  if (vt == VT_RECORD) {
    info = static_cast<IRecordInfo*>(extra);
    // extra arrives as void*, so it must have been an IRecordInfo* when it was passed; the cast
    // cannot adjust a pointer to another interface of the object.
    if (info == nullptr || FAILED(info->GetSize(&size)) || size == 0) return nullptr;
  } else {
    size = ElementSize(vt);
    if (size == 0) return nullptr;
  }
  const std::size_t bytes = static_cast<std::size_t>(bounds[0].cElements) * size;
  // Catches a product that wrapped in a 32-bit size_t: 536870912 elements of 8 bytes give 0, and 0
  // / 536870912 is not 8.
  if (bounds[0].cElements != 0 && bytes / bounds[0].cElements != size) return nullptr;
  // At least one byte, so that an array of no elements still has data to access.
  void* data = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (data == nullptr) return nullptr;
  auto* a = new (std::nothrow) SAFEARRAY{};
  if (a == nullptr) {
    std::free(data);
    return nullptr;
  }
  a->cDims = 1;
  a->fFeatures = FeaturesOf(vt);
  a->cbElements = size;
  a->cLocks = 0;
  a->pvData = data;
  a->rgsabound[0] = bounds[0];
  a->vt = vt;
  a->pRecInfo = info;
  // The reference is taken only once nothing can fail any more, so the early returns have nothing
  // to release.
  if (info) info->AddRef();
  return a;
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds) {
  // Records need their description: only SafeArrayCreateEx makes them.
  if (vt == VT_RECORD) return nullptr;
  return SafeArrayCreateEx(vt, cDims, bounds, nullptr);
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
  SAFEARRAYBOUND bound{elements, lowerBound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (array == nullptr) return S_OK;
  if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  // Has to come before the release of pRecInfo, since clearing a record element calls it.
  for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i) ClearElement(array, ElementAt(array, i));
  std::free(array->pvData);
  if (array->pRecInfo) array->pRecInfo->Release();
  delete array;
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy) {
  if (copy == nullptr) return E_INVALIDARG;
  *copy = nullptr;
  if (source == nullptr) return S_OK;
  // Passing the bounds on keeps the lower bound. The copy starts unlocked, whatever the lock count
  // of the source.
  SAFEARRAY* a = SafeArrayCreateEx(source->vt, 1, source->rgsabound, source->pRecInfo);
  if (a == nullptr) return E_OUTOFMEMORY;
  for (ULONG i = 0; i < source->rgsabound[0].cElements; ++i) {
    void* from = ElementAt(source, i);
    // BSTRs and interfaces are passed by value, everything else by address.
    if (source->vt == VT_BSTR || source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) from = *static_cast<void**>(from);
    HRESULT hr = CopyIntoElement(a, ElementAt(a, i), from);
    if (FAILED(hr)) {
      // Elements not reached yet are still zero from creation, so destroying the half-filled copy
      // frees just what was copied.
      SafeArrayDestroy(a);
      return hr;
    }
  }
  *copy = a;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array ? array->cbElements : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = array->rgsabound[0].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = static_cast<LONG>(static_cast<LONGLONG>(array->rgsabound[0].lLbound) + array->rgsabound[0].cElements - 1);
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
  if (array == nullptr || vt == nullptr) return E_INVALIDARG;
  *vt = array->vt;
  return S_OK;
}

HRESULT SafeArrayGetRecordInfo(SAFEARRAY* array, IRecordInfo** info) {
  if (array == nullptr || info == nullptr) return E_INVALIDARG;
  *info = array->pRecInfo;
  // An array of another type than VT_RECORD has no description; the caller gets an error and a
  // null pointer.
  if (*info == nullptr) return E_INVALIDARG;
  (*info)->AddRef();
  return S_OK;
}

// Locks are counted, so nested ones need as many unlocks. They hold off SafeArrayDestroy only; Put
// and Get do not look at them.
HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (array == nullptr || data == nullptr) return E_INVALIDARG;
  // The data pointer comes with a lock, which SafeArrayUnaccessData must give back before the
  // array can be destroyed.
  HRESULT hr = SafeArrayLock(array);
  if (FAILED(hr)) return hr;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* index, void* value) {
  ULONG offset = 0;
  HRESULT hr = OffsetOf(array, index, &offset);
  if (FAILED(hr)) return hr;
  void* element = ElementAt(array, offset);
  if (array->vt == VT_RECORD) {
    // Copy first, so that a failed copy leaves the element as it was.
    void* fresh = array->pRecInfo->RecordCreate();
    if (fresh == nullptr) return E_OUTOFMEMORY;
    hr = array->pRecInfo->RecordCopy(value, fresh);
    if (SUCCEEDED(hr)) {
      array->pRecInfo->RecordClear(element);
      std::memcpy(element, fresh, array->cbElements);
      // The bytes, and with them the ownership of strings and references, have moved into the
      // element. Without this, RecordDestroy would free what the element now holds.
      std::memset(fresh, 0, array->cbElements);
    }
    array->pRecInfo->RecordDestroy(fresh);
    return hr;
  }
  if (array->vt == VT_VARIANT) {
    if (value == nullptr) return E_INVALIDARG;
    // VariantCopy releases the old content of the element itself, so no ClearElement is needed
    // here.
    return VariantCopy(static_cast<VARIANT*>(element), static_cast<const VARIANT*>(value));
  }
  if (array->vt == VT_BSTR) {
    BSTR copy = CopyBstr(static_cast<BSTR>(value), &hr);
    if (FAILED(hr)) return hr;
    // Cleared only after the copy succeeded: running out of memory leaves the old string in place,
    // and value may even be that same string.
    ClearElement(array, element);
    *static_cast<BSTR*>(element) = copy;
    return S_OK;
  }
  if (array->vt == VT_UNKNOWN || array->vt == VT_DISPATCH) {
    auto* p = static_cast<IUnknown*>(value);
    // AddRef before the old pointer is released: if both are the same object and the array holds
    // its last reference, the other order would destroy it.
    if (p) p->AddRef();
    ClearElement(array, element);
    *static_cast<IUnknown**>(element) = p;
    return S_OK;
  }
  // Only the plain number types get this far; there is nothing old to free, so the bytes are
  // simply overwritten.
  return CopyIntoElement(array, element, value);
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* index, void* value) {
  ULONG offset = 0;
  HRESULT hr = OffsetOf(array, index, &offset);
  if (FAILED(hr)) return hr;
  if (value == nullptr) return E_INVALIDARG;
  void* element = ElementAt(array, offset);
  switch (array->vt) {
    case VT_BSTR: {
      BSTR copy = CopyBstr(*static_cast<BSTR*>(element), &hr);
      if (FAILED(hr)) return hr;
      *static_cast<BSTR*>(value) = copy;
      return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown* p = *static_cast<IUnknown**>(element);
      if (p) p->AddRef();
      *static_cast<IUnknown**>(value) = p;
      return S_OK;
    }
    case VT_VARIANT:
      // VariantCopy would try to free what value holds, and that may be uninitialised memory.
      VariantInit(static_cast<VARIANT*>(value));
      return VariantCopy(static_cast<VARIANT*>(value), static_cast<const VARIANT*>(element));
    case VT_RECORD:
      // RecordCopy clears its destination first, so the caller's raw buffer must be zeroed before
      // it is handed over.
      array->pRecInfo->RecordInit(value);
      return array->pRecInfo->RecordCopy(element, value);
    default:
      std::memcpy(value, element, array->cbElements);
      return S_OK;
  }
}
