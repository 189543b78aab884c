// Records described at run time (IRecordInfo) and the type library that
// describes them. The system's own library "GenericDtm.tlb" is a small text
// file of this project's format (see typelib.cpp), read at run time.
//
// A record's layout is computed from its field list in declaration order with
// natural alignment (each field at a multiple of its own alignment, the size
// rounded up to the largest alignment), so that a C++ struct with the same
// members in the same order has the same size and offsets.
#pragma once

#include <string>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

struct IRecordInfo : IUnknown {
  static constexpr GUID kIID{0x0000002F, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // Zero-fills a record of this type.
  virtual HRESULT RecordInit(void* record) = 0;
  // Frees what the record's fields own (BSTRs, VARIANTs, references) and zero-fills it.
  virtual HRESULT RecordClear(void* record) = 0;
  // Deep copy; the destination must be initialised or cleared (it is cleared first).
  // On failure the destination is left cleared.
  virtual HRESULT RecordCopy(const void* source, void* destination) = 0;
  virtual HRESULT GetGuid(GUID* guid) = 0;
  virtual HRESULT GetName(BSTR* name) = 0;
  virtual HRESULT GetSize(ULONG* size) = 0;
  // Field names in declaration order. With names null, *count receives the number
  // of fields; otherwise up to *count names are stored and *count receives how many.
  virtual HRESULT GetFieldNames(ULONG* count, BSTR* names) = 0;
  // Copies one field into a VARIANT (by name). value must be initialised; it is
  // cleared first. An array field gives a VT_ARRAY of its element type.
  virtual HRESULT GetField(const void* record, const wchar_t* field, VARIANT* value) = 0;
  // Stores a copy of value in one field, converting numbers to the field's type.
  virtual HRESULT PutField(void* record, const wchar_t* field, const VARIANT* value) = 0;
  virtual BOOL IsMatchingType(IRecordInfo* other) = 0;
  // A new zeroed record (free it with RecordDestroy); null when out of memory.
  virtual void* RecordCreate() = 0;
  virtual HRESULT RecordDestroy(void* record) = 0;
  // Layout of one field: element type, byte offset and element count (1 unless the
  // field is a fixed array). Any out pointer may be null. DISP_E_UNKNOWNNAME when absent.
  virtual HRESULT GetFieldLayout(const wchar_t* field, VARTYPE* vt, ULONG* offset, ULONG* count) = 0;
};

enum TYPEKIND {
  TKIND_ENUM = 0,
  TKIND_RECORD = 1,
  TKIND_MODULE = 2,
  TKIND_INTERFACE = 3,
  TKIND_DISPATCH = 4,
  TKIND_COCLASS = 5,
  TKIND_ALIAS = 6,
  TKIND_UNION = 7,
};

struct DISPPARAMS;
struct EXCEPINFO;

// The description of one type of a type library. Record types also answer
// IRecordInfo; interface types (TKIND_DISPATCH, the dual interfaces) answer
// the late-bound calls of IDispatch. The other kinds answer GetIDsOfNames and
// Invoke with TYPE_E_WRONGTYPEKIND.
struct ITypeInfo : IUnknown {
  static constexpr GUID kIID{0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT GetGuid(GUID* guid) = 0;
  virtual HRESULT GetName(BSTR* name) = 0;
  virtual HRESULT GetTypeKind(TYPEKIND* kind) = 0;
  // names[0] is a method name, the others that method's parameter names (case
  // does not matter). ids receive the method's dispatch id and the parameters'
  // positions; DISP_E_UNKNOWNNAME (and DISPID_UNKNOWN) for a name not found.
  virtual HRESULT GetIDsOfNames(const wchar_t** names, UINT count, LONG* ids) = 0;
  // Calls the method with dispatch id `id` on `instance` (a pointer to an
  // object's interface of this type), as IDispatch::Invoke: the arguments in
  // reverse order, out parameters as VT_BYREF arguments, the last out
  // parameter as the result. A failing method gives DISP_E_EXCEPTION with its
  // HRESULT in the exception's scode.
  virtual HRESULT Invoke(void* instance, LONG id, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* exception, UINT* argError) = 0;
};

struct ITypeLib : IUnknown {
  static constexpr GUID kIID{0x00020402, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT GetLibraryGuid(GUID* guid) = 0;
  // The record description with that type identifier; TYPE_E_ELEMENTNOTFOUND when absent.
  virtual HRESULT GetRecordInfoOfGuid(REFGUID guid, IRecordInfo** info) = 0;
  // The record description with that name (case-sensitive); TYPE_E_ELEMENTNOTFOUND when absent.
  virtual HRESULT GetRecordInfoByName(const wchar_t* name, IRecordInfo** info) = 0;
  // The type description with that identifier; TYPE_E_ELEMENTNOTFOUND when absent.
  virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) = 0;
  virtual HRESULT GetVersion(WORD* major, WORD* minor) = 0;
  virtual HRESULT GetLibraryName(BSTR* name) = 0;
};

// Loads a type library file; TYPE_E_CANTLOADLIBRARY when missing, TYPE_E_INVDATAREAD when
// malformed (the reason is logged with its line number). *library is null on failure.
HRESULT LoadTypeLib(const wchar_t* file, ITypeLib** library);
// The record description of a record type; E_NOINTERFACE for other kinds.
HRESULT GetRecordInfoFromTypeInfo(ITypeInfo* typeInfo, IRecordInfo** info);
