// Records described at run time (IRecordInfo) and the type library that
// describes them. The system's own library "GenericDtm.tlb" is a small text
// file of this project's format (see typelib.cpp), read at run time.
#pragma once

#include <string>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

struct IRecordInfo : IUnknown {
  static constexpr GUID kIID{0x0000002F, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // Zero-fills a record of this type.
  virtual HRESULT RecordInit(void* record) = 0;
  // Frees what the record's fields own (BSTRs, VARIANTs) and zero-fills it.
  virtual HRESULT RecordClear(void* record) = 0;
  // Deep copy; the destination must be initialised or cleared (it is cleared first).
  virtual HRESULT RecordCopy(const void* source, void* destination) = 0;
  virtual HRESULT GetGuid(GUID* guid) = 0;
  virtual HRESULT GetName(BSTR* name) = 0;
  virtual HRESULT GetSize(ULONG* size) = 0;
  // Field names in declaration order.
  virtual HRESULT GetFieldNames(ULONG* count, BSTR* names) = 0;
  // Copies one field into a VARIANT (by name).
  virtual HRESULT GetField(const void* record, const wchar_t* field, VARIANT* value) = 0;
  virtual HRESULT PutField(void* record, const wchar_t* field, const VARIANT* value) = 0;
  virtual BOOL IsMatchingType(IRecordInfo* other) = 0;
  virtual void* RecordCreate() = 0;
  virtual HRESULT RecordDestroy(void* record) = 0;
};

struct ITypeInfo;

struct ITypeLib : IUnknown {
  static constexpr GUID kIID{0x00020402, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT GetLibraryGuid(GUID* guid) = 0;
  // The record description with that type identifier; TYPE_E_ELEMENTNOTFOUND when absent.
  virtual HRESULT GetRecordInfoOfGuid(REFGUID guid, IRecordInfo** info) = 0;
  // The record description with that name (case-sensitive); TYPE_E_ELEMENTNOTFOUND when absent.
  virtual HRESULT GetRecordInfoByName(const wchar_t* name, IRecordInfo** info) = 0;
};

// Loads a type library file; TYPE_E_CANTLOADLIBRARY when missing, TYPE_E_INVDATAREAD when malformed.
HRESULT LoadTypeLib(const wchar_t* file, ITypeLib** library);
